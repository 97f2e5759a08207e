// How tall a short run of content will be once set, in millimetres: text set with the loaded
// fonts, fixed allowances for everything else, and an estimate by character counts when no
// body font is loaded. Never fails, draws nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "model/story/story.hpp"
#include "model/style/style_profile.hpp"
#include "src/domain/layout/spans/styled_span.hpp"
#include "src/fonts/faces/font_set.hpp"

namespace sorvel::domain {

struct ContentHeightContext {
  const model::StyleProfile& profile;
  float text_width = 0;                    // page width less the inner and outer margins
  const TextMeasurer* measurer = nullptr;  // the export's fonts; null or without a body font: by characters
  // The writer's font table and line-spacing factor, for headings set as the typesetter sets
  // them; without a table a heading counts one line at its size.
  const fonts::FontTable* fonts = nullptr;
  float line_spacing = 1;
};

// The space that a heading shares with the block above it (only the larger of the two counts).
float heading_space_overlap(const model::StyleProfile& profile, const model::ContentNode* previous,
                            const model::ContentNode& node);

float estimate_content_height_by_chars(const std::vector<model::ContentNode>& nodes,
                                       const model::StyleProfile& profile, float size, float line_height,
                                       std::uint64_t character_limit);

float measure_content_height(const ContentHeightContext& context,
                             const std::vector<model::ContentNode>& nodes, float size, float line_height,
                             std::uint64_t character_limit);

}  // namespace sorvel::domain
