// Records of the per-book files of the writing workflow: the desk (`desk.json`) with its focus
// look and remembered places, the draft-switch marker (`.drafts-transaction.json`), released
// editions with their section fingerprints (`editions.json`), the authorship ledger
// (`provenance.json`) with the writing events the front end reports, and writing challenges.
// Field order is the positional order and the written key order; the tables live in
// writing_workflow.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/pending_value.hpp"
#include "json/record.hpp"
#include "json/value.hpp"
#include "model/reading/reading.hpp"

namespace sorvel::model {

struct Caret {
  std::string node_id;
  std::uint32_t offset = 0;
  bool operator==(const Caret&) const = default;
};
SORVEL_JSON_RECORD(Caret);

// The look of the focus desk; every key required.
struct FocusDesk {
  std::uint8_t warmth = 0;
  std::uint8_t brightness = 0;
  std::string ambience;
  bool operator==(const FocusDesk&) const = default;
};
SORVEL_JSON_RECORD(FocusDesk);

// Where the author was in a chapter. A `scroll_top` that is not finite is written as null.
struct ChapterPlace {
  std::optional<Caret> caret;
  double scroll_top = 0;
  std::optional<std::string> storybook_theme;
  bool operator==(const ChapterPlace&) const = default;
};
SORVEL_JSON_RECORD(ChapterPlace);

// The panels of a desk that has none of its own: both open, 280 and 320 wide.
inline Panels default_desk_panels() { return Panels{true, true, 280, 320, std::nullopt}; }

// `desk.json`: how the author left the writing desk of a book. No key is required; absent
// optional fields are left out when written. Every save stamps `version` 1.
struct Desk {
  std::uint32_t version = 0;
  std::optional<std::string> active_section_id;
  std::optional<Caret> caret;
  std::map<std::string, ChapterPlace> chapter_places;
  std::optional<FocusDesk> focus_desk;
  std::optional<std::string> scroll_anchor_node_id;
  Panels panels = default_desk_panels();
  std::optional<std::string> preview_mode;
  std::optional<std::string> editor_mode;
  std::optional<std::string> hybrid_preview;
  std::optional<double> preview_zoom;
  std::optional<std::array<std::string, 2>> style_comparison;
  std::optional<std::string> world_surface;
  std::optional<std::string> apparatus_surface;
  bool start_clean = false;
  bool operator==(const Desk&) const = default;
};
SORVEL_JSON_RECORD(Desk);

// The marker of a draft switch under way: the step reached ("begin" or "book-swapped") and the
// two drafts, from which an interrupted switch is finished or rolled back. Stored pretty only.
struct DraftTransaction {
  std::uint32_t version = 0;  // written as 1
  std::string stage;
  std::string active_id;
  std::string target_id;
  bool operator==(const DraftTransaction&) const = default;
};
SORVEL_JSON_RECORD(DraftTransaction);

// The fingerprint of one section of a released edition.
struct SectionFingerprint {
  std::string section_id;
  std::string title;
  std::string content_hash;
  bool operator==(const SectionFingerprint&) const = default;
};
SORVEL_JSON_RECORD(SectionFingerprint);

// One released export of the editions ledger, keys in their stored order.
struct EditionRecord {
  std::string export_id;
  std::string at;
  std::string content_hash;
  std::string style_profile_id;
  std::string style_profile_name;
  std::string target;
  std::string engine_version;
  std::vector<SectionFingerprint> sections;
  std::vector<std::string> live_at;  // kept for the front end, never read here
  bool operator==(const EditionRecord&) const = default;
};
SORVEL_JSON_RECORD(EditionRecord);

// `editions.json`; `history` may be left out (empty) but not given as null.
struct EditionLedger {
  std::uint32_t version = 1;
  std::vector<EditionRecord> history;
  bool operator==(const EditionLedger&) const = default;
};
SORVEL_JSON_RECORD(EditionLedger);

// The kinds of ledger events and of assistance; hyphen-free words, stored as written here.
enum class EventKind : std::uint8_t {
  genesis,
  session_start,
  session_end,
  delta,
  paste,
  import,
  ai_assist,
  export_
};
SORVEL_JSON_ENUM(EventKind);
// The kind named by `name`, given with `value` as in its one-key object form (null: it carries
// nothing).
Result<EventKind> event_kind_from_name(std::string_view name, const json::Value& value);
// The pending value of an object member as an event kind: a word, or an object whose one key
// names the kind; anything else expects "string or map"; a value already taken is missing.
Result<EventKind> next_event_kind_value(json::PendingValue& pending);
enum class AiKind : std::uint8_t { editorial, autopilot, alt_text, launch_kit };
SORVEL_JSON_ENUM(AiKind);
// The `aiKind` of a writing event: null is none; otherwise the word, or a one-key object naming it.
Result<std::optional<AiKind>> read_optional_ai_kind_value(const json::Value& value);
// The kind named by `name` with the payload given beside it (absent or null).
Result<AiKind> read_ai_kind_variant(std::string_view name, const json::Value* payload = nullptr);
// The field descriptions of an event's `kind` and `aiKind`: from a parsed value they are read by
// next_event_kind_value and read_optional_ai_kind_value.
inline constexpr json::TypeOps event_kind_field_ops = json::type_ops_v<EventKind>;
inline constexpr json::TypeOps ai_kind_field_ops = json::type_ops_v<AiKind>;
inline constexpr json::TypeOps optional_ai_kind_field_ops =
    json::holder_ops<std::optional<AiKind>>(&ai_kind_field_ops);

// A writing event as the front end reports it. Only `kind` is required, in either form; the
// counts refuse null. Keys that are not its own are refused.
struct IncomingEvent {
  EventKind kind = EventKind::delta;
  std::optional<std::string> section_id;
  std::uint64_t words_added = 0;
  std::uint64_t words_removed = 0;
  std::uint64_t paste_words = 0;
  std::optional<AiKind> ai_kind;
  std::uint64_t span_words = 0;
  bool operator==(const IncomingEvent&) const = default;
};
SORVEL_JSON_RECORD(IncomingEvent);

// A writing challenge; `target_words` takes any signed 64-bit whole number.
struct Challenge {
  std::string id;
  std::string name;
  std::string start;
  std::string end;
  std::int64_t target_words = 0;
  bool operator==(const Challenge&) const = default;
};
SORVEL_JSON_RECORD(Challenge);

}  // namespace sorvel::model
