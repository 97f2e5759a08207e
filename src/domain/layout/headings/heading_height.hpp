// How tall a heading's text stands when set at its level's size, case, face and slot across
// the full measure; the composition stage uses it to keep a heading with what follows.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/style/style_profile.hpp"
#include "src/fonts/faces/font_set.hpp"

namespace sorvel::domain {

// `measure` is the text width (page width − inner − outer margin), `line_spacing` the writer's
// factor on every line height. Millimetres.
float heading_text_height(const fonts::FontTable& table, const model::StyleProfile& profile,
                          std::uint8_t level, std::string_view text, float measure, float line_spacing);

}  // namespace sorvel::domain
