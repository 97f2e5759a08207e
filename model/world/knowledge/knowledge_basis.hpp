// What a knowledge item rests on, tagged by `kind`: a day of the calendar, an event, or a place
// in the reading order. Shared by the knowledge records and the views of a map story; the
// tables live in knowledge.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "json/record.hpp"

namespace sorvel::model {

namespace knowledge_basis {
struct Day {
  std::int64_t day = 0;
  bool operator==(const Day&) const = default;
};
SORVEL_JSON_RECORD(Day);
struct Event {
  std::string event_id;
  bool operator==(const Event&) const = default;
};
SORVEL_JSON_RECORD(Event);
struct Order {
  std::string book_id;
  std::string section_id;
  bool operator==(const Order&) const = default;
};
SORVEL_JSON_RECORD(Order);
}  // namespace knowledge_basis

struct KnowledgeBasis : std::variant<knowledge_basis::Day, knowledge_basis::Event, knowledge_basis::Order> {
  using variant::variant;
};
SORVEL_JSON_TAGGED(KnowledgeBasis);

}  // namespace sorvel::model
