/*
 * Reads and writes the JSON text of one wire message: an envelope of version and optional numbers,
 * a tag "t" and the fields that belong to that tag. The tag's place in one table is also the
 * numeric value of the message kind, in both directions. Reading checks the envelope first, then
 * finds the tag, then reads the body for that kind, and the first problem ends it with an error.
 * Writing walks the same kinds, so a field added to one switch has to be added to the other, and
 * to the builder of that kind.
 */
#include "src/collab/client/wire_msg.hpp"

#include <array>
#include <limits>

#include "json/error_texts.hpp"
#include "json/text.hpp"

namespace sorvel::collab {

namespace {

// Positions must match the order of the WireKind enumerators, since both reading and writing cast
// between the index and the kind. Inserting a tag without its enumerator at the same place would
// shift every kind after it.
constexpr std::array<std::string_view, 13> kTags = {
    "hello",     "op",       "opAck", "bye",       "resume",   "helloOk", "resumeOk",
    "resumeErr", "helloErr", "state", "broadcast", "presence", "ended"};

// Looks up and checks the members of one message object. Its methods return false on failure and
// leave the reason in error. It refers to the object without owning it, so the parsed text must
// outlive it.
struct Reader {
  const json::Object& obj;
  std::string error;

  const json::Value* get(std::string_view key) { return obj.find(key); }
  // Returns false so that a check can report and leave in one statement. The first reason is kept,
  // as later ones may only follow from it.
  bool fail(std::string text) {
    if (error.empty()) error = std::move(text);
    return false;
  }
  // Only a value parsed as an unsigned integer passes, so a negative number, a fraction or a
  // number in quotes is refused. A value over max gives the same type error: with the 32-bit
  // maximum used for "v", 4294967295 is read and 4294967296 is not.
  bool number(const json::Value& v, std::string_view key, std::uint64_t max, std::uint64_t& out) {
    if (v.kind() != json::Kind::UInt || v.as_uint() > max)
      return fail(json::invalid_type_message(v, "a non-negative integer") + " at key `" + std::string(key) +
                  "`");
    out = v.as_uint();
    return true;
  }
  // The key has to be there, and an explicit null is refused as a wrong type.
  bool req_u64(std::string_view key, std::uint64_t& out) {
    const auto* v = get(key);
    if (!v) return fail(json::missing_field(key));
    return number(*v, key, std::numeric_limits<std::uint64_t>::max(), out);
  }
  // A missing key and an explicit null mean the same: success, with out left as it was. A value of
  // the wrong type is still an error, not an absence.
  bool opt_u64(std::string_view key, std::optional<std::uint64_t>& out) {
    const auto* v = get(key);
    if (!v || v->is_null()) return true;
    std::uint64_t n = 0;
    if (!number(*v, key, std::numeric_limits<std::uint64_t>::max(), n)) return false;
    out = n;
    return true;
  }
  bool text(const json::Value& v, std::string_view key, std::string& out) {
    if (!v.is_string())
      return fail(json::invalid_type_message(v, "a string") + " at key `" + std::string(key) + "`");
    out = v.as_string();
    return true;
  }
  bool req_text(std::string_view key, std::string& out) {
    const auto* v = get(key);
    if (!v) return fail(json::missing_field(key));
    return text(*v, key, out);
  }
  bool opt_text(std::string_view key, std::optional<std::string>& out) {
    const auto* v = get(key);
    if (!v || v->is_null()) return true;
    // Read into a local first, so a failure leaves out untouched.
    std::string s;
    if (!text(*v, key, s)) return false;
    out = std::move(s);
    return true;
  }
  // Only the presence of the key is checked; the value may be anything, null included, and is
  // copied out of the parsed message.
  bool any(std::string_view key, json::Value& out) {
    const auto* v = get(key);
    if (!v) return fail(json::missing_field(key));
    out = *v;
    return true;
  }
  // Each participant by its record's reader: an object, or an array of exactly three texts.
  bool participants(std::vector<Participant>& out) {
    const auto* v = get("participants");
    if (!v) return fail(json::missing_field("participants"));
    if (!v->is_array()) return fail(json::invalid_type_message(*v, "a sequence") + " at key `participants`");
    // Stops at the first participant that does not read. Those before it stay in out, which does
    // no harm because read_wire_msg then drops the whole message.
    for (const auto& item : v->as_array()) {
      auto p = json::read_value<model::Participant>(item);
      if (!p) return fail(p.error());
      out.push_back(std::move(p).value());
    }
    return true;
  }
  // A body whose record the model declares, read from the message object (the envelope's keys
  // and "t" are skipped as keys the body does not know).
  template <class Body>
  bool body(const json::Value& message, Body& out) {
    auto read = json::read_value<Body>(message);
    if (!read) return fail(read.error());
    out = std::move(read).value();
    return true;
  }
};

// Writes a JSON array of quoted texts: a and b become ["a","b"], and an empty list becomes [].
void append_text_list(std::string& out, const std::vector<std::string>& list) {
  out += '[';
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out += ',';
    json::append_quoted(out, list[i]);
  }
  out += ']';
}

// Starts with a comma, so it can only follow an earlier member. That holds because write_wire_msg
// opens each message with "v"; the participant objects, which have a first member of their own,
// are written out by hand instead.
void key(std::string& out, std::string_view k) {
  out += ',';
  json::append_quoted(out, k);
  out += ':';
}

void text_member(std::string& out, std::string_view k, const std::string& v) {
  key(out, k);
  json::append_quoted(out, v);
}

void u64_member(std::string& out, std::string_view k, std::uint64_t v) {
  key(out, k);
  out += std::to_string(v);
}

}  // namespace

