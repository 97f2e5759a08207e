// The window holds a World's numbers as JavaScript does, exactly only up to 2^53 − 1 either way.
// A day number past that, which an imported World may hold, reaches the window as the nearest
// double and comes back so with every save. Such a day, sent unchanged, is the stored day.
#pragma once

#include "model/world/world_document.hpp"

namespace sorvel::commands {

// Whether any day number of the World lies past ±(2^53 − 1).
bool holds_far_days(const model::World& world);

// Every far day of `sent` that is the nearest double of the same event's, entry's, era's or
// calendar's day in `stored` is given the stored day back.
void keep_exact_far_days(model::World& sent, const model::World& stored);

}  // namespace sorvel::commands
