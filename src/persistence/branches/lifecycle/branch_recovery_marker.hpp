// The branch acceptance marker `.branch-recovery.json`: while an acceptance of an experimental
// branch is unfinished, this record lies in each owner folder (the book and the World).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "json/named_writers.hpp"
#include "json/record.hpp"
#include "json/result.hpp"

namespace sorvel::persistence {

// The folders and identities an acceptance changes.
struct Owners {
  std::string book_root;   // canonical book folder
  std::string world_file;  // world.json inside its canonical World folder
  std::string book_file;
  std::string book_id;
  std::string world_id;
  std::optional<std::string> series_id;
};
SORVEL_JSON_RECORD(Owners);
// The owners' writer: the marker and the acceptance's review records write them through it.
SORVEL_JSON_WRITERS(Owners, recovery_owners_serializer, recovery_owners_serializer_pretty, recovery_owners_value);

// The branch recovery record: one identical copy in each owner folder while an acceptance is
// unfinished.
struct Record {
  std::uint32_t version = 1;
  std::string id;  // a UUID; the journal folder is ".branch-accept-" + id in the book folder
  Owners owners;
};
SORVEL_JSON_RECORD(Record);

// Equal records: the same version and id text and the same six owners fields.
bool same_recovery_owners(const Owners& a, const Owners& b);
bool same_recovery_record(const Record& a, const Record& b);

// The temporary name a branch record (a recovery copy, a discard record) is written under before
// a hard link publishes it: this prefix and a fresh UUID, directly in the folder it is for.
inline constexpr std::string_view kBranchMarkerPrefix = ".branch-marker-";

// The acceptance journal of a record: ".branch-accept-" and the id as stored, in the book
// folder; "Invalid branch recovery record" unless the version is 1 and the id a UUID.
Result<std::filesystem::path> branch_recovery_journal_dir(const Record& record);

// None when the folder has no marker, the record when it holds a valid one; otherwise the
// refusal or failure sentence. The marker is never repaired here.
Result<std::optional<Record>> read_branch_recovery(const std::filesystem::path& folder);

}  // namespace sorvel::persistence
