// A Map block printed as a plate: a page, or a two-page spread starting on a left-hand page, of
// its own, with an optional background colour and a caption at the foot. The page carries no
// folio or running head, and whatever follows starts on a new page.
#pragma once

#include "json/result.hpp"
#include "model/story/story.hpp"
#include "src/export/print/driver/composition.hpp"

namespace sorvel::print {

// An error only for a picture name the picture source refuses; a picture that cannot be read
// leaves the plate with its background and caption.
Result<void> draw_map_plate(Composition& composition, const model::MapNode& map);

}  // namespace sorvel::print
