// An epigraph in print: the quotation on a narrower measure, centred or flush by the style's
// preset, its source under it, and, for a preset with quotation marks, a large opening mark above
// the first line and a large closing mark below the last.
#pragma once

#include <optional>
#include <string>

#include "model/story/story.hpp"
#include "src/export/print/driver/composition.hpp"

namespace sorvel::print {

// "  — Source, Work", or "  — Source" without a work; nothing without a source.
std::optional<std::string> epigraph_attribution_text(const model::OptionalText& source,
                                                     const model::OptionalText& work);

void draw_epigraph(Composition& composition, const model::EpigraphBlock& epigraph, bool centred);

}  // namespace sorvel::print
