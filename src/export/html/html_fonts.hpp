// The fonts of the single-file HTML document: the style profile's faces (the project's, then the
// system's) and the built-in fallback families, each carried as an @font-face rule with its
// bytes in Base64, and the licence texts the embedded faces name.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/book/image_asset.hpp"
#include "model/style/style_profile.hpp"

namespace sorvel::exporting {

// A CSS string in double quotes: Unicode letters and digits, the space and "-" as they are,
// every other character as a backslash, its code point in lower-case hexadecimal and a space.
std::string css_family_name(std::string_view family);

// The family, its built-in fallback ("Inter" for a sans family, else "Gelasio"), every embedded
// family, then serif; each quoted once, joined by "," alone.
std::string css_font_stack(std::string_view family, const std::vector<std::string>& embedded_families);

struct HtmlFonts {
  std::string face_rules;             // one @font-face rule and a line feed per face
  std::vector<std::string> families;  // quoted embedded families, first seen first
  std::set<std::string> licences;     // copyright and licence names of the faces
};

// The faces of the project and the profile's custom fonts (among `assets`), then the shipped ones.
// Never fails: a face that does not parse is embedded all the same, without licence names.
HtmlFonts html_fonts(const model::StyleProfile& profile, const std::vector<model::ImageAsset>& assets,
                     const std::optional<std::filesystem::path>& project);

// The notice of the built-in fallback faces, as shipped with them; empty when it cannot be read.
std::string builtin_font_licence_notice();

}  // namespace sorvel::exporting
