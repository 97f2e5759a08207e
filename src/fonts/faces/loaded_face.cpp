/*
 * Turns font file bytes into a shared, read-only face and answers questions about its names,
 * glyphs and metrics. The bytes come from a reader here or from the caller; from_bytes checks
 * them, builds the HarfBuzz objects and sets the plain fields before handing the face out. After
 * that only two members change: the metrics, filled once behind a once_flag, and the coverage
 * answers, kept in atomics.
 */
#include "src/fonts/faces/loaded_face.hpp"

#include <hb-ot.h>
#include <hb.h>

#include <system_error>

#include "src/fonts/faces/face_check.hpp"
#include "src/fonts/faces/face_glyphs.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/reads/regular_files.hpp"

namespace sorvel::fonts {

FontBytes make_font_bytes(std::string bytes) { return std::make_shared<const std::string>(std::move(bytes)); }

Result<FontBytes> read_font_file(const std::filesystem::path& path) {
  std::error_code error;
  // Only a link is replaced by its target; other paths go on as given. A dangling link fails here
  // with the system's message.
  auto target = std::filesystem::is_symlink(path, error) ? std::filesystem::canonical(path, error) : path;
  if (error) return make_error("Cannot read the font file " + path.string() + ": " + error.message());
  auto bytes = persistence::read_file_limited(target, kFontFileLimit);
  if (!bytes) return make_error(bytes.error());
  return make_font_bytes(std::move(bytes).value());
}

Result<FontBytes> read_project_font_file(const std::filesystem::path& path) {
  // The path is passed on unresolved, unlike in read_font_file: resolving it here would hide a
  // link from the file layer.
  auto bytes = persistence::read_file(path, persistence::FileKind::Font);
  if (!bytes) return make_error(bytes.error());
  return make_font_bytes(std::move(bytes).value());
}

std::string face_name(hb_face_t* face, unsigned name_id) {
  auto read = [&](hb_language_t language) -> std::string {
    // The first call only measures. HarfBuzz also writes a closing NUL, hence the extra byte:
    // "Inter" measures 5, gets a buffer of 6, and size comes back as 5.
    unsigned length = hb_ot_name_get_utf8(face, name_id, language, nullptr, nullptr);
    if (length == 0) return {};
    std::string text(length + 1, '\0');
    unsigned size = length + 1;
    hb_ot_name_get_utf8(face, name_id, language, &size, text.data());
    text.resize(size);
    return text;
  };
  std::string name = read(hb_language_from_string("en", -1));
  if (name.empty()) name = read(HB_LANGUAGE_INVALID);
  return name;
}

Result<FacePtr> LoadedFace::from_bytes(FontBytes bytes, unsigned index) {
  if (!bytes || bytes->size() < 12) return make_error("The font data is too short to hold a font.");
  // The blob borrows the shared bytes; the face keeps them alive as long as it lives.
  hb_blob_t* blob = hb_blob_create_or_fail(bytes->data(), static_cast<unsigned>(bytes->size()),
                                           HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  if (!blob) return make_error("The font data could not be read.");
  hb_face_t* face = hb_face_create(blob, index);
  // The face holds its own reference to the blob, so ours can go at once.
  hb_blob_destroy(blob);
  if (face == hb_face_get_empty() || hb_face_get_glyph_count(face) == 0) {
    hb_face_destroy(face);
    return make_error("The font data holds no usable face.");
  }
  // Until a LoadedFace owns the face, each failing return has to destroy it by hand.
  if (auto damage = face_damage(*bytes, index, face)) {
    hb_face_destroy(face);
    return make_error("The font is damaged: " + *damage + ".");
  }
  std::shared_ptr<LoadedFace> loaded(new LoadedFace());
  loaded->bytes_ = std::move(bytes);
  loaded->index_ = index;
  loaded->face_ = face;
  loaded->upem_ = hb_face_get_upem(face);
  if (loaded->upem_ == 0) loaded->upem_ = 1000;
  // The font takes its own reference to the face, so the destructor has two to release. With the
  // scale equal to the units per em, advances and extents come out in font units.
  loaded->font_ = hb_font_create(face);
  hb_font_set_scale(loaded->font_, static_cast<int>(loaded->upem_), static_cast<int>(loaded->upem_));
  hb_font_make_immutable(loaded->font_);
  loaded->family_ = face_name(face, HB_OT_NAME_ID_TYPOGRAPHIC_FAMILY);
  if (loaded->family_.empty()) loaded->family_ = face_name(face, HB_OT_NAME_ID_FONT_FAMILY);
  loaded->subfamily_ = face_name(face, HB_OT_NAME_ID_TYPOGRAPHIC_SUBFAMILY);
  if (loaded->subfamily_.empty()) loaded->subfamily_ = face_name(face, HB_OT_NAME_ID_FONT_SUBFAMILY);
  return FacePtr(std::move(loaded));
}

Result<FacePtr> LoadedFace::from_file(const std::filesystem::path& path, unsigned index) {
  auto bytes = read_font_file(path);
  if (!bytes) return make_error(bytes.error());
  auto face = from_bytes(std::move(bytes).value(), index);
  // Parse errors do not say which file they concern, so the path is put in front; read errors pass
  // unchanged.
  if (!face) return make_error(path.string() + ": " + face.error());
  return face;
}

LoadedFace::~LoadedFace() {
  // This body runs before the members are destroyed, so bytes_ still backs the blob while HarfBuzz
  // lets go of it.
  hb_font_destroy(font_);
  hb_face_destroy(face_);
}

std::uint32_t LoadedFace::glyph_for(char32_t c) const {
  hb_codepoint_t glyph = 0;
  if (!hb_font_get_nominal_glyph(font_, c, &glyph)) return 0;
  return glyph;
}

bool face_covers_char(const LoadedFace& face, char32_t c) {
  // An entry is the character shifted past two bits: the answer, and a mark that the entry is set.
  if (c > 0x10FFFF) return face.covers(c);
  // Characters with the same low byte share an entry, the latest replacing the earlier. A covered
  // U+0041 is stored in entry 0x41 as 0x107; U+0141 lands there too, finds another character and
  // asks the font again. The mark bit keeps an untouched zero entry from passing for an answer
  // about U+0000.
  std::atomic<std::uint32_t>& entry = face.coverage_answers_[c & 0xFF];
  const std::uint32_t known = entry.load(std::memory_order_relaxed);
  if ((known & 1u) != 0 && (known >> 2) == c) return (known & 2u) != 0;
  const bool covered = face.covers(c);
  // Relaxed order is enough because character and answer travel in one word: a racing thread sees
  // one whole entry or another.
  entry.store((static_cast<std::uint32_t>(c) << 2) | (covered ? 2u : 0u) | 1u, std::memory_order_relaxed);
  return covered;
}

int LoadedFace::glyph_advance(std::uint32_t glyph) const { return hb_font_get_glyph_h_advance(font_, glyph); }

const FaceMetrics& resolve_face_metrics(const LoadedFace& face) {
  // Concurrent first callers wait here until the metrics are complete. Nothing inside may call
  // resolve_face_metrics for the same face, as it would wait for itself.
  std::call_once(face.metrics_once_, [&face] {
    FaceMetrics& m = face.metrics_;
    m.units_per_em = face.upem_;
    hb_font_extents_t extents{};
    hb_font_get_h_extents(face.font_, &extents);
    m.ascender = extents.ascender;
    m.descender = extents.descender;
    m.line_gap = extents.line_gap;
    hb_position_t value = 0;
    m.cap_height = hb_ot_metrics_get_position(face.font_, HB_OT_METRICS_TAG_CAP_HEIGHT, &value) ? value : 0;
    m.x_height = hb_ot_metrics_get_position(face.font_, HB_OT_METRICS_TAG_X_HEIGHT, &value) ? value : 0;
    // Older OS/2 tables carry neither height: measure the outlines of "H" and "x" instead.
    auto glyph_top = [&face](char32_t c) {
      hb_glyph_extents_t extents{};
      std::uint32_t glyph = face.glyph_for(c);
      return glyph != 0 && hb_font_get_glyph_extents(face.font_, glyph, &extents) ? extents.y_bearing : 0;
    };
    if (m.cap_height <= 0) m.cap_height = glyph_top(U'H');
    if (m.x_height <= 0) m.x_height = glyph_top(U'x');
    m.underline_position =
        hb_ot_metrics_get_position(face.font_, HB_OT_METRICS_TAG_UNDERLINE_OFFSET, &value) ? value : -face.upem_ / 10;
    m.underline_thickness =
        hb_ot_metrics_get_position(face.font_, HB_OT_METRICS_TAG_UNDERLINE_SIZE, &value) ? value : face.upem_ / 20;
    m.italic_angle = hb_style_get_value(face.font_, HB_STYLE_TAG_SLANT_ANGLE);
    hb_tag_t tags[64];
    unsigned start = 0;
    while (true) {
      // count goes in as the room and comes back as the number written. With 130 tags the passes
      // give 64, 64 and 2; with exactly 64, a second pass gives 0 and ends the loop.
      unsigned count = 64;
      hb_ot_layout_table_get_feature_tags(face.face_, HB_OT_TAG_GSUB, start, &count, tags);
      for (unsigned i = 0; i < count; ++i) {
        char text[4];
        hb_tag_to_string(tags[i], text);
        // hb_tag_to_string writes no closing NUL, so the length is given. The set folds tags
        // listed more than once.
        m.substitution_features.emplace(text, 4);
      }
      if (count < 64) break;
      start += count;
    }
  });
  return face.metrics_;
}

// Asks the character map directly, neither reading nor filling the answers kept by
// face_covers_char.
bool face_has_glyph(const LoadedFace& face, char32_t c) { return face.covers(c); }

}  // namespace sorvel::fonts
