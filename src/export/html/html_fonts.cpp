/*
 * Gathers font faces for a profile and turns each into an @font-face rule that carries its own
 * bytes, so the document needs no font files beside it. Faces are collected in order of
 * preference, and the first one with data for a family, weight and style wins. Family names go
 * through the same quoting for the rules and for the font stacks, which is what lets a stack find
 * its embedded face. Licence texts are read from the faces that are kept, while the notice for the
 * built-in fonts comes from separate files.
 */
#include "src/export/html/html_fonts.hpp"

#include <hb-ot.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <tuple>

#include "src/export/common/pictures/base64.hpp"
#include "src/export/fonts/ebook_fonts.hpp"
#include "src/fonts/faces/font_loader.hpp"
#include "src/fonts/faces/font_names.hpp"
#include "src/fonts/faces/loaded_face.hpp"
#include "src/fonts/faces/resources.hpp"
#include "src/persistence/files/reads/file_reads.hpp"

namespace sorvel::exporting {
namespace {

// Both the font stack and the embedded faces take the fallback's name from here; if the two
// differed, the stack would name a family that has no rule.
const char* builtin_fallback_family(std::string_view family) {
  return fonts::is_sans_family(family) ? "Inter" : "Gelasio";
}

// The faces are added under the fallback's name, not the requested family's, so they never pass
// for the font the profile asked for. A style whose bytes are not available is left out and the
// others still go in.
void add_builtin_faces(std::string_view family, std::vector<fonts::ExportFontFace>& faces) {
  static constexpr std::tuple<fonts::FaceStyle, const char*, const char*> kFaces[] = {
      {fonts::FaceStyle::Regular, "normal", "normal"},
      {fonts::FaceStyle::Bold, "bold", "normal"},
      {fonts::FaceStyle::Italic, "normal", "italic"},
      {fonts::FaceStyle::BoldItalic, "bold", "italic"},
  };
  const char* fallback = builtin_fallback_family(family);
  for (const auto& [style, weight, slant] : kFaces) {
    fonts::FontBytes bytes = fonts::builtin_face_bytes(fallback, style);
    if (!bytes) continue;
    faces.push_back({fallback, weight, slant, "ttf", bytes, {}});
  }
}

// Every copyright, licence and licence-address entry of the face, in whatever language it is
// written; a face that does not parse gives none.
void add_licence_names(const fonts::FontBytes& bytes, std::set<std::string>& licences) {
  auto face = fonts::LoadedFace::from_bytes(bytes);
  if (!face) return;
  hb_face_t* hb = (*face)->hb_face();
  unsigned count = 0;
  const hb_ot_name_entry_t* entries = hb_ot_name_list_names(hb, &count);
  for (unsigned i = 0; i < count; ++i) {
    const hb_ot_name_id_t id = entries[i].name_id;
    if (id != HB_OT_NAME_ID_COPYRIGHT && id != HB_OT_NAME_ID_LICENSE && id != HB_OT_NAME_ID_LICENSE_URL)
      continue;
    // The first call, without a buffer, only measures the text. The count leaves out the closing
    // zero byte, so a 20-byte name gets a buffer of 21; the second call then sets `size` to the 20
    // bytes written, and the resize drops the zero.
    unsigned length = hb_ot_name_get_utf8(hb, id, entries[i].language, nullptr, nullptr);
    if (length == 0) continue;
    std::string text(length + 1, '\0');
    unsigned size = length + 1;
    hb_ot_name_get_utf8(hb, id, entries[i].language, &size, text.data());
    text.resize(size);
    if (!text.empty()) licences.insert(std::move(text));
  }
}

// Keeps first-seen order, which matters because a browser tries a font stack from left to right.
void add_unique(std::vector<std::string>& list, std::string item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(std::move(item));
}

}  // namespace

std::string css_family_name(std::string_view family) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(family.data());
  const auto length = static_cast<std::int32_t>(family.size());
  for (std::int32_t at = 0; at < length;) {
    const std::int32_t start = at;
    UChar32 c = 0;
    // Moves `at` past one whole character and gives a negative value for malformed UTF-8.
    U8_NEXT(bytes, at, length, c);
    if (c < 0) c = 0xFFFD;  // a malformed byte stands for the replacement character
    if (c == ' ' || c == '-' || u_isalnum(c)) {
      out.append(family.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start)));
      continue;
    }
    std::string hex;
    // Builds the digits from the lowest up. An apostrophe, 0x27, gives "7" and then "27", so A'B
    // becomes "A\27 B"; the space ends the escape, as B would otherwise be read as another hex
    // digit. The test for an empty string makes code point 0 yield "0".
    for (auto v = static_cast<std::uint32_t>(c); v > 0 || hex.empty(); v >>= 4)
      hex.insert(hex.begin(), kHex[v & 15]);
    out += "\\" + hex + " ";
  }
  return out + "\"";
}

