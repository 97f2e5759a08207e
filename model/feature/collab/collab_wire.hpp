// Live collaboration: three bodies of a wire message (tag "t", read by the message reader) and
// the participants of a "presence" message. Kept apart from the other feature records so that
// the collaboration wire reads them without the book model.
#pragma once

#include <string>

#include "json/record.hpp"
#include "json/value.hpp"

namespace sorvel::model {

namespace wire_body {
struct Op {
  json::Value op;  // passed on unchanged
  bool operator==(const Op&) const = default;
};
SORVEL_JSON_RECORD(Op);
struct HelloErr {
  std::string reason;
  bool operator==(const HelloErr&) const = default;
};
SORVEL_JSON_RECORD(HelloErr);
struct ResumeErr {
  std::string reason;
  bool operator==(const ResumeErr&) const = default;
};
SORVEL_JSON_RECORD(ResumeErr);
}  // namespace wire_body

struct Participant {
  std::string id;
  std::string name;
  std::string role;
  bool operator==(const Participant&) const = default;
};
SORVEL_JSON_RECORD(Participant);

}  // namespace sorvel::model
