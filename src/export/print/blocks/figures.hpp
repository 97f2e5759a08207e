// Pictures in the running text: a figure sized to the text block at 300 dots per inch (never
// enlarged unless the author gave it a share of the width), kept whole on one page, flattened
// onto the paper, drawn as a plain picture, a matted photograph or a round portrait, with its
// border and its caption below; or wrapped, with the text that follows flowing beside it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "json/result.hpp"
#include "model/story/story.hpp"
#include "pdfwriter/pdf_images.hpp"
#include "src/export/print/driver/composition.hpp"

namespace sorvel::print {

// Places the picture with its lower-left corner at (x, bottom), sized in millimetres, and tells
// the print-risk check its resolution.
Result<void> place_picture(PdfWriterContext& context, const std::string& asset_id, const PlacedPicture& picture,
                           float x, float bottom, float width, float height);

// The block alignment the picture asks for ("left", "center", "right"); nothing for any other word.
std::optional<Alignment> image_align(const model::ImageNode& image);

// The scale from the picture's natural size (mm at 300 dpi) to its drawn size: the share of the
// available width the author asked for (10 % at least, whole percents), else the available width
// but never enlarged; never taller than `max_height`.
float figure_scale(float natural_width, float natural_height, float available_width, float max_height,
                   std::optional<float> width_pct);

// "thin", "shadow" or "rounded" around the picture's rectangle (lower-left corner, mm); any
// other word draws nothing.
void draw_image_border(PdfWriterContext& context, const model::OptionalText& border_style, float x, float y,
                       float width, float height);

// A figure's picture laid on white paper, as a figure on a page without a colour of its own
// prints it: what the decoding of the book's figures makes beside (see draw_figure).
std::optional<PlacedPicture> figure_on_white_paper(const pdfwriter::RgbaImage& pixels);
// Whether an earlier composition of this process kept the figure laid on white: nothing to make
// ahead then.
bool figure_on_white_kept(PictureSource& pictures, const std::string& asset_id);

// An error only for a picture the book may not print (a name outside the assets folder, too
// many pixels); a picture that cannot be read leaves a blank in its place. A picture with a
// wrap side (never among centred lines) stands beside the text that follows it, its caption
// under it, and opens the writer's wrap region.
Result<void> draw_figure(Composition& composition, const model::ImageNode& image, bool centred = false);

}  // namespace sorvel::print
