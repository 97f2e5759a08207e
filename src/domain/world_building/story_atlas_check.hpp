// The limits of a stored story atlas, checked before the World-building data is accepted.
#pragma once

#include "model/world/maps/story_atlas.hpp"

namespace sorvel::domain {

// Whether an atlas lies within its limits: at most 10,000 routes, 10,000 weather overrides and
// 512 seasons; every named text not blank and at most 200 bytes (a weather override's place may
// be empty); a shortcut route with a shortcut of at most 1,000,000, an itinerary route with a
// non-blank itinerary and no shortcut; days of magnitude below 2^53. The counts are compared
// before any record is looked at.
bool check_story_atlas(const model::StoryAtlas& atlas);

}  // namespace sorvel::domain
