// Live collaboration: the bodies of a wire message read by their key tables (tag "t", read by the message
// reader) and the participants of a "presence" message. Kept apart from the other feature records so that the
// collaboration wire reads them without the book model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
struct Hello {
  std::string code;
  std::string name;
  std::vector<std::string> accepts;
  bool operator==(const Hello&) const = default;
};
SORVEL_JSON_RECORD(Hello);
struct HelloOk {
  std::string self_id;
  std::string host_name;
  std::string book_title;
  std::vector<std::string> accepts;
  std::optional<std::string> resume_token;
  bool operator==(const HelloOk&) const = default;
};
SORVEL_JSON_RECORD(HelloOk);
struct Resume {
  std::string code;
  std::string resume_token;
  std::uint64_t last_seq = 0;
  bool operator==(const Resume&) const = default;
};
SORVEL_JSON_RECORD(Resume);
struct ResumeOk {
  std::string self_id;
  std::string host_name;
  std::string book_title;
  std::uint64_t replaying = 0;
  bool operator==(const ResumeOk&) const = default;
};
SORVEL_JSON_RECORD(ResumeOk);
}  // namespace wire_body

// The key tables of four bodies: the number of the field a key names, in the body's key order,
// compared byte for byte; any other key gives the number after the last field, and is ignored.
// Every reader of these bodies finds its keys through them.
std::size_t hello_field_from_key(std::string_view key);      // code, name, accepts; else 3
std::size_t hello_ok_field_from_key(std::string_view key);   // selfId … resumeToken; else 5
std::size_t resume_field_from_key(std::string_view key);     // code, resumeToken, lastSeq; else 3
std::size_t resume_ok_field_from_key(std::string_view key);  // selfId … replaying; else 4

struct Participant {
  std::string id;
  std::string name;
  std::string role;
  bool operator==(const Participant&) const = default;
};
SORVEL_JSON_RECORD(Participant);

}  // namespace sorvel::model
