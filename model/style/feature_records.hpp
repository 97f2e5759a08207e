// Small records that the features around the book read with the same rules as the design
// records: the drafts list, the proofing sweep's settings, a change chosen for acceptance from
// a branch, a comment of an imported manuscript, an export entered in the editions ledger, the
// author's choice for one note of a Markdown import into a World, and the font catalogue
// records the program carries as JSON texts of its own. Field order is positional and written
// order; the tables live in feature_records.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/named_readers.hpp"
#include "json/named_writers.hpp"
#include "json/record.hpp"
#include "json/result.hpp"

namespace sorvel::model {

// One alternative draft of the manuscript (an element of `drafts` in `drafts.json`). Every
// field has a default, so no form of it fails for a missing key; the times are kept as text.
struct DraftMeta {
  std::string id;
  std::string name;
  std::string created_at;
  std::string updated_at;
  std::uint64_t word_count = 0;
  std::string content_file;
  bool operator==(const DraftMeta&) const = default;
};
SORVEL_JSON_RECORD(DraftMeta);

// The drafts list `drafts.json`: which draft is open and every draft, oldest first. Every key
// has a default, so a list missing its `version` reads as version 0 (and is not usable).
struct DraftsState {
  std::uint32_t version = 0;
  std::string active_draft_id;
  std::vector<DraftMeta> drafts;
  bool operator==(const DraftsState&) const = default;
};
SORVEL_JSON_RECORD(DraftsState);

enum class SpellingPreference : std::uint8_t { auto_, uk, us };
SORVEL_JSON_ENUM(SpellingPreference);

// The preference whose word ("auto", "uk", "us") is `word` exactly, or the unknown-variant error
// listing the three words; every reader of the preference matches its words through it.
Result<SpellingPreference> spelling_preference_from_word(std::string_view word);

// The `settings` of a proofing sweep; an empty object gives no rule list and `auto`.
struct ProofSweepSettings {
  std::optional<std::vector<std::string>> enabled_rules;
  SpellingPreference spelling_preference = SpellingPreference::auto_;
  bool operator==(const ProofSweepSettings&) const = default;
};
SORVEL_JSON_RECORD(ProofSweepSettings);

// One change chosen for acceptance from an experimental branch ("struct Selection"); the
// `selected` of BranchAcceptanceRequest and what the branch diff applies. `resolve_conflict` is
// the author's explicit decision on a change that conflicts with the canon. Both keys required,
// any other key refused.
struct BranchAcceptanceSelection {
  std::string id;
  bool resolve_conflict = false;
  bool operator==(const BranchAcceptanceSelection&) const = default;
};
SORVEL_JSON_RECORD(BranchAcceptanceSelection);

// One message of a comment taken over from an imported manuscript; `at` is written as null
// when the source gave no time.
struct ImportedCommentMessage {
  std::string author;
  std::string text;
  std::optional<std::string> at;  // as the source gave it
  bool operator==(const ImportedCommentMessage&) const = default;
};
SORVEL_JSON_RECORD(ImportedCommentMessage);

// A comment of an imported manuscript, attached to one block; the quote's place is counted in
// UTF-16 code units of the block's plain text. The comment first, then its replies.
struct ImportedComment {
  std::string section_id;
  std::string block_id;
  std::string quote;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  bool resolved = false;
  std::vector<ImportedCommentMessage> messages;
  bool operator==(const ImportedComment&) const = default;
};
SORVEL_JSON_RECORD(ImportedComment);
// The number of an imported comment key's field: sectionId 0, blockId 1, quote 2, start 3, end 4,
// resolved 5, messages 6; any other key (a thread's id or createdAt among them) is other key (7)
// and is skipped with its value.
std::size_t imported_comment_field_from_key(std::string_view key);

// The export that `editions_record` adds to the editions ledger; no text is checked here.
struct EditionRecordInput {
  std::string export_id;
  std::string at;
  std::string style_profile_id;
  std::string style_profile_name;
  std::string target;
  std::string engine_version;
  bool operator==(const EditionRecordInput&) const = default;
};
SORVEL_JSON_RECORD(EditionRecordInput);
// The `entry` of `editions_record` from a parsed object by its keys, and from its positional form
// (an array of all six).
Result<EditionRecordInput> read_edition_record_input_from_value(const json::Value& object);
Result<EditionRecordInput> visit_edition_record_input(const json::Value& array);

namespace markdown_import {
// What the author decided for one note of a Markdown folder imported into a World ("struct
// Choice"). The words of `action` and `kind` are the import's to judge, not the reader's. Unknown
// keys refused; an array may stop after `action`.
struct Choice {
  std::string path;
  std::string action;
  std::optional<std::string> target_id;
  std::optional<std::string> kind;
  bool operator==(const Choice&) const = default;
};
SORVEL_JSON_RECORD(Choice);

// The field of a key of `Choice`, matched byte for byte; any other key is the unknown-field
// refusal. Every reader of a choice finds its keys through it.
Result<std::size_t> choice_field_from_key(std::string_view key);
// One choice from a parsed object, and from its positional form (an array).
Result<Choice> read_choice_from_value(const json::Value& object);
Result<Choice> visit_choice(const json::Value& array);
// The `choices` of a Markdown import, element by element in array order: an object by
// `read_choice_from_value`, an array by `visit_choice`; the first element that fails ends it.
Result<std::vector<Choice>> read_choices_from_values(const json::Array& elements);
}  // namespace markdown_import

// The curated font list and the web-font catalogue.
struct CuratedFace {
  std::string token;
  std::string file;
  bool operator==(const CuratedFace&) const = default;
};
SORVEL_JSON_RECORD(CuratedFace);

struct CuratedFamily {
  std::string id;
  std::string family;
  std::string category;
  std::vector<CuratedFace> faces;
  bool operator==(const CuratedFamily&) const = default;
};
SORVEL_JSON_RECORD(CuratedFamily);

// The readers of the curated list: every key required, others skipped, a repeated key refused;
// the positional forms are [id, family, category, faces] and [token, file]. A family's faces
// are read by `read_curated_face`.
Result<CuratedFace> read_curated_face(json::TextPosition& at);
Result<CuratedFamily> read_curated_family(json::TextPosition& at);
// The whole list, each family by `read_curated_family`.
Result<std::vector<CuratedFamily>> read_curated_families(std::string_view text);

struct GoogleFontEntry {
  std::string family;
  std::string category;
  std::vector<std::string> variants;
  bool operator==(const GoogleFontEntry&) const = default;
};
SORVEL_JSON_RECORD(GoogleFontEntry);
// The same rules, positional form [family, category, variants]; the writer's keys in that order.
Result<GoogleFontEntry> read_google_font_entry(json::TextPosition& at);
// The whole catalogue, each entry by `read_google_font_entry`.
Result<std::vector<GoogleFontEntry>> read_google_font_entries(std::string_view text);
SORVEL_JSON_WRITERS(GoogleFontEntry, write_google_font_entry, write_google_font_entry,
                    write_google_font_entry);

}  // namespace sorvel::model
