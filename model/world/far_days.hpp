// The window holds a World's numbers as JavaScript does, exactly only up to 2^53 − 1 either way.
// A day number past that, which an imported World may hold, reaches the window as the nearest
// double and comes back so with every save and every check against the saved World. Such a day,
// sent unchanged, is the stored day.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "model/world/world_document.hpp"

namespace sorvel::model {

// Whether any day number of the World, or its calendar's week offset, lies past ±(2^53 − 1).
bool holds_far_days(const World& world);

// A whole number as the window sends it; near the 64-bit limit it may lie past it.
using WindowNumber = __int128;

// Whether `sent` is a number the window can send for `stored`: the number itself, the exact value
// of the double the window holds for it, or what that double's shortest decimal reads as (which
// is what JSON.stringify writes). Any other number is a change.
bool window_number_of(WindowNumber sent, WindowNumber stored);

// An era as the window sent it: its name and, when it is a whole number, its start.
struct SentEra {
  std::string_view name;
  std::optional<WindowNumber> start;
};

// For each era sent, the index of the stored era it is, if any. Eras have no id. A far era sent is
// paired in order with the stored far eras whose starts the window gives back as its day, its own
// name first; so an era keeps its start when renamed, when eras were added or removed before it, or
// both. Failing that, an era is the first stored one of its name, not yet taken, whose start the
// window gives back as the day sent; then the stored era at the same place whose far start the
// window gives back so; then the one far stored era not yet taken whose start the window gives back
// so, when there is exactly one.
std::vector<std::optional<std::size_t>> stored_eras_of(const std::vector<SentEra>& sent,
                                                       const std::vector<Era>& stored);

// How many far days' shortest decimals this process has worked out: the costly part of telling
// what the window gives back for a far day, counted so that a test can hold what a save costs.
std::uint64_t far_decimals_read();

// Every day of `sent` that is what the window gives back for the same event's, entry's, era's or
// calendar's far day in `stored` is given the stored day back, and so is the calendar's week offset.
void keep_exact_far_days(World& sent, const World& stored);

// Whether the World the window sent is `saved`, a far day given back by the window counting as
// the saved day. Every check of the window's World against the saved one goes through here.
bool window_world_eq(const World& sent, const World& saved);

}  // namespace sorvel::model
