// Field tables of the writing-workflow records.
#include "model/feature/writing/writing_workflow.hpp"

#include "json/named_readers.hpp"

namespace sorvel::model {
namespace j = sorvel::json;

// A caret is given whole or not at all: both keys are required here, and having no caret is
// expressed by the optional caret fields of ChapterPlace and Desk.
SORVEL_JSON_RECORD_TABLE(Caret, "Caret", j::RecordOptions{}, j::field<&Caret::node_id>("nodeId"),
                         j::field<&Caret::offset>("offset"));

// Once the object is present its three values are required; a desk without them leaves out
// "focusDesk" or sets it to null.
SORVEL_JSON_RECORD_TABLE(FocusDesk, "FocusDesk", j::RecordOptions{}, j::field<&FocusDesk::warmth>("warmth"),
                         j::field<&FocusDesk::brightness>("brightness"),
                         j::field<&FocusDesk::ambience>("ambience"));

// Null is treated differently within this record: for caret and storybookTheme it means none, but
// scrollTop accepts a missing key and refuses null.
SORVEL_JSON_RECORD_TABLE(ChapterPlace, "ChapterPlace", j::RecordOptions{},
                         j::field<&ChapterPlace::caret>("caret", j::optional_defaulted),
                         j::field<&ChapterPlace::scroll_top>("scrollTop", j::defaulted),
                         j::field<&ChapterPlace::storybook_theme>("storybookTheme", j::optional_defaulted));

namespace {
// A desk read from a parsed value reads its panels object through their visitor.
constexpr j::TypeOps kPanelsOps = j::type_ops_v<Panels>;
// The reader is attached to kPanelsOps, and the panels field of Desk passes the address of that
// same object. Both have to name it, or the desk would not read its panels through the visitor.
// The bool serves only to run the call at initialisation.
[[maybe_unused]] const bool kPanelsReaderNamed =
    j::read_through(kPanelsOps, j::value_readers_v<Panels, &j::object_or_positional<Panels, &visit_panels_object>>);
}  // namespace

// Every field may be missing, so an empty object is a readable desk and an older or partial one
// keeps what it has. The {} in the panels field fills the argument before the type operations, the
// place where other tables pass null_when_absent.
SORVEL_JSON_RECORD_TABLE(Desk, "Desk", j::RecordOptions{}, j::field<&Desk::version>("version", j::defaulted),
                         j::field<&Desk::active_section_id>("activeSectionId", j::optional_defaulted),
                         j::field<&Desk::caret>("caret", j::optional_defaulted),
                         j::field<&Desk::chapter_places>("chapterPlaces", j::defaulted),
                         j::field<&Desk::focus_desk>("focusDesk", j::optional_defaulted),
                         j::field<&Desk::scroll_anchor_node_id>("scrollAnchorNodeId", j::optional_defaulted),
                         j::field<&Desk::panels>("panels", j::defaulted, {}, &kPanelsOps),
                         j::field<&Desk::preview_mode>("previewMode", j::optional_defaulted),
                         j::field<&Desk::editor_mode>("editorMode", j::optional_defaulted),
                         j::field<&Desk::hybrid_preview>("hybridPreview", j::optional_defaulted),
                         j::field<&Desk::preview_zoom>("previewZoom", j::optional_defaulted),
                         j::field<&Desk::style_comparison>("styleComparison", j::optional_defaulted),
                         j::field<&Desk::world_surface>("worldSurface", j::optional_defaulted),
                         j::field<&Desk::apparatus_surface>("apparatusSurface", j::optional_defaulted),
                         j::field<&Desk::start_clean>("startClean", j::defaulted));

// With every field defaulted, an incomplete transaction still reads, and the decision to drop it
// is left to recovery. A null value is still refused.
SORVEL_JSON_RECORD_TABLE(DraftTransaction, "DraftTransaction", j::RecordOptions{},
                         // A record without its version reads as version 0, which recovery
                         // drops as it drops any version other than 1.
                         j::field<&DraftTransaction::version>("version", j::defaulted),
                         j::field<&DraftTransaction::stage>("stage", j::defaulted),
                         j::field<&DraftTransaction::active_id>("activeId", j::defaulted),
                         j::field<&DraftTransaction::target_id>("targetId", j::defaulted));

// All three values are required, so an entry lacking its hash is refused and never passes as one
// with an empty hash.
SORVEL_JSON_RECORD_TABLE(SectionFingerprint, "SectionFingerprint", j::RecordOptions{},
                         j::field<&SectionFingerprint::section_id>("sectionId"),
                         j::field<&SectionFingerprint::title>("title"),
                         j::field<&SectionFingerprint::content_hash>("contentHash"));

// An edition without "sections" or "liveAt" still reads, with the members' defaults; null is
// refused for both.
SORVEL_JSON_RECORD_TABLE(EditionRecord, "EditionRecord", j::RecordOptions{},
                         j::field<&EditionRecord::export_id>("exportId"), j::field<&EditionRecord::at>("at"),
                         j::field<&EditionRecord::content_hash>("contentHash"),
                         j::field<&EditionRecord::style_profile_id>("styleProfileId"),
                         j::field<&EditionRecord::style_profile_name>("styleProfileName"),
                         j::field<&EditionRecord::target>("target"),
                         j::field<&EditionRecord::engine_version>("engineVersion"),
                         j::field<&EditionRecord::sections>("sections", j::defaulted),
                         j::field<&EditionRecord::live_at>("liveAt", j::defaulted));

// The version must be stated here, unlike in Desk and DraftTransaction, where a missing one is
// defaulted.
SORVEL_JSON_RECORD_TABLE(EditionLedger, "EditionLedger", j::RecordOptions{},
                         j::field<&EditionLedger::version>("version"),
                         j::field<&EditionLedger::history>("history", j::defaulted));

// These words are what the JSON carries, in snake case although the keys are in camel case, as in
// "kind": "session_start". Changing one changes which input is accepted.
SORVEL_JSON_ENUM_WORDS(EventKind, "genesis", "session_start", "session_end", "delta", "paste", "import",
                       "ai_assist", "export");
SORVEL_JSON_ENUM_WORDS(AiKind, "editorial", "autopilot", "alt_text", "launch_kit");

// Unknown keys are refused because the counts are defaulted: a misspelt "wordAdded" would
// otherwise be skipped and the event read as adding the default number of words. The kinds name
// their own type operations, whose readers are attached at the end of the file.
SORVEL_JSON_RECORD_TABLE(IncomingEvent, "IncomingEvent", j::refuse_unknown_keys(),
                         j::field<&IncomingEvent::kind>("kind", j::required, {}, &event_kind_field_ops),
                         j::field<&IncomingEvent::section_id>("sectionId", j::optional_defaulted),
                         j::field<&IncomingEvent::words_added>("wordsAdded", j::defaulted),
                         j::field<&IncomingEvent::words_removed>("wordsRemoved", j::defaulted),
                         j::field<&IncomingEvent::paste_words>("pasteWords", j::defaulted),
                         j::field<&IncomingEvent::ai_kind>("aiKind", j::optional_defaulted, {},
                                                           &optional_ai_kind_field_ops),
                         j::field<&IncomingEvent::span_words>("spanWords", j::defaulted));

// The statistics file and the challenge list readers use this table too. A challenge given as an
// array is matched in this order: id, name, start, end, targetWords.
SORVEL_JSON_RECORD_TABLE(Challenge, "Challenge", j::RecordOptions{}, j::field<&Challenge::id>("id"),
                         j::field<&Challenge::name>("name"), j::field<&Challenge::start>("start"),
                         j::field<&Challenge::end>("end"), j::field<&Challenge::target_words>("targetWords"));

// Wraps the name and its value in an object with one member and reads that, so "paste" with null
// is judged as {"paste": null}. The enum's own reader thus decides on both the name and the value.
Result<EventKind> event_kind_from_name(std::string_view name, const j::Value& value) {
  return j::read_value<EventKind>(j::Value(j::Object{{std::string(name), value}}));
}

// The function given as template argument turns the name found in the pending value into the kind.
Result<EventKind> next_event_kind_value(j::PendingValue& pending) {
  return j::next_variant_value<EventKind, &event_kind_from_name>(pending);
}

namespace {
// Adapts the signature: next_variant_value is given a function taking the payload by reference,
// while read_ai_kind_variant takes a pointer that may be null. Through here the pointer is never
// null.
Result<AiKind> ai_kind_named(std::string_view name, const j::Value& payload) {
  return read_ai_kind_variant(name, &payload);
}
}  // namespace

// There are three outcomes: null succeeds with an empty optional, a valid kind succeeds with a
// filled one, and anything else is an error. The null test has to come first, because the variant
// reader below expects a kind. The error is moved out since the two Result types differ.
Result<std::optional<AiKind>> read_optional_ai_kind_value(const j::Value& value) {
  if (value.is_null()) return std::optional<AiKind>{};
  j::PendingValue pending(value);
  auto kind = j::next_variant_value<AiKind, &ai_kind_named>(pending);
  if (!kind) return std::move(kind).take_error();
  return std::optional<AiKind>(kind.value());
}

// A null pointer means that the name came without a payload, and a default-built Value takes its
// place. The one-member object is the same form that event_kind_from_name builds.
Result<AiKind> read_ai_kind_variant(std::string_view name, const j::Value* payload) {
  return j::read_value<AiKind>(j::Value(j::Object{{std::string(name), payload ? *payload : j::Value()}}));
}

namespace {
// Wraps a parsed value as a pending one, so that events read from values take the same path as
// next_event_kind_value.
Result<EventKind> event_kind_of(const j::Value& value) {
  j::PendingValue pending(value);
  return next_event_kind_value(pending);
}
// Null never reaches the kind itself: the optional holding it takes null as none first.
Result<AiKind> ai_kind_of(const j::Value& value) {
  // Two layers are unpacked: a failed Result is an error, while an empty optional means the value
  // was null. A bare kind cannot express none, so null is passed to the plain reader for its
  // answer.
  auto kind = read_optional_ai_kind_value(value);
  if (!kind) return std::move(kind).take_error();
  if (!kind.value()) return j::read_value<AiKind>(value);
  return *kind.value();
}
// Runs both attachments at initialisation. The aiKind field names the operations of the optional,
// while the reader here belongs to the kind inside it.
[[maybe_unused]] const bool kKindReadersNamed[] = {
    j::read_through(event_kind_field_ops, j::value_readers_v<EventKind, &event_kind_of>),
    j::read_through(ai_kind_field_ops, j::value_readers_v<AiKind, &ai_kind_of>)};
}  // namespace

}  // namespace sorvel::model
