/*
 * Answers questions about font bytes: whether print may embed them, what names they carry and how
 * their Latin small letters are shaped. The functions keep no state between calls, and each parses
 * the bytes anew through LoadedFace. The embedding status and the file inspection turn WOFF away
 * by its tag before parsing and share one reader of the OS/2 permission bits. The metric functions
 * have no error text and return nothing when parsing fails.
 */
#include "src/fonts/faces/font_file_facts.hpp"

#include <hb-ot.h>
#include <hb.h>

#include <cmath>

#include "src/fonts/faces/face_check.hpp"
#include "src/fonts/faces/loaded_face.hpp"

namespace sorvel::fonts {

namespace {

bool is_woff(std::string_view bytes) { return bytes.starts_with("wOFF") || bytes.starts_with("wOF2"); }

// The OS/2 fsType field (offset 8), when the table holds it.
std::optional<unsigned> embedding_bits(const LoadedFace& face) {
  // HarfBuzz hands back an empty blob for a missing table, so the size test covers that case too.
  // The reference is ours to release, after the two bytes are read.
  hb_blob_t* table = hb_face_reference_table(face.hb_face(), HB_TAG('O', 'S', '/', '2'));
  unsigned size = 0;
  const char* data = hb_blob_get_data(table, &size);
  std::optional<unsigned> bits;
  if (size >= 10) bits = (static_cast<unsigned char>(data[8]) << 8) | static_cast<unsigned char>(data[9]);
  hb_blob_destroy(table);
  return bits;
}

Result<FacePtr> parse(std::string_view bytes) {
  // The face is built on a copy, so it can outlive the caller's view of the bytes.
  return LoadedFace::from_bytes(make_font_bytes(std::string(bytes)));
}

}  // namespace

EmbeddingStatus font_embedding_status(std::string_view bytes) {
  if (is_woff(bytes)) return EmbeddingStatus::Woff;
  auto face = parse(bytes);
  if (!face) return EmbeddingStatus::NotParseable;
  auto bits = embedding_bits(**face);
  // Restriction is tested first and wins when both bits are set. A face without readable bits
  // passes as usable.
  if (bits && (*bits & 0x0002)) return EmbeddingStatus::Restricted;
  if (bits && (*bits & 0x0200)) return EmbeddingStatus::BitmapOnly;
  return EmbeddingStatus::Usable;
}

Result<FontFileInfo> inspect_font_file(std::string_view bytes, std::string_view fallback_family,
                                       std::string_view file_name) {
  if (is_woff(bytes))
    return make_error(std::string(file_name) +
                      " is a WOFF web font; Sorvel needs the TrueType or OpenType file.");
  auto face = parse(bytes);
  if (!face) {
    // Asked only after a failed parse, to give the reason; when it finds none, the message ends
    // after "font".
    auto damage = face_damage(bytes);
    return make_error(std::string(file_name) + " could not be read as a font" +
                      (damage ? ": " + *damage : "") + ".");
  }
  FontFileInfo info;
  info.family = (*face)->family().empty() ? std::string(fallback_family) : (*face)->family();
  info.subfamily = (*face)->subfamily().empty() ? "Regular" : (*face)->subfamily();
  info.version = face_name((*face)->hb_face(), HB_OT_NAME_ID_VERSION_STRING);
  std::string notice = face_name((*face)->hb_face(), HB_OT_NAME_ID_COPYRIGHT);
  if (!notice.empty()) info.notice = notice;
  unsigned bits = embedding_bits(**face).value_or(0);
  // The strictest bit set decides, so 0x000C gives "preview-print". A missing or short OS/2 table
  // counts as 0, "installable".
  info.embedding = (bits & 0x0002)   ? "restricted"
                   : (bits & 0x0004) ? "preview-print"
                   : (bits & 0x0008) ? "editable"
                                     : "installable";
  return info;
}

std::optional<FaceShape> face_shape_metrics(std::string_view bytes) {
  auto face = parse(bytes);
  if (!face) return std::nullopt;
  const LoadedFace& f = **face;
  float em = static_cast<float>(f.units_per_em());
  // Also keeps a zero em from reaching the divisions below.
  if (em < 16 || em > 16384) return std::nullopt;
  const FaceMetrics& m = resolve_face_metrics(f);
  FaceShape shape;
  shape.x_height = static_cast<float>(m.x_height) / em;
  // Without a cap height it is estimated from the x-height: 0.5 gives 0.7.
  shape.cap_height = m.cap_height > 0 ? static_cast<float>(m.cap_height) / em : 1.4f * shape.x_height;
  float total = 0;
  int count = 0;
  for (char32_t c = U'a'; c <= U'z'; ++c) {
    if (std::uint32_t glyph = f.glyph_for(c)) {
      total += static_cast<float>(f.glyph_advance(glyph));
      ++count;
    }
  }
  if (count == 0) return std::nullopt;
  // Letters the face lacks are left out of both sum and count. A mean advance of 500 units in an
  // em of 1000 gives 0.5.
  shape.average_width = total / static_cast<float>(count) / em;
  // The sign is dropped, so -12 and 12 degrees compare as the same slope.
  shape.slope = std::fabs(m.italic_angle);
  return shape;
}

std::shared_ptr<const LoadedFace> read_font_metrics(std::string_view bytes) {
  auto face = parse(bytes);
  return face ? *face : nullptr;
}

}  // namespace sorvel::fonts
