// Within 512 of the 64-bit limit a stored day reaches the window as a double that lies past the
// limit, so the number the window sends back is no day at all. Such a number, sent for the day
// of the same event, entry, era or calendar, is the stored day; any other is refused in words.
// The calendar's unsigned week offset is read so too, near its own limit of 2^64.
#pragma once

#include <functional>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/world/world_document.hpp"

namespace sorvel::commands {

// The stored World, or null when there is none to be read; asked for only when a day is past the limit.
using StoredWorldSource = std::function<const model::World*()>;

// What becomes of a day the window gave for a day near the limit that the stored World no longer
// holds at that record: the file changed outside since the window read it.
enum class ChangedOutside {
  // The call writes the World sent, so it is refused, saying the World changed outside.
  Refuse,
  // The call only checks the World sent against the stored one: the day becomes the nearest one a
  // World keeps, which is not the stored day, so that check refuses the call in its own words.
  LeaveToCheck,
};

// Every day of the parsed World `world` past the limit takes the matching day of the stored World,
// or the call is refused naming the event, entry, era or calendar and the day.
Result<void> take_stored_days_past_limit(json::Value& world, const StoredWorldSource& stored_world,
                                         ChangedOutside changed_outside);

}  // namespace sorvel::commands
