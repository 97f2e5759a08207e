/*
 * Gathers the font faces an EPUB has to carry and writes the CSS that names their files.
 * ebook_font_faces takes the book's own profile first, then each distinct chapter profile, then
 * the built-in Arabic face, and drops what cannot be embedded before it fills in the media types.
 * A face's position in the final list is the file number font_face_rules writes, so the list must
 * not be reordered or filtered in between. The handwriting face has a rule and a byte source of
 * its own, apart from that list.
 */
#include "src/export/fonts/ebook_fonts.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "json/record.hpp"
#include "src/domain/style/effective_style.hpp"
#include "src/fonts/faces/export_faces.hpp"
#include "src/fonts/faces/font_loader.hpp"
#include "src/fonts/faces/font_names.hpp"
#include "src/fonts/faces/resources.hpp"

namespace sorvel::exporting {
namespace {

// Compares names only, not bytes: append_new treats two files for one family, weight and style as
// the same face and keeps the one listed first.
bool same_face(const EbookFont& a, const fonts::ExportFontFace& b) {
  return a.family == b.family && a.weight == b.weight && a.style == b.style;
}

// Checks against the growing list, so a face repeated within `faces` is also added once. The media
// type stays empty until ebook_font_faces fills it in at its end.
void append_new(std::vector<EbookFont>& list, const std::vector<fonts::ExportFontFace>& faces,
                bool only_arabic = false) {
  for (const fonts::ExportFontFace& face : faces) {
    if (only_arabic && face.family != "Noto Naskh Arabic") continue;
    if (!face.data) continue;
    if (std::any_of(list.begin(), list.end(), [&](const EbookFont& f) { return same_face(f, face); })) continue;
    list.push_back({face.family, face.weight, face.style, face.format, {}, face.data});
  }
}

std::vector<fonts::ExportFontFace> resolve(const std::filesystem::path& project, const model::Book& book,
                                           const model::StyleProfile& profile) {
  return fonts::resolve_export_font_faces(fonts::collect_book_font_faces(project, book.assets, profile), profile);
}

}  // namespace

// WOFF data is recognised by its first four bytes, not by its extension; anything else has to load
// as face 0.
bool embeddable_face(const fonts::FontBytes& data) {
  if (!data) return false;
  const std::string_view bytes = *data;
  if (bytes.starts_with("wOFF") || bytes.starts_with("wOF2")) return true;
  return fonts::LoadedFace::from_bytes(data, 0).ok();
}

std::string ebook_font_media_type(std::string_view extension) {
  if (extension == "otf") return "font/otf";
  if (extension == "woff2") return "font/woff2";
  return "font/ttf";
}

std::vector<EbookFont> fonts_with_media_types(std::vector<EbookFont> fonts) {
  for (EbookFont& font : fonts) font.media_type = ebook_font_media_type(font.extension);
  return fonts;
}

std::vector<EbookFont> ebook_font_faces(const model::Book& book, const std::filesystem::path& project,
                                        const model::StyleProfile& profile) {
  return ebook_font_faces(book, project, profile, fonts::builtin_export_needs(book));
}

std::vector<EbookFont> ebook_font_faces(const model::Book& book, const std::filesystem::path& project,
                                        const model::StyleProfile& profile,
                                        const std::vector<fonts::BuiltinNeed>& builtin_needs) {
  // The profile's faces start the list as the resolver gives them, two files of one face too;
  // only the faces added after them are checked against what is listed.
  std::vector<EbookFont> list;
  for (const fonts::ExportFontFace& face : resolve(project, book, profile))
    list.push_back({face.family, face.weight, face.style, face.format, {}, face.data});

  // Chapters with designs of their own: each distinct effective profile resolved once.
  std::map<std::string, model::StyleProfile> by_chapter;
  domain::effective_styles_by_chapter(book, book.sections, profile, by_chapter);
  if (book.box_set_books)
    for (const auto& member : *book.box_set_books)
      domain::effective_styles_by_chapter(book, member.sections, profile, by_chapter);
  // Profiles are compared by their compact JSON text, so twenty chapters sharing one design cost a
  // single resolve.
  std::set<std::string> seen;
  for (const auto& [chapter, chapter_profile] : by_chapter)
    if (seen.insert(json::write_compact(chapter_profile)).second) append_new(list, resolve(project, book, chapter_profile));

  // The flag lets only the Arabic face through; other built-in faces among the needs are not added
  // here.
  append_new(list, fonts::collect_export_font_faces({}, profile, builtin_needs), true);

  // Only faces that cannot be used leave; a design that names Caveat keeps its face beside the
  // handwriting face every package carries.
  std::erase_if(list, [](const EbookFont& font) { return !embeddable_face(font.data); });
  list = fonts_with_media_types(std::move(list));
  return list;
}

// The second font, if its extension is "otf", gets url('fonts/font1.otf') and format 'opentype'.
// Weight and style go into the rule as they are, so they must already be valid CSS values.
std::string font_face_rules(const std::vector<EbookFont>& fonts) {
  std::string css;
  for (std::size_t n = 0; n < fonts.size(); ++n) {
    const EbookFont& font = fonts[n];
    const char* format = font.extension == "otf" ? "opentype" : font.extension == "woff2" ? "woff2" : "truetype";
    css += "@font-face { font-family: '" + fonts::css_string_text(font.family) + "'; font-weight: " + font.weight +
           "; font-style: " + font.style + "; src: url('fonts/font" + std::to_string(n) + "." + font.extension +
           "') format('" + format + "'); }\n";
  }
  // Written even when the list is empty. It stands last, and of two rules with equal family,
  // weight and style CSS tries the later one first.
  css += "@font-face { font-family: 'Caveat'; font-weight: normal; font-style: normal; "
         "src: url('fonts/Caveat-Regular.ttf') format('truetype'); }\n";
  return css;
}

fonts::FontBytes handwriting_font_bytes() { return fonts::builtin_face_bytes("Caveat", fonts::FaceStyle::Regular); }

}  // namespace sorvel::exporting