// Indexes the table directly, so the kind must be one of the enumerators.
std::string_view wire_kind_tag(WireKind kind) { return kTags[static_cast<std::size_t>(kind)]; }

// This builder and those below set the kind and just the fields that write_wire_msg puts out for
// it. Everything else in the body keeps its default and does not reach the wire.
WireBody hello_body(std::string code, std::string name, std::vector<std::string> accepts) {
  WireBody b;
  b.kind = WireKind::Hello;
  b.code = std::move(code);
  b.name = std::move(name);
  b.accepts = std::move(accepts);
  return b;
}
// The operation shares the payload field with state and broadcast messages, but travels under the
// key "op" where those use "payload".
WireBody op_body(json::Value op) {
  WireBody b;
  b.kind = WireKind::Op;
  b.payload = std::move(op);
  return b;
}
WireBody op_ack_body(std::uint64_t ack_seq) {
  WireBody b;
  b.kind = WireKind::OpAck;
  b.ack_seq = ack_seq;
  return b;
}
WireBody bye_body() {
  WireBody b;
  b.kind = WireKind::Bye;
  return b;
}
WireBody resume_body(std::string code, std::string token, std::uint64_t last_seq) {
  WireBody b;
  b.kind = WireKind::Resume;
  b.code = std::move(code);
  b.resume_token = std::move(token);
  b.last_seq = last_seq;
  return b;
}
// Without a token the written message has no "resumeToken" key at all.
WireBody hello_ok_body(std::string self_id, std::string host_name, std::string book_title,
                       std::vector<std::string> accepts, std::optional<std::string> token) {
  WireBody b;
  b.kind = WireKind::HelloOk;
  b.self_id = std::move(self_id);
  b.host_name = std::move(host_name);
  b.book_title = std::move(book_title);
  b.accepts = std::move(accepts);
  b.offered_token = std::move(token);
  return b;
}
WireBody resume_ok_body(std::string self_id, std::string host_name, std::string book_title,
                        std::uint64_t replaying) {
  WireBody b;
  b.kind = WireKind::ResumeOk;
  b.self_id = std::move(self_id);
  b.host_name = std::move(host_name);
  b.book_title = std::move(book_title);
  b.replaying = replaying;
  return b;
}
WireBody resume_err_body(std::string reason) {
  WireBody b;
  b.kind = WireKind::ResumeErr;
  b.reason = std::move(reason);
  return b;
}
// Uses the same reason field as resume_err_body; only the kind tells the two refusals apart.
WireBody hello_err_body(std::string reason) {
  WireBody b;
  b.kind = WireKind::HelloErr;
  b.reason = std::move(reason);
  return b;
}
WireBody state_body(json::Value payload) {
  WireBody b;
  b.kind = WireKind::State;
  b.payload = std::move(payload);
  return b;
}
WireBody broadcast_body_of(json::Value payload) {
  WireBody b;
  b.kind = WireKind::Broadcast;
  b.payload = std::move(payload);
  return b;
}
WireBody presence_body(std::vector<Participant> participants) {
  WireBody b;
  b.kind = WireKind::Presence;
  b.participants = std::move(participants);
  return b;
}
WireBody ended_body() {
  WireBody b;
  b.kind = WireKind::Ended;
  return b;
}

// Decides which messages the frame codec may compress and which it may decompress, so both ends
// must agree on this set.
bool carries_payload(WireKind kind) {
  return kind == WireKind::Op || kind == WireKind::State || kind == WireKind::Broadcast;
}

// Works on a copy, leaving the given body as it was. For a kind without a payload the new value is
// dropped and the copy comes back unchanged.
WireBody body_with_payload(const WireBody& body, json::Value payload) {
  WireBody out = body;
  if (carries_payload(body.kind)) out.payload = std::move(payload);
  return out;
}

