/*
 * Builds and checks the hash chains of the ledger. Each event is turned into one fixed JSON text
 * and hashed together with its predecessor's hash; a check walks the events from the first,
 * repeats that hash and ends by comparing the last one with the head. For a segment, the identity
 * fields and the salt are checked before the chain is walked. Ids, salts and the joint head are
 * digests of newline-separated text under a tag line of their own, and no state is kept between
 * calls.
 */
#include "src/persistence/provenance/ledger_chain.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "json/text.hpp"
#include "model/hash/sha256.hpp"
#include "src/persistence/files/reads/content_hash.hpp"

namespace sorvel::persistence {
namespace {

// Tag lines of the four digests: fixed for good, since every stored segment depends on them.
constexpr std::string_view kDeviceTag = "sorvel-ledger-device-key v1";
constexpr std::string_view kSegmentTag = "sorvel-ledger-segment-id v1";
constexpr std::string_view kSaltTag = "sorvel-ledger-segment-salt v1";

constexpr std::string_view kHeadsTag = "sorvel-ledger-heads v1";

constexpr std::array<std::string_view, 6> kPlatforms = {"ios",   "windows", "android",
                                                        "macos", "linux",   "other"};

// These spellings go into the hashed text, so changing one would break the stored hash of every
// event of that kind.
std::string_view event_kind_name(model::EventKind kind) {
  switch (kind) {
    case model::EventKind::genesis:
      return "genesis";
    case model::EventKind::session_start:
      return "session_start";
    case model::EventKind::session_end:
      return "session_end";
    case model::EventKind::delta:
      return "delta";
    case model::EventKind::paste:
      return "paste";
    case model::EventKind::import:
      return "import";
    case model::EventKind::ai_assist:
      return "ai_assist";
    case model::EventKind::export_:
      return "export";
  }
  return "";
}

std::string_view ai_kind_name(model::AiKind kind) {
  switch (kind) {
    case model::AiKind::editorial:
      return "editorial";
    case model::AiKind::autopilot:
      return "autopilot";
    case model::AiKind::alt_text:
      return "alt_text";
    case model::AiKind::launch_kit:
      return "launch_kit";
  }
  return "";
}

}  // namespace

std::string json_string(std::string_view text) {
  std::string out;
  json::append_quoted(out, text);
  return out;
}

namespace {

void append_number(std::string& out, std::uint64_t value) {
  // A 64-bit value has at most 20 digits, so the buffer cannot run out and the error code needs no
  // look.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// The hash depends on every byte written here: no spaces, this order of members, and null written
// out where an optional is missing. The event's own hash is left out, since it is computed from
// this text.
void append_canonical_event_text(std::string& text, const model::LedgerEvent& event, std::string_view salt) {
  text += "{\"aiKind\":";
  if (event.ai_kind) {
    ((text += '"') += ai_kind_name(*event.ai_kind)) += '"';
  } else {
    text += "null";
  }
  ((text += ",\"kind\":\"") += event_kind_name(event.kind)) += '"';
  text += ",\"pasteWords\":";
  append_number(text, event.paste_words);
  text += ",\"prevHash\":";
  json::append_quoted(text, event.prev_hash);
  if (event.kind == model::EventKind::genesis) {
    text += ",\"salt\":";
    json::append_quoted(text, salt);
  }
  text += ",\"sectionId\":";
  if (event.section_id)
    json::append_quoted(text, *event.section_id);
  else
    text += "null";
  text += ",\"seq\":";
  append_number(text, event.seq);
  text += ",\"spanWords\":";
  append_number(text, event.span_words);
  text += ",\"ts\":";
  json::append_quoted(text, event.ts);
  text += ",\"wordsAdded\":";
  append_number(text, event.words_added);
  text += ",\"wordsRemoved\":";
  append_number(text, event.words_removed);
  text += '}';
}

}  // namespace

std::string canonical_event_text(const model::LedgerEvent& event, std::string_view salt) {
  std::string text;
  text.reserve(320);
  append_canonical_event_text(text, event, salt);
  return text;
}

// The previous hash enters twice, as the leading bytes and as prevHash inside the text; leaving
// out either gives another value than the stored one.
std::string event_hash(const model::LedgerEvent& event, std::string_view salt) {
  std::string bytes = event.prev_hash;
  bytes += canonical_event_text(event, salt);
  return model::sha256_hex(bytes);
}

// Stops at the first event that does not fit and gives its 1-based position, not the seq it
// claims: events numbered 1, 2, 4 are reported broken at 3. A chain without events is intact only
// with an empty head, and a break there has no position.
ChainCheck verify_chain(std::string_view salt, const std::vector<model::LedgerEvent>& events,
                        std::string_view head) {
  if (events.empty()) return ChainCheck{head.empty(), std::nullopt};
  std::string_view expected = kZeroHash;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const auto& event = events[i];
    const std::uint64_t position = i + 1;
    // A genesis event must stand first and nowhere else; the first event must point to kZeroHash
    // and each later one to the hash just verified.
    if (event.seq != position || (event.kind == model::EventKind::genesis) != (position == 1) ||
        event.prev_hash != expected)
      return ChainCheck{false, position};
    if (event.hash != event_hash(event, salt)) return ChainCheck{false, position};
    expected = event.hash;
  }
  // A head that differs from the last hash, as when events were cut off the end, is put down to
  // the last event present.
  if (head != events.back().hash) return ChainCheck{false, events.size()};
  return ChainCheck{};
}

// Upper-case digits do not pass. merge_segment asks this before it makes a file path from another
// copy's id.
bool is_ledger_id(std::string_view text) {
  return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::string device_key_for_install(std::string_view install_id) {
  return content_hash_hex(std::string(kDeviceTag) + "\n" + std::string(install_id)).substr(0, 32);
}

std::string segment_id_for_attempt(std::string_view device_key, std::string_view project_path,
                                   std::uint32_t attempt) {
  return content_hash_hex(std::string(kSegmentTag) + "\n" + std::string(device_key) + "\n" +
                          std::string(project_path) + "\n" + std::to_string(attempt))
      .substr(0, 32);
}

std::string segment_salt(std::string_view segment_id, std::string_view device_key,
                         std::string_view device_name, std::string_view platform, std::string_view nonce) {
  std::string text(kSaltTag);
  // The order of the fields is part of the salt, and a field changed without a new salt makes
  // check_segment fail.
  for (std::string_view field : {segment_id, device_key, device_name, platform, nonce})
    (text += "\n") += field;
  return content_hash_hex(text);
}

std::size_t scalar_count(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

std::string first_scalars(std::string_view text, std::size_t count) {
  std::size_t seen = 0, at = 0;
  // Stops at the lead byte that follows the last wanted character, so none is split: "aéb" cut to
  // 2 gives the 3 bytes of "aé".
  for (; at < text.size(); ++at)
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && seen++ == count) break;
  return std::string(text.substr(0, at));
}

ChainCheck check_segment(const model::SegmentFile& segment) {
  const bool known_platform =
      std::find(kPlatforms.begin(), kPlatforms.end(), segment.platform) != kPlatforms.end();
  // A fault in the identity is reported at position 1, even for a segment without events.
  if (segment.version != 1 || !is_ledger_id(segment.segment_id) || !is_ledger_id(segment.device_key) ||
      !known_platform || scalar_count(segment.device_name) > 64 ||
      segment.salt != segment_salt(segment.segment_id, segment.device_key, segment.device_name,
                                   segment.platform, segment.nonce))
    return ChainCheck{false, 1};
  return verify_chain(segment.salt, segment.events, segment.head);
}

const std::string_view kLedgerHeadsTag = kHeadsTag;

SetAsideEntry classify_set_aside_entry(std::string file_name, std::optional<model::SegmentFile> segment,
                                       std::optional<model::ProvenanceFile> ledger_file) {
  // The arguments are moved from here, so what follows looks only at `entry`. When both are given,
  // the segment decides the status.
  SetAsideEntry entry{std::move(file_name), std::move(segment), std::move(ledger_file), 2};
  if (entry.segment)
    entry.status = check_segment(*entry.segment).intact ? 1 : 0;
  else if (entry.ledger_file)
    entry.status =
        verify_chain(entry.ledger_file->salt, entry.ledger_file->events, entry.ledger_file->head).intact ? 1
                                                                                                         : 0;
  return entry;
}

std::string ledger_head(const model::ProvenanceFile& file, const std::vector<model::SegmentFile>& segments) {
  std::vector<std::string> lines;
  // Segments without events add no line, so an empty one does not change the digest.
  for (const auto& segment : segments)
    if (!segment.events.empty()) lines.push_back(segment.segment_id + " " + segment.head + "\n");
  if (lines.empty()) return file.head;
  if (!file.events.empty()) lines.push_back("legacy " + file.head + "\n");
  // Sorting makes the digest independent of the order in which the segments were listed.
  std::sort(lines.begin(), lines.end());
  std::string text(kHeadsTag);
  text += "\n";
  for (const auto& line : lines) text += line;
  return content_hash_hex(text);
}

}  // namespace sorvel::persistence
