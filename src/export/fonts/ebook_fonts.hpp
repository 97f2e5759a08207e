// The font files an EPUB carries: every face the book's style profile and its chapters'
// designs need, the Arabic fallback face when the book needs it, and always the built-in
// handwriting face; with their font-face rules for the style sheet.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "model/book/book.hpp"
#include "model/style/style_profile.hpp"
#include "src/fonts/faces/export_faces.hpp"
#include "src/fonts/faces/loaded_face.hpp"

namespace sorvel::exporting {

struct EbookFont {
  std::string family;
  std::string weight = "normal";  // "normal" or "bold"
  std::string style = "normal";   // "normal" or "italic"
  std::string extension;          // as the file had it: "ttf", "otf", "woff2" ...
  std::string media_type;         // "font/ttf", "font/otf", "font/woff2"
  fonts::FontBytes data;
};

// "font/otf" for "otf", "font/woff2" for "woff2", "font/ttf" for anything else (case counts).
std::string ebook_font_media_type(std::string_view extension);

// The fonts kept for embedding, in their order, each with the media type of its extension.
std::vector<EbookFont> fonts_with_media_types(std::vector<EbookFont> fonts);

// The faces in package order: the profile's, then those a chapter's own design adds, then
// the built-in Arabic face when the book's text falls back to it. Unreadable files are left
// out; WOFF files are kept unparsed.
std::vector<EbookFont> ebook_font_faces(const model::Book& book, const std::filesystem::path& project,
                                        const model::StyleProfile& profile);
// The same with the book's built-in faces already found.
std::vector<EbookFont> ebook_font_faces(const model::Book& book, const std::filesystem::path& project,
                                        const model::StyleProfile& profile,
                                        const std::vector<fonts::BuiltinNeed>& builtin_needs);

// Whether a face's bytes may be embedded in an ebook or a web page: a face the font check passes,
// or a WOFF file, which is kept unparsed.
bool embeddable_face(const fonts::FontBytes& data);

// One @font-face rule per font (its file "fonts/font<n>.<ext>"), then the handwriting face's.
std::string font_face_rules(const std::vector<EbookFont>& fonts);

// The built-in handwriting face every EPUB embeds as "OEBPS/fonts/Caveat-Regular.ttf".
inline constexpr std::string_view kHandwritingFontEntry = "OEBPS/fonts/Caveat-Regular.ttf";
fonts::FontBytes handwriting_font_bytes();

}  // namespace sorvel::exporting