// Checks run from the outside in: valid JSON, an object, no repeated keys, the envelope, the tag,
// the body. Text that fails several of them is reported for the earliest one.
Result<WireMsg> read_wire_msg(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed.ok()) return make_error(parsed.error());
  if (!parsed->is_object()) return make_error(json::invalid_type_message(*parsed, "a message object"));
  const json::Object& obj = parsed->as_object();
  // A repeated key is refused because two readers could each pick a different one of its values.
  // Only the message's top level is checked here.
  if (obj.has_repeated_keys()) {
    // Finds a repeated key to name in the error.
    for (const auto& [k, v] : obj)
      if (obj.key_was_repeated(k)) return make_error(json::duplicate_field(k));
    return make_error("duplicate field");
  }
  Reader r{obj, {}};
  WireMsg msg;
  // Any version that fits 32 bits is read here; judging it is left to decode_wire_frame. A message
  // with v 2 whose body reads well therefore ends there as a version mismatch, not as unreadable
  // text.
  std::uint64_t v = 0;
  if (const auto* vv = r.get("v"); !vv)
    return make_error(json::missing_field("v"));
  else if (!r.number(*vv, "v", std::numeric_limits<std::uint32_t>::max(), v))
    return make_error(r.error);
  msg.v = static_cast<std::uint32_t>(v);
  // The chain stops at the first member that fails, and its reason is the one returned.
  if (!r.opt_text("enc", msg.enc) || !r.opt_u64("seq", msg.seq) || !r.opt_u64("opSeq", msg.op_seq))
    return make_error(r.error);
  std::string tag;
  if (!r.req_text("t", tag)) return make_error(r.error);
  // The table's size stands for "not found", as no tag has that index. The tag "opAck" gives index
  // 2, while an unknown tag leaves 13 and is refused before the cast to a kind.
  std::size_t index = kTags.size();
  for (std::size_t i = 0; i < kTags.size(); ++i)
    if (kTags[i] == tag) index = i;
  if (index == kTags.size())
    return make_error(json::unknown_variant(tag, kTags));
  WireBody& b = msg.body;
  b.kind = static_cast<WireKind>(index);
  // The cases below move their fields into the body even when the read failed. This is harmless,
  // since the check after the switch then returns the error and the half-filled message is
  // dropped.
  bool ok = true;
  switch (b.kind) {
    case WireKind::Hello: {
      model::wire_body::Hello hello;
      ok = r.body(*parsed, hello);
      b.code = std::move(hello.code);
      b.name = std::move(hello.name);
      b.accepts = std::move(hello.accepts);
      break;
    }
    case WireKind::Op: {
      model::wire_body::Op op;
      ok = r.body(*parsed, op);
      b.payload = std::move(op.op);
      break;
    }
    case WireKind::OpAck:
      ok = r.req_u64("ackSeq", b.ack_seq);
      break;
    // These have no fields of their own, so further keys are ignored.
    case WireKind::Bye:
    case WireKind::Ended:
      break;
    case WireKind::Resume: {
      model::wire_body::Resume resume;
      ok = r.body(*parsed, resume);
      b.code = std::move(resume.code);
      b.resume_token = std::move(resume.resume_token);
      b.last_seq = resume.last_seq;
      break;
    }
    case WireKind::HelloOk: {
      model::wire_body::HelloOk hello_ok;
      ok = r.body(*parsed, hello_ok);
      b.self_id = std::move(hello_ok.self_id);
      b.host_name = std::move(hello_ok.host_name);
      b.book_title = std::move(hello_ok.book_title);
      b.accepts = std::move(hello_ok.accepts);
      // The wire key is "resumeToken" here as in a resume message, but it goes to a separate
      // optional field, as the host may offer none.
      b.offered_token = std::move(hello_ok.resume_token);
      break;
    }
    case WireKind::ResumeOk: {
      model::wire_body::ResumeOk resume_ok;
      ok = r.body(*parsed, resume_ok);
      b.self_id = std::move(resume_ok.self_id);
      b.host_name = std::move(resume_ok.host_name);
      b.book_title = std::move(resume_ok.book_title);
      b.replaying = resume_ok.replaying;
      break;
    }
    case WireKind::ResumeErr: {
      model::wire_body::ResumeErr err;
      ok = r.body(*parsed, err);
      b.reason = std::move(err.reason);
      break;
    }
    case WireKind::HelloErr: {
      model::wire_body::HelloErr err;
      ok = r.body(*parsed, err);
      b.reason = std::move(err.reason);
      break;
    }
    // The payload is taken as it is, without looking at its shape. It may still be a compressed
    // text at this point, which decode_wire_frame unpacks when enc is set.
    case WireKind::State:
    case WireKind::Broadcast:
      ok = r.any("payload", b.payload);
      break;
    case WireKind::Presence:
      ok = r.participants(b.participants);
      break;
  }
  if (!ok) return make_error(r.error);
  return msg;
}

