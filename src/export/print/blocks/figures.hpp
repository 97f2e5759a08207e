// Pictures in the running text: a figure sized to the text block at 300 dots per inch (never
// enlarged unless the author gave it a share of the width), kept whole on one page, flattened
// onto the paper, drawn as a plain picture, a matted photograph or a round portrait, with its
// border and its caption below; or wrapped, with the text that follows flowing beside it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "json/result.hpp"
#include "model/story/story.hpp"
#include "pdfwriter/pdf_images.hpp"
#include "src/domain/style/block_rules.hpp"
#include "src/export/print/blocks/wrap/wrap_region.hpp"
#include "src/export/print/driver/composition.hpp"

namespace sorvel::print {

// Places the picture with its lower-left corner at (x, bottom), sized in millimetres, and tells
// the print-risk check its resolution unless `recorded` is off.
Result<void> place_picture(PdfWriterContext& context, const std::string& asset_id, const PlacedPicture& picture,
                           float x, float bottom, float width, float height, bool recorded = true);

// The block alignment the picture asks for ("left", "center", "right"); nothing for any other word.
std::optional<Alignment> image_align(const model::ImageNode& image);

// The scale from the picture's natural size (mm at 300 dpi) to its drawn size: the share of the
// available width the author asked for (10 % at least, whole percents), else the available width
// but never enlarged; never taller than `max_height`.
float figure_scale(float natural_width, float natural_height, float available_width, float max_height,
                   std::optional<float> width_pct);

// A picture's border styles, as an image block's `borderStyle` names them.
enum class ImageBorderStyle : std::uint8_t { thin = 0, shadow = 1, rounded = 2 };

// The style a `borderStyle` text names: "thin", "shadow" or "rounded"; any other word, none.
std::optional<ImageBorderStyle> image_border_style(const model::OptionalText& border_style);

// The border of that style around the picture's rectangle (lower-left corner, mm).
void draw_image_border(PdfWriterContext& context, ImageBorderStyle style, float x, float y, float width,
                       float height);

// A figure's picture laid on white paper, as a figure on a page without a colour of its own
// prints it: what the decoding of the book's figures makes beside (see draw_image_node).
std::optional<PlacedPicture> figure_on_white_paper(const pdfwriter::RgbaImage& pixels);
// Whether an earlier composition of this process kept the figure laid on white: nothing to make
// ahead then.
bool figure_on_white_kept(PictureSource& pictures, const std::string& asset_id);

// One picture of the running text as the block renderer asks for it: the book whose assets name
// its file, the node, and the project folder the file lies in.
struct ImageDrawRequest {
  const model::Book& book;
  const model::ImageNode& image;
  const std::filesystem::path& project_folder;
  domain::ImageDisplayKind display_style = domain::ImageDisplayKind::other;
  std::optional<WrapSide> wrap_side;  // none: placed as a block between paragraphs
  float size_pt = 0;                  // the body size of the text around it
  bool wrap_opened = false;           // set when the picture opened the wrap region
};

// True when the picture was placed; false when nothing was drawn (an asset the book lacks, a
// file that cannot be read or decoded), the cursor and the page as they were. An error only for
// a picture the book may not print (a name outside the assets folder, too many pixels). As a
// block, the picture keeps room below it for its caption, which the caller sets; wrapped, it
// sets its caption under itself and opens the writer's wrap region.
Result<bool> draw_image_node(Composition& composition, ImageDrawRequest& request);

}  // namespace sorvel::print
