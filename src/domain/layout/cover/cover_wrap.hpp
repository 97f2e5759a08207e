// The flat sheet of a printed cover for a page count: spine width by paper and printer, the
// sheet's measures, and every rectangle the cover-wrap PDF, its checks and the preview draw.
// Inches; origin at the bottom-left of the sheet, y upwards.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "src/domain/style/artwork.hpp"
#include "src/domain/style/cover_geometry.hpp"

namespace sorvel::domain {

enum class SpineFill : std::uint8_t { none, artwork, colour };

struct CoverWrapLayout {
  std::optional<std::string> front_cover_asset_id;
  std::optional<std::string> back_cover_asset_id;
  std::optional<std::string> spine_artwork_asset_id;
  SpineFill spine_fill = SpineFill::none;
  std::optional<std::string> spine_colour;  // the spineColor text, with a colour fill
  CoverGeometry geometry;
  Rect back_side, spine, front_side, back_panel, front_panel, spine_text_box, barcode_box;
  std::optional<std::pair<std::string, std::string>> spine_text;  // title, author
  std::uint32_t page_count = 0;
  bool ingramspark = false;
  bool hardback = false;
  std::uint8_t paper_code = 0;  // 0 white, 1 cream, 2 groundwood, 3 premium colour
};

std::uint8_t paper_code_from_word(const std::optional<std::string>& paper);

// Spine thickness in inches: KDP by the even page count, IngramSpark by pages per inch (0 for
// groundwood, which IngramSpark does not print).
double cover_spine_width_in(std::uint32_t page_count, std::uint8_t paper_code, bool ingramspark);

// Every size is laid out as given (nothing here fails); the PDF writer refuses a page it cannot
// write.
CoverWrapLayout cover_wrap_dimensions(const model::Book& book, std::uint32_t page_count);

}  // namespace sorvel::domain
