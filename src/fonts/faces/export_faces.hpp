// The font files an export carries besides the style's families: the project's own
// embeddable faces (closest to the body and heading families first), the built-in serif
// family, and built-in faces for the scripts and symbols the book contains.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/book/book.hpp"
#include "model/style/style_profile.hpp"
#include "src/fonts/faces/font_set.hpp"

namespace sorvel::fonts {

// The next face of [it, end) whose file may be embedded in print; advances `it` past it.
std::optional<ExportFontFace> next_embeddable_face(std::vector<ExportFontFace>::const_iterator& it,
                                                   std::vector<ExportFontFace>::const_iterator end);

// A built-in face an export carries.
struct BuiltinNeed {
  std::string family;
  FaceStyle style;
  bool skip_identical;  // left out when a face already listed has the same bytes
};

// The built-in faces an export of this book carries, in their order: the serif family, then
// the faces of the scripts and symbols the book's text holds. Reading the whole book, so an
// export that asks twice finds them once and passes them on.
std::vector<BuiltinNeed> builtin_export_needs(const model::Book& book);
// The same from the book's compact JSON text, for a caller that has it already.
std::vector<BuiltinNeed> builtin_export_needs_of_text(std::string_view book_text);

// How close a face is to the style's families: its normalised family, 0 for the body family,
// 1 for the heading family, 2 for any other, and 1 for "bold" plus 2 for "italic".
struct FaceMatchKey {
  std::string family;
  std::uint64_t family_rank = 2;
  std::uint8_t variant_bits = 0;
};
FaceMatchKey font_face_match_key(const std::string& body_family, const std::string& heading_family,
                                 const ExportFontFace& face);

std::vector<ExportFontFace> collect_export_font_faces(const std::vector<ExportFontFace>& project_faces,
                                                      const model::StyleProfile& style,
                                                      const model::Book& book);
std::vector<ExportFontFace> collect_export_font_faces(const std::vector<ExportFontFace>& project_faces,
                                                      const model::StyleProfile& style,
                                                      const std::vector<BuiltinNeed>& builtin_needs);

// The first built-in face that `collect_export_font_faces` would carry for this book but
// cannot read (one the program does not carry), as its read error. An export ends with it
// rather than leave the face out without a word.
std::optional<std::string> unreadable_export_font_face(const model::Book& book);
std::optional<std::string> unreadable_export_font_face(const std::vector<BuiltinNeed>& builtin_needs);

// The built-in face as an export face record (format "ttf"); nothing when not shipped.
std::optional<ExportFontFace> builtin_export_face(const std::string& family, FaceStyle style);

}  // namespace sorvel::fonts
