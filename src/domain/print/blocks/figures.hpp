// Pictures in the running text: a figure scaled to its share of the text width, kept whole on
// one page (moved to the next page when it does not fit, shrunk when no page could hold it),
// with its caption centred below.
#pragma once

#include <optional>
#include <string>

#include "json/result.hpp"
#include "src/domain/print/driver/composition.hpp"

namespace sorvel::print {

// Places the picture with its lower-left corner at (x, bottom), sized in millimetres, and tells
// the print-risk check its resolution.
Result<void> place_picture(PdfWriterContext& context, const std::string& asset_id, const PlacedPicture& picture,
                           float x, float bottom, float width, float height);

// An error only for a picture the book may not print (a name outside the assets folder, too
// many pixels); a picture that cannot be read leaves its place empty.
Result<void> draw_figure(Composition& composition, const std::string& asset_id,
                         const std::optional<std::string>& caption, std::optional<float> width_pct);

}  // namespace sorvel::print
