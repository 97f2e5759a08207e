// The records an entry merge or deletion answers with: the plan made for the World and the
// manuscripts whose text references change. Field order is the written key order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/value.hpp"

namespace sorvel::model {

// One `[[ID|label]]` of a World text field. Only the identity's span, the identity and the label
// are written ("start" and "end" are the identity's offsets); where the whole reference lies is
// the scanner's own knowledge.
struct WikiReference {
  bool whole = false;       // the whole `[[ID|label]]` lies unchanged in the stored text
  std::uint64_t start = 0;  // offset of the first "[" (only when whole)
  std::uint64_t end = 0;    // just after the last "]" (only when whole)
  std::string entry_id;
  std::string label;
  std::uint64_t id_start = 0;
  std::uint64_t id_end = 0;
  bool bare = false;  // written `[[ID]]`, without a label (`label` is then empty)
  bool operator==(const WikiReference&) const = default;
};
SORVEL_JSON_RECORD(WikiReference);

// A place that named the changed entry and what it becomes; `label` and `span` only when known.
struct EntryRewrite {
  std::optional<std::string> label;
  std::string path;
  std::string from;
  std::string to;
  std::optional<WikiReference> span;
  bool operator==(const EntryRewrite&) const = default;
};
SORVEL_JSON_RECORD(EntryRewrite);

struct RetainedReference {
  std::string path;
  std::string reason;
  bool operator==(const RetainedReference&) const = default;
};
SORVEL_JSON_RECORD(RetainedReference);

struct MergeOption {
  std::string id;
  json::Value value;
  bool operator==(const MergeOption&) const = default;
};
SORVEL_JSON_RECORD(MergeOption);

struct MergeConflict {
  std::string path;
  std::string reason;
  std::vector<MergeOption> options;
  bool operator==(const MergeConflict&) const = default;
};
SORVEL_JSON_RECORD(MergeConflict);

// The plan both entry change planners answer; `retained` is left out when empty.
struct EntryChangePlan {
  std::vector<RetainedReference> retained;
  json::Value source_entry;
  json::Value target_entry;  // null for a deletion
  std::vector<MergeConflict> conflicts;
  std::vector<std::string> unresolved;
  std::vector<std::string> blockers;
  std::vector<EntryRewrite> rewrites;
  json::Value proposed;
  bool operator==(const EntryChangePlan&) const = default;
};
SORVEL_JSON_RECORD(EntryChangePlan);

// A text run of a manuscript that links to the changed entry, with the JSON Pointer of its
// `worldRef` mark inside the manuscript file.
struct ManuscriptEntryReference {
  std::string path;  // ".../runs/{r}/worldRef"
  std::string entry_id;
  std::string section_id;
  std::string node_id;
  std::string text;
  bool operator==(const ManuscriptEntryReference&) const = default;
};
SORVEL_JSON_RECORD(ManuscriptEntryReference);

// A manuscript touched by an entry merge or deletion; `references` is always written.
struct EntryChangeManuscript {
  std::string owner;
  std::string project_path;
  std::string path;
  std::string book_id;
  std::string title;
  std::string draft_id;
  std::string draft_name;
  bool active = false;
  std::vector<ManuscriptEntryReference> references;
  bool operator==(const EntryChangeManuscript&) const = default;
};
SORVEL_JSON_RECORD(EntryChangeManuscript);

}  // namespace sorvel::model
