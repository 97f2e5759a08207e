// What a World entry carries beside its text: its 3-D reference model, its links to outside
// media and its voice memos (WorldVoiceMemo, calendar.hpp), with the checks every reader of an
// entry applies to them. The record tables live in entity.cpp.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "json/value.hpp"
#include "model/world/calendar/calendar.hpp"

namespace sorvel::model {

inline constexpr std::string_view kInvalidReferenceModel = "Invalid 3D reference model.";
inline constexpr std::string_view kInvalidMediaReferences =
    "Invalid World media references. The original has not been changed.";
inline constexpr std::string_view kInvalidVoiceMemos =
    "Invalid World voice memos. The original has not been changed.";

// The most memos, and the most media links, one entry may hold.
inline constexpr std::size_t kMaxEntryVoiceMemos = 32;
inline constexpr std::size_t kMaxEntryMediaReferences = 32;

// An entry's 3-D reference model: the stored model file (`asset`, a name inside the World's
// assets folder), the name shown for it and an optional stored preview picture. Unknown keys
// refused. The record's reader takes any texts; an entry's reader then applies
// reference_model_is_valid.
struct WorldReferenceModel {
  std::string asset;
  std::string name;
  std::optional<std::string> preview;
  bool operator==(const WorldReferenceModel&) const = default;
};
SORVEL_JSON_RECORD(WorldReferenceModel);

// The asset and preview are our own stored file names (prefix, UUID, known extension) and the
// name is a non-blank text of at most 200 characters without "/" or "\".
bool reference_model_is_valid(const WorldReferenceModel& model);

// An entry's `referenceModel` from a parsed value: null gives none; anything else is read as a
// WorldReferenceModel and must pass reference_model_is_valid, else "Invalid 3D reference model.".
Result<std::optional<WorldReferenceModel>> validate_reference_model(const json::Value& in);
// The same from JSON text, where the reader stands; errors carry their place in the text.
Result<std::optional<WorldReferenceModel>> validate_reference_model(json::TextCursor& text);

// A titled link from an entry to a page of an outside music or video service. Unknown keys
// refused.
struct WorldMediaReference {
  std::string id;
  std::string title;
  std::string url;
  std::optional<std::string> note;
  bool operator==(const WorldMediaReference&) const = default;
};
SORVEL_JSON_RECORD(WorldMediaReference);
// The number of a media link key's field: id 0, title 1, url 2, note 3; any other key is
// refused with the unknown-field error, on every road.
Result<std::size_t> world_media_reference_field_from_key(std::string_view key);

// A memo's transcript, walked in stored order: each segment with a canonical id not repeated in
// the memo, starting no earlier than the previous one ended and ending after it starts, within the
// recording, with a non-blank text of at most 4,000 characters, and at most 100,000 in all.
bool validate_voice_segments(const WorldVoiceMemo& memo);

// One memo's own rules: identities, title, recording name, length, note and a transcript that
// passes validate_voice_segments.
bool validate_voice_memo(const WorldVoiceMemo& memo);

// An entry's memo list: at most 32 memos, each passing validate_voice_memo, no `id` twice.
// Fails with "Invalid World voice memos. The original has not been changed.".
Result<void> check_voice_memos(const std::vector<WorldVoiceMemo>& memos);

// An entry's media links: at most 32; each with a UUID `id` not repeated, a non-blank title of at
// most 200 characters, a note of at most 2,000 characters and an accepted link (media_link.hpp).
// Fails with "Invalid World media references. The original has not been changed.". The read hook
// of every reader of an entry's `mediaReferences`: the list is kept unchanged or the read fails.
Result<void> validate_media_references(const std::vector<WorldMediaReference>& references);

// An entry's `voiceMemos`, the one reading of a stored memo list: an array of memos (each
// element's reader error passed on unchanged), then check_voice_memos. From a parsed value, and
// from JSON text where the reader stands (errors carry their place in the text). Every reader of
// an entry comes here.
Result<std::vector<WorldVoiceMemo>> read_voice_memos(const json::Value& in);
Result<std::vector<WorldVoiceMemo>> read_voice_memos(json::TextCursor& text);

// An entry's `mediaReferences` from a parsed value: an array of links, then the list check above.
Result<std::vector<WorldMediaReference>> read_media_references(const json::Value& in);

}  // namespace sorvel::model