std::string css_font_stack(std::string_view family, const std::vector<std::string>& embedded_families) {
  std::vector<std::string> stack{css_family_name(family)};
  add_unique(stack, css_family_name(builtin_fallback_family(family)));
  // These names are already quoted; quoting them again would escape their quotes and break the
  // match with the rules.
  for (const std::string& name : embedded_families) add_unique(stack, name);
  std::string out;
  for (const std::string& name : stack) out += name + ",";
  return out + "serif";
}

HtmlFonts html_fonts(const model::StyleProfile& profile, const std::vector<model::ImageAsset>& assets,
                     const std::optional<std::filesystem::path>& project) {
  // The order of gathering sets the priority: project faces, then those resolved for the profile,
  // then the built-in ones.
  std::vector<fonts::ExportFontFace> gathered;
  if (project) gathered = fonts::collect_book_font_faces(*project, assets, profile);
  for (fonts::ExportFontFace& face : fonts::resolve_export_font_faces(gathered, profile))
    if (std::find(gathered.begin(), gathered.end(), face) == gathered.end())
      gathered.push_back(std::move(face));
  add_builtin_faces(profile.typography.body_font_family, gathered);
  add_builtin_faces(profile.typography.heading_font_family, gathered);

  HtmlFonts fonts;
  // A face without data is skipped before its key is recorded, so it does not block a later face
  // of the same family, weight and style. If body and heading share a fallback, its four faces are
  // gathered twice and embedded once.
  std::set<std::tuple<std::string, std::string, std::string>> seen;
  for (const fonts::ExportFontFace& face : gathered) {
    // A face the parser rejects is embedded all the same; only its licence names are missing.
    if (!face.data || !seen.emplace(face.family, face.weight, face.style).second) continue;
    add_licence_names(face.data, fonts.licences);
    const std::string family = css_family_name(face.family);
    add_unique(fonts.families, family);
    fonts.face_rules += "@font-face{font-family:" + family +
                        ";font-weight:" + (face.weight == "bold" ? "bold" : "normal") +
                        ";font-style:" + (face.style == "italic" ? "italic" : "normal") +
                        ";src:url(data:" + ebook_font_media_type(face.format) + ";base64," +
                        base64_encode(*face.data) + ")}\n";
  }
  return fonts;
}

std::string builtin_font_licence_notice() {
  std::string notice;
  for (const char* file : {"resources/fonts/licenses/Gelasio.txt", "resources/fonts/licenses/Inter.txt"}) {
    auto path = fonts::resolve_builtin_font_path(file);
    // A notice that cannot be found or read is skipped, and the other one is still returned.
    if (!path) continue;
    auto text = persistence::read_file(*path, persistence::FileKind::Text);
    if (!text) continue;
    if (!notice.empty()) notice += "\n";
    notice += *text;
  }
  return notice;
}

}  // namespace sorvel::exporting
