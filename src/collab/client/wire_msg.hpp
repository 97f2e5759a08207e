// The messages between the host of a live editing session and its guests: one envelope around
// one body of thirteen kinds, written as one JSON object whose keys keep a fixed order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/feature/collab/collab_wire.hpp"

namespace sorvel::collab {

// Declared in this order; messages that list the kinds list them so.
enum class WireKind : std::uint8_t {
  Hello,
  Op,
  OpAck,
  Bye,
  Resume,
  HelloOk,
  ResumeOk,
  ResumeErr,
  HelloErr,
  State,
  Broadcast,
  Presence,
  Ended,
};

std::string_view wire_kind_tag(WireKind kind);

// One person in the session ("id", "name", "role"), read in its object or array form.
using Participant = model::Participant;

// One body; only the members of its kind are meaningful (the others keep their defaults).
struct WireBody {
  WireKind kind = WireKind::Bye;
  std::string code;                            // Hello, Resume
  std::string name;                            // Hello
  std::vector<std::string> accepts;            // Hello, HelloOk
  std::string resume_token;                    // Resume
  std::optional<std::string> offered_token;    // HelloOk "resumeToken"
  std::uint64_t last_seq = 0;                  // Resume
  std::uint64_t ack_seq = 0;                   // OpAck
  std::uint64_t replaying = 0;                 // ResumeOk
  std::string self_id, host_name, book_title;  // HelloOk, ResumeOk
  std::string reason;                          // HelloErr, ResumeErr
  json::Value payload;                         // Op ("op"), State, Broadcast ("payload")
  std::vector<Participant> participants;       // Presence

  bool operator==(const WireBody&) const = default;
};

struct WireMsg {
  std::uint32_t v = 1;
  std::optional<std::string> enc;
  std::optional<std::uint64_t> seq;
  std::optional<std::uint64_t> op_seq;
  WireBody body;
  bool operator==(const WireMsg&) const = default;
};

// Body makers for the kinds the two sides send.
WireBody hello_body(std::string code, std::string name, std::vector<std::string> accepts);
WireBody op_body(json::Value op);
WireBody op_ack_body(std::uint64_t ack_seq);
WireBody bye_body();
WireBody resume_body(std::string code, std::string token, std::uint64_t last_seq);
WireBody hello_ok_body(std::string self_id, std::string host_name, std::string book_title,
                       std::vector<std::string> accepts, std::optional<std::string> token);
WireBody resume_ok_body(std::string self_id, std::string host_name, std::string book_title,
                        std::uint64_t replaying);
WireBody resume_err_body(std::string reason);
WireBody hello_err_body(std::string reason);
WireBody state_body(json::Value payload);
WireBody broadcast_body_of(json::Value payload);
WireBody presence_body(std::vector<Participant> participants);
WireBody ended_body();

bool carries_payload(WireKind kind);  // Op, State, Broadcast

// A body of the same kind with the given payload for the payload-carrying kinds; otherwise a copy.
WireBody body_with_payload(const WireBody& body, json::Value payload);

// One JSON object from the whole text; the reason of a failure is the reader's own.
Result<WireMsg> read_wire_msg(std::string_view text);
// Compact JSON with "v" first, then "enc", "seq", "opSeq" when present, "t", then the kind's keys.
Result<std::string> write_wire_msg(const WireMsg& msg);
// The message as the one JSON object the front end receives, its keys in the order written above;
// nothing when it cannot be written.
std::optional<std::string> wire_msg_to_value(const WireMsg& msg);

// A queued operation: an Op whose "op" is an object with "kind" "suggestionOp", "commentOp" or
// "action" (exactly). Its loss is what the author must hear of.
bool is_queued_operation(const WireMsg& msg);

// The capabilities each side of this system announces, in this order.
inline constexpr std::string_view kCapabilityGzip = "gz";
inline constexpr std::string_view kCapabilityOpAck = "op-ack-v1";
std::vector<std::string> own_capabilities();
bool lists_capability(const std::vector<std::string>& accepts, std::string_view capability);

}  // namespace sorvel::collab
