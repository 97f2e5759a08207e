// The reader's fixed style sheets, its theme style, the search section and the search script.
// No author style or script enters a reader: the theme gives only checked colours, two font
// choices, numbers and a picture that the driver converted to PNG.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "src/export/world_reader/reader_context.hpp"

namespace sorvel::exporting::world_reader {

std::string_view reader_base_css();
std::string_view reader_media_css();
std::string_view reader_cards_css();
std::string_view reader_map_frames_css();
std::string_view reader_print_css();
std::string_view reader_search_script();

// The picture name the theme's atmosphere shows, when it is one of the World's pictures.
std::optional<std::string> atmosphere_picture_name(const model::World& world);

// Whether a colour is exactly "#" and six hexadecimal digits.
bool is_six_digit_colour(std::string_view colour);

// The theme style of an included theme, or empty. A colour that is not of the six-digit form is
// replaced by the base sheet's own colour, so nothing but a colour reaches the style element.
std::string render_reader_theme_css(const model::WorldTheme* theme, const ReaderRenderContext& context);

// The search section of the page header.
std::string render_reader_search_section(const Labels& labels);

}  // namespace sorvel::exporting::world_reader
