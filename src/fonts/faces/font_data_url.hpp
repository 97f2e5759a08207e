// A font file as a "data:" address the web view loads as a font (the preview of a system face).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorvel::fonts {

// "data:font/otf;base64,…" for CFF-flavoured data ("OTTO"), else "data:font/ttf;base64,…"; a
// TrueType collection gives the address of its face `index` alone, nothing when that face cannot
// be taken out. Data that is not a collection always gets an address, even if it is not a font.
std::optional<std::string> font_face_data_url(unsigned index, std::string_view bytes);

}  // namespace sorvel::fonts
