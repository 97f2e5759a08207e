/*
 * Looks in an owner folder for the marker of an unfinished branch acceptance and hands back its
 * record, or compares two such records member by member. The tables tie the struct members to
 * their JSON keys and refuse keys they do not list. A marker goes through a file kind test, the
 * JSON tables and the version and id test in turn, and the first failure ends the reading.
 */
#include "src/persistence/branches/lifecycle/branch_recovery_marker.hpp"

#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/uuid.hpp"

namespace sorvel::persistence {

namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(Owners, "Owners", j::refuse_unknown_keys(),
                         j::field<&Owners::book_root>("bookRoot", j::required, {}, &j::path_ops),
                         j::field<&Owners::world_file>("worldFile", j::required, {}, &j::path_ops),
                         j::field<&Owners::book_file>("bookFile"), j::field<&Owners::book_id>("bookId"),
                         j::field<&Owners::world_id>("worldId"),
                         j::field<&Owners::series_id>("seriesId", j::null_when_absent));
SORVEL_JSON_NAMED_WRITERS(Owners, recovery_owners_serializer, recovery_owners_serializer_pretty,
                          recovery_owners_value)

SORVEL_JSON_RECORD_TABLE(Record, "Record", j::refuse_unknown_keys(),
                         j::field<&Record::version>("version"),
                         j::field<&Record::id>("id"),
                         j::field<&Record::owners>("owners"));

bool same_recovery_owners(const Owners& a, const Owners& b) {
  return a.book_root == b.book_root && a.world_file == b.world_file && a.book_file == b.book_file &&
         a.book_id == b.book_id && a.world_id == b.world_id && a.series_id == b.series_id;
}

bool same_recovery_record(const Record& a, const Record& b) {
  return a.version == b.version && a.id == b.id && same_recovery_owners(a.owners, b.owners);
}

Result<fs::path> branch_recovery_journal_dir(const Record& record) {
  // The id becomes part of a folder name, so it is tested before the join: an id holding a slash
  // never reaches the path.
  if (record.version != 1 || !is_uuid(record.id)) return make_error("Invalid branch recovery record");
  return fs::path(record.owners.book_root) / (".branch-accept-" + record.id);
}

Result<std::optional<Record>> read_branch_recovery(const fs::path& folder) {
  const fs::path marker = folder / ".branch-recovery.json";
  auto info = link_metadata(marker);
  if (!info) return std::move(info).take_error();
  // A failed lookup was answered above; a lookup that worked but found nothing means no acceptance
  // is pending here.
  if (!info->has_value()) return std::optional<Record>();
  if (!S_ISREG((*info)->st_mode)) return make_error("Branch recovery marker is not a regular file");
  auto content = read_file(marker, FileKind::Record);
  if (!content) return std::move(content).take_error();
  auto record = j::read_text<Record>(*content);
  if (!record) return make_error("Cannot read pending branch recovery: " + record.error());
  // Called for its tests alone, the path is dropped: a record returned from here has version 1 and
  // a UUID, so its journal folder can be named.
  if (auto journal = branch_recovery_journal_dir(*record); !journal) return std::move(journal).take_error();
  return std::optional<Record>(std::move(*record));
}

}  // namespace sorvel::persistence