// Builds the text by hand, so the members come in a fixed order: the version, the optional
// envelope members that are set, the tag, then the body. A bye with version 1 and nothing else set
// gives {"v":1,"t":"bye"}.
Result<std::string> write_wire_msg(const WireMsg& msg) {
  std::string out = "{\"v\":" + std::to_string(msg.v);
  if (msg.enc) text_member(out, "enc", *msg.enc);
  if (msg.seq) u64_member(out, "seq", *msg.seq);
  if (msg.op_seq) u64_member(out, "opSeq", *msg.op_seq);
  key(out, "t");
  json::append_quoted(out, wire_kind_tag(msg.body.kind));
  const WireBody& b = msg.body;
  switch (b.kind) {
    case WireKind::Hello:
      text_member(out, "code", b.code);
      text_member(out, "name", b.name);
      // An empty list is left out instead of being written as [], here and in HelloOk.
      if (!b.accepts.empty()) {
        key(out, "accepts");
        append_text_list(out, b.accepts);
      }
      break;
    case WireKind::Op:
      key(out, "op");
      // Appends to the text built so far, with no separate copy of what may be a large payload.
      json::write_compact(b.payload, out);
      break;
    case WireKind::OpAck:
      u64_member(out, "ackSeq", b.ack_seq);
      break;
    case WireKind::Bye:
    case WireKind::Ended:
      break;
    case WireKind::Resume:
      text_member(out, "code", b.code);
      text_member(out, "resumeToken", b.resume_token);
      u64_member(out, "lastSeq", b.last_seq);
      break;
    case WireKind::HelloOk:
      text_member(out, "selfId", b.self_id);
      text_member(out, "hostName", b.host_name);
      text_member(out, "bookTitle", b.book_title);
      if (!b.accepts.empty()) {
        key(out, "accepts");
        append_text_list(out, b.accepts);
      }
      if (b.offered_token) text_member(out, "resumeToken", *b.offered_token);
      break;
    case WireKind::ResumeOk:
      text_member(out, "selfId", b.self_id);
      text_member(out, "hostName", b.host_name);
      text_member(out, "bookTitle", b.book_title);
      u64_member(out, "replaying", b.replaying);
      break;
    case WireKind::ResumeErr:
    case WireKind::HelloErr:
      text_member(out, "reason", b.reason);
      break;
    case WireKind::State:
    case WireKind::Broadcast:
      key(out, "payload");
      json::write_compact(b.payload, out);
      break;
    case WireKind::Presence:
      key(out, "participants");
      out += '[';
      for (std::size_t i = 0; i < b.participants.size(); ++i) {
        if (i) out += ',';
        // The first member has no comma before it, so key() and text_member() do not fit here.
        out += "{\"id\":";
        json::append_quoted(out, b.participants[i].id);
        out += ",\"name\":";
        json::append_quoted(out, b.participants[i].name);
        out += ",\"role\":";
        json::append_quoted(out, b.participants[i].role);
        out += '}';
      }
      out += ']';
      break;
  }
  out += '}';
  return out;
}

// The result is the message's JSON text; a failed write becomes an empty optional and its reason
// is lost.
std::optional<std::string> wire_msg_to_value(const WireMsg& msg) {
  auto text = write_wire_msg(msg);
  if (!text.ok()) return std::nullopt;
  return std::move(text).value();
}

// Looks at the "kind" member inside the operation's own payload, not at the message kind, which
// must be Op. A payload that is no object, or whose "kind" is missing or not a text, gives false.
// It needs the unpacked payload: a compressed one is a string and would not count.
bool is_queued_operation(const WireMsg& msg) {
  if (msg.body.kind != WireKind::Op || !msg.body.payload.is_object()) return false;
  const auto* kind = msg.body.payload.find("kind");
  if (!kind || !kind->is_string()) return false;
  const auto& k = kind->as_string();
  return k == "suggestionOp" || k == "commentOp" || k == "action";
}

std::vector<std::string> own_capabilities() {
  return {std::string(kCapabilityGzip), std::string(kCapabilityOpAck)};
}

// Compares whole texts exactly, so "GZ" does not match "gz", and an empty list has no capability.
// Entries it does not know are passed over.
bool lists_capability(const std::vector<std::string>& accepts, std::string_view capability) {
  for (const auto& a : accepts)
    if (a == capability) return true;
  return false;
}

}  // namespace sorvel::collab
