// The checks of an entry's reference model, media links and voice memos.
#include "model/world/entries/entry_attachments.hpp"

#include <unordered_set>

#include "model/story/utf.hpp"
#include "model/world/entries/media_link.hpp"
#include "model/world/entries/name_rules.hpp"
#include "model/world/records/parsed_value_readers.hpp"

namespace sorvel::model {

namespace {

constexpr std::size_t kMaxTitleCharacters = 200;
constexpr std::size_t kMaxNoteCharacters = 2000;
// One hour in milliseconds; a memo of exactly this length still passes, because the check refuses
// only longer ones.
constexpr std::uint32_t kMaxMemoDurationMs = 3'600'000;
constexpr std::size_t kMaxSegments = 1000;
constexpr std::size_t kMaxSegmentCharacters = 4000;
constexpr std::size_t kMaxTranscriptCharacters = 100'000;

// The limit counts what utf::character_count returns, not bytes, so a title in a multi-byte script
// is not cut short by its encoding.
bool is_title(std::string_view title) {
  return !utf::is_blank(title) && utf::character_count(title) <= kMaxTitleCharacters;
}

// An absent note passes, and so does a present but blank one: unlike a title, only its length is
// limited.
bool is_note(const std::optional<std::string>& note) {
  return !note || utf::character_count(*note) <= kMaxNoteCharacters;
}

}  // namespace

bool reference_model_is_valid(const WorldReferenceModel& model) {
  if (!is_reference_model_asset_name(model.asset)) return false;
  if (!is_title(model.name) || model.name.find_first_of("/\\") != std::string::npos) return false;
  return !model.preview || is_reference_model_preview_name(*model.preview);
}

// An empty transcript passes, since there is no segment to fail. Otherwise the first broken rule
// ends the walk.
bool validate_voice_segments(const WorldVoiceMemo& memo) {
  // The set holds views into the memo's own strings, so the memo must stay unchanged while the
  // walk runs.
  std::unordered_set<std::string_view> ids;
  std::uint32_t previous_end = 0;
  std::size_t total = 0;
  for (const VoiceSegment& s : memo.transcript) {
    const std::size_t characters = utf::character_count(s.text);
    total += characters;
    if (!is_canonical_uuid_text(s.id) || !ids.insert(s.id).second) return false;
    // Comparing with the previous end alone is enough to rule out any overlap, because accepted
    // segments have rising ends. After a segment of 0 to 1500, a start of 1500 passes and 1499
    // fails; a segment of no length fails too.
    if (s.start_ms < previous_end || s.start_ms >= s.end_ms || s.end_ms > memo.duration_ms) return false;
    if (utf::is_blank(s.text) || characters > kMaxSegmentCharacters) return false;
    // The sum includes the current segment: 25 segments of 4,000 characters reach the limit
    // exactly, and one more character in a 26th fails.
    if (total > kMaxTranscriptCharacters) return false;
    previous_end = s.end_ms;
  }
  return true;
}

bool validate_voice_memo(const WorldVoiceMemo& memo) {
  if (!is_canonical_uuid_text(memo.id) || !is_title(memo.title)) return false;
  if (!is_voice_memo_asset_name(memo.asset)) return false;
  if (memo.duration_ms == 0 || memo.duration_ms > kMaxMemoDurationMs) return false;
  // The segment count is checked before the transcript is walked, which bounds the work done on an
  // oversized list.
  if (!is_note(memo.note) || memo.transcript.size() > kMaxSegments) return false;
  return validate_voice_segments(memo);
}

Result<void> check_voice_memos(const std::vector<WorldVoiceMemo>& memos) {
  if (memos.size() > kMaxEntryVoiceMemos) return make_error(std::string(kInvalidVoiceMemos));
  std::unordered_set<std::string_view> ids;
  for (const WorldVoiceMemo& memo : memos) {
    // The memo's own rules run first, so only the id of a valid memo enters the set; a failed
    // insert means an earlier memo has that id.
    if (!validate_voice_memo(memo) || !ids.insert(memo.id).second) {
      return make_error(std::string(kInvalidVoiceMemos));
    }
  }
  return {};
}

Result<void> validate_media_references(const std::vector<WorldMediaReference>& references) {
  if (references.size() > kMaxEntryMediaReferences) return make_error(std::string(kInvalidMediaReferences));
  std::unordered_set<std::string_view> ids;
  for (const WorldMediaReference& r : references) {
    const bool ok = is_canonical_uuid_text(r.id) && ids.insert(r.id).second && is_title(r.title) &&
                    is_note(r.note) && is_allowed_media_url(r.url);
    if (!ok) return make_error(std::string(kInvalidMediaReferences));
  }
  return {};
}

Result<std::vector<WorldVoiceMemo>> read_voice_memos(const json::Value& in) {
  if (!in.is_array()) return make_error(json::invalid_type_message(in, "a sequence"));
  std::vector<WorldVoiceMemo> memos;
  for (const json::Value& element : in.as_array()) {
    // A memo that does not read ends the loop with its own error, so the list's general message
    // appears only when every element has been read.
    auto memo = deserialize_world_voice_memo_value(element);
    if (!memo) return std::move(memo).take_error();
    memos.push_back(std::move(memo).value());
  }
  if (auto checked = check_voice_memos(memos); !checked) return std::move(checked).take_error();
  return memos;
}

Result<std::vector<WorldMediaReference>> read_media_references(const json::Value& in) {
  return json::read_value_checked<std::vector<WorldMediaReference>>(in, validate_media_references);
}

}  // namespace sorvel::model
