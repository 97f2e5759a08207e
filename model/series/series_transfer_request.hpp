// The request of a World's series transfer: the argument of the prepare command, the request of
// the review handed back and of the pending-transfer record alike; its table lives in series.cpp.
#pragma once

#include <optional>
#include <string>

#include "json/record.hpp"

namespace sorvel::model::series_transfer {

// "struct Request"; unknown keys refused, so a record written by something else is not taken
// for one of ours. A missing `sourceProject` reads as null, and null is written for none; the
// positional form always carries it.
struct Request {
  std::string series_id;
  std::optional<std::string> source_project;
  bool promote = false;
  bool operator==(const Request&) const = default;
};
SORVEL_JSON_RECORD(Request);

}  // namespace sorvel::model::series_transfer
