/*
 * Chooses the faces an export carries: the project's embeddable fonts first, then the built-in
 * faces the book's text calls for. The book is written out as text and scanned for the scripts it
 * uses, which gives a list of needs. collect_export_font_faces adds those faces to the project's,
 * and unreadable_export_font_face tells whether one of them cannot be read. Both accept the list
 * as well as the book, so a single scan can serve the two calls.
 */
#include "src/fonts/faces/export_faces.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <tuple>

#include "json/record.hpp"
#include "model/story/utf.hpp"
#include "src/fonts/faces/font_file_facts.hpp"
#include "src/fonts/faces/font_names.hpp"
#include "src/fonts/faces/resources.hpp"
#include "src/fonts/shaping/graphemes.hpp"

namespace sorvel::fonts {

namespace {

bool same_bytes(const FontBytes& a, const FontBytes& b) {
  // A null pointer counts as an empty file, so two faces without data compare equal.
  std::string_view x = a ? std::string_view(*a) : std::string_view();
  std::string_view y = b ? std::string_view(*b) : std::string_view();
  return x.size() == y.size() && x == y;
}

void append_builtin(std::vector<ExportFontFace>& faces, const std::string& family, FaceStyle style,
                    bool skip_identical) {
  auto face = builtin_export_face(family, style);
  // A built-in face without bytes is passed over silently here; unreadable_export_font_face is the
  // call that reports a read error.
  if (!face) return;
  // The test is on contents, not names, so a project's own copy of a built-in face is not carried
  // twice.
  if (skip_identical && std::any_of(faces.begin(), faces.end(),
                                    [&](const ExportFontFace& f) { return same_bytes(f.data, face->data); }))
    return;
  faces.push_back(std::move(*face));
}

struct ScriptNeeds {
  bool arabic = false, bengali = false, devanagari = false, extended = false, symbols = false;
};

// Where the ASCII from `i` on ends. Most of a book is ASCII, which needs no face beyond the serif
// family: passed eight bytes at a time.
std::size_t end_of_ascii(std::string_view text, std::size_t i) {
  for (std::uint64_t eight = 0; i + 8 <= text.size(); i += 8) {
    // memcpy may read from an unaligned address. The mask tests the top bit of each of the eight
    // bytes, which is set in every non-ASCII UTF-8 byte, so byte order does not matter. Twenty
    // ASCII bytes take two steps to 16 and then four single ones; a block with a marked byte is
    // left to the loop below, which finds the exact place.
    std::memcpy(&eight, text.data() + i, 8);
    if (eight & 0x8080808080808080ull) break;
  }
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  return i;
}

ScriptNeeds scan_book_text(std::string_view text) {
  ScriptNeeds needs;
  std::size_t i = 0;
  while (i < text.size()) {
    i = end_of_ascii(text, i);
    // Text that ends in ASCII stops here, because utf::next needs a character to decode.
    if (i == text.size()) break;
    char32_t c = model::utf::next(text, i);
    // Flags are only ever raised, so one character is enough to bring in a family: é (U+00E9)
    // raises extended, and a curly apostrophe (U+2019) raises symbols.
    needs.arabic |= (c >= 0x600 && c <= 0x6FF) || (c >= 0x750 && c <= 0x77F) || (c >= 0x8A0 && c <= 0x8FF);
    needs.bengali |= c >= 0x980 && c <= 0x9FF;
    needs.devanagari |=
        (c >= 0x900 && c <= 0x97F) || (c >= 0x1CD0 && c <= 0x1CFF) || (c >= 0xA8E0 && c <= 0xA8FF);
    needs.extended |= c >= 0x80 && c <= 0x52F;
    needs.symbols |= c >= 0x2000 && c <= 0x2BFF;
  }
  // Bengali numerals can be asked for by a setting while the text holds no Bengali character, so
  // the bare word is enough, wherever it stands.
  needs.bengali |= text.find("bengali") != std::string::npos;
  return needs;
}

constexpr FaceStyle kFourFaces[] = {FaceStyle::Regular, FaceStyle::Bold, FaceStyle::Italic,
                                    FaceStyle::BoldItalic};
constexpr FaceStyle kTwoFaces[] = {FaceStyle::Regular, FaceStyle::Bold};

}  // namespace

std::vector<BuiltinNeed> builtin_export_needs(const model::Book& book) {
  std::string text;
  model::write_book(book, text);
  return builtin_export_needs_of_text(text);
}

std::vector<BuiltinNeed> builtin_export_needs_of_text(std::string_view book_text) {
  std::vector<BuiltinNeed> needs;
  auto add = [&needs](const char* family, std::span<const FaceStyle> styles, bool skip_identical = true) {
    for (FaceStyle s : styles) needs.push_back({family, s, skip_identical});
  };
  // The order of the needs is the order in which the built-in faces are later appended. A book in
  // pure ASCII without the word bengali needs these four faces and no others.
  add("Gelasio", kFourFaces);
  const ScriptNeeds scripts = scan_book_text(book_text);
  if (scripts.arabic) add("Noto Naskh Arabic", kTwoFaces);
  if (scripts.bengali) add("Noto Sans Bengali", kTwoFaces);
  if (scripts.devanagari) add("Noto Sans Devanagari", kTwoFaces);
  if (scripts.extended) add("Noto Sans", kFourFaces);
  if (scripts.symbols) {
    const FaceStyle regular[] = {FaceStyle::Regular};
    add("Noto Sans Symbols 2", regular);
    // The false turns off the comparison with faces already collected, so this one is added even
    // when its bytes are there.
    add("Noto Sans Symbols", regular, false);
  }
  return needs;
}

std::optional<ExportFontFace> builtin_export_face(const std::string& family, FaceStyle style) {
  FontBytes bytes = builtin_face_bytes(family, style);
  if (!bytes) return std::nullopt;
  ExportFontFace face;
  face.family = family;
  face.weight = style == FaceStyle::Bold || style == FaceStyle::BoldItalic ? "bold" : "normal";
  face.style = style == FaceStyle::Italic || style == FaceStyle::BoldItalic ? "italic" : "normal";
  face.format = "ttf";
  face.data = std::move(bytes);
  return face;
}

// The iterator belongs to the caller and is left just past the face returned, so repeated calls
// walk the list once. The face is returned as a copy and the source list stays unchanged.
std::optional<ExportFontFace> next_embeddable_face(std::vector<ExportFontFace>::const_iterator& it,
                                                   std::vector<ExportFontFace>::const_iterator end) {
  for (; it != end; ++it) {
    std::string_view bytes = it->data ? std::string_view(*it->data) : std::string_view();
    if (font_embedding_status(bytes) == EmbeddingStatus::Usable) return *it++;
  }
  return std::nullopt;
}

// Both family arguments must already be normalised, since only the face's own family is normalised
// here. A family that is both body and heading gets the body's rank, 0.
FaceMatchKey font_face_match_key(const std::string& body_family, const std::string& heading_family,
                                 const ExportFontFace& face) {
  FaceMatchKey key;
  key.family = normalize_font_family(face.family);
  key.family_rank = key.family == body_family ? 0 : key.family == heading_family ? 1 : 2;
  // Regular is 0, bold 1, italic 2 and bold italic 3, which is also their order within a family.
  key.variant_bits =
      static_cast<std::uint8_t>((face.weight == "bold" ? 1 : 0) + (face.style == "italic" ? 2 : 0));
  return key;
}

std::vector<ExportFontFace> collect_export_font_faces(const std::vector<ExportFontFace>& project_faces,
                                                      const model::StyleProfile& style,
                                                      const model::Book& book) {
  return collect_export_font_faces(project_faces, style, builtin_export_needs(book));
}

std::vector<ExportFontFace> collect_export_font_faces(const std::vector<ExportFontFace>& project_faces,
                                                      const model::StyleProfile& style,
                                                      const std::vector<BuiltinNeed>& builtin_needs) {
  std::vector<ExportFontFace> faces;
  auto it = project_faces.cbegin();
  while (auto face = next_embeddable_face(it, project_faces.cend())) faces.push_back(std::move(*face));
  for (ExportFontFace& face : faces) {
    // The names inside the file replace the caller's labels, weight and style included; a file
    // that cannot be inspected keeps the labels it came with.
    auto info = inspect_font_file(*face.data, face.family);
    if (!info) continue;
    face.family = info->family;
    std::string sub = normalize_font_family(info->subfamily);
    face.weight = sub.find("bold") != std::string::npos ? "bold" : "normal";
    face.style = sub.find("italic") != std::string::npos || sub.find("oblique") != std::string::npos
                     ? "italic"
                     : "normal";
  }
  const std::string body = normalize_font_family(style.typography.body_font_family);
  const std::string heading = normalize_font_family(style.typography.heading_font_family);
  // Faces equal in match, family and variant keep one order whatever their files are called:
  // that of their bytes.
  std::stable_sort(faces.begin(), faces.end(), [&](const ExportFontFace& a, const ExportFontFace& b) {
    const FaceMatchKey ka = font_face_match_key(body, heading, a);
    const FaceMatchKey kb = font_face_match_key(body, heading, b);
    const std::string_view da = a.data ? std::string_view(*a.data) : std::string_view();
    const std::string_view db = b.data ? std::string_view(*b.data) : std::string_view();
    // Compared from left to right: the body family comes first, the heading family next, and the
    // others follow by name.
    return std::tie(ka.family_rank, ka.family, ka.variant_bits, da) <
           std::tie(kb.family_rank, kb.family, kb.variant_bits, db);
  });
  // Built-in faces are added after the sort, so they stay behind the project's fonts.
  for (const BuiltinNeed& need : builtin_needs)
    append_builtin(faces, need.family, need.style, need.skip_identical);
  return faces;
}

std::optional<std::string> unreadable_export_font_face(const model::Book& book) {
  return unreadable_export_font_face(builtin_export_needs(book));
}

std::optional<std::string> unreadable_export_font_face(const std::vector<BuiltinNeed>& builtin_needs) {
  // The check stops at the first face that fails, so one error is returned even when several
  // cannot be read.
  for (const BuiltinNeed& need : builtin_needs)
    if (auto read = read_builtin_face(need.family, need.style); !read) return read.error();
  return std::nullopt;
}

}  // namespace sorvel::fonts
