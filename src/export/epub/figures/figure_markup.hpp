// The EPUB markup of blocks laid out as figures: pictures with their display, border, alignment
// and wrap modifiers, map plates, and tables with their roles and column widths. Sizes that depend
// on a block's own data go inline; the rest is styled by the classes.
#pragma once

#include <cstdint>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/book/book.hpp"
#include "model/story/story.hpp"
#include "model/style/style_profile.hpp"
#include "src/export/epub/text/style_attributes.hpp"

namespace sorvel::exporting {

// The block's own description when it has a visible character, else the picture's, else none.
// Kept as stored, untrimmed.
std::string effective_alt_text(const std::optional<std::string>& block_alt, const model::ImageAsset& asset);

// The width in per cent that narrows a portrait picture (narrower than tall, both sizes known)
// until its height is about nine tenths of the text width, 1 to 100; none for any other picture.
std::optional<long> portrait_plate_width_pct(const model::ImageAsset& asset);
// The same for an image block, never wider than the block asks (100 when it asks nothing).
std::optional<long> portrait_image_width_pct(const model::ImageNode& image, const model::ImageAsset& asset);
// ` style="width:100%;height:auto;"`: a map plate's picture across the text width.
std::string full_width_image_style();
// The figcaption of an image block or a map plate, empty without a visible caption.
std::string image_caption(const model::ImageNode& image);
std::string map_plate_caption(const model::MapNode& map);

// ` style="width:{n}%"` for a share of the width below 100 (10 at least, whole per cent), else "".
std::string image_width_style(const model::ImageNode& image);

// `images` are the pictures the package carries (their pixel sizes read); `display_layout` marks
// a centred or title layout, where a picture never floats. Empty for a picture the book lacks.
std::string image_block_xhtml(const model::ImageNode& image, const model::Book& book,
                              const std::vector<model::ImageAsset>& images, bool display_layout,
                              const std::string& spacing_css);

std::string map_plate_xhtml(const model::MapNode& map, const model::Book& book,
                            const std::vector<model::ImageAsset>& images);

enum class TableStyle { classic, grid, plain, boxed };
struct TableStyleVariant {
  std::optional<std::string> stored;  // trimmed; none when absent or empty
  TableStyle style = TableStyle::classic;
  std::string_view name = "classic";
  bool unrecognised = false;
  bool is_classic = true;
  std::uint8_t index = 0;  // classic 0, grid 1, plain 2, boxed 3
};
TableStyleVariant table_style_variant(const model::StyleProfile* profile);
std::string_view table_style_name(TableStyle style);

std::string table_figure_xhtml(const model::TableBlock& table, const TableStyleVariant& variant);

// The lines each closed by a line break, the attribution after them, aligned as the block asks;
// `line_height` is the block's line-height fragment (may be empty).
std::string verse_xhtml(const model::VerseBlock& verse, const std::string& line_height, std::string_view variant);

}  // namespace sorvel::exporting
