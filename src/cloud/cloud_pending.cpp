/*
 * Finds the folder of an upload operation and stores or reads the record that lets the upload be
 * repeated. cloud_operation_dir builds on cloud_pending_dir, and the path handed to the write and
 * read functions is chosen by the caller. Failures become cloud errors with a readable text.
 * cloud_operation_lock is separate from the storage lock that reading takes, and the functions
 * here do not take it themselves.
 */
#include "src/cloud/cloud_pending.hpp"

#include "json/text.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/reads/json_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_error.hpp"

namespace sorvel::cloud_sync {
namespace j = sorvel::json;
namespace fs = std::filesystem;
namespace p = sorvel::persistence;

namespace {
// Makes reading refuse a record with a field the table does not name, so an unfamiliar record is
// not half understood.
constexpr j::RecordOptions strict() {
  j::RecordOptions o;
  o.refuse_unknown = true;
  return o;
}
}  // namespace

SORVEL_JSON_RECORD_TABLE(
    Pending, "Pending", strict(), j::field<&Pending::version>("version"),
    j::field<&Pending::backend>("backend"), j::field<&Pending::project_path>("project_path"),
    j::field<&Pending::cloud_id>("cloud_id"), j::field<&Pending::base_revision>("base_revision"),
    j::field<&Pending::project_id>("project_id"), j::field<&Pending::title>("title"),
    j::field<&Pending::sha256>("sha256"), j::field<&Pending::size>("size"),
    j::field<&Pending::receipt>("receipt", j::optional, j::null_when_absent),
    // The last value may be left out of the positional form too.
    j::field<&Pending::local_fingerprint>("local_fingerprint", j::optional_defaulted, j::null_when_absent));

CloudOutcome<fs::path> cloud_pending_dir(const fs::path& data_folder, std::string_view account_id) {
  // The limit counts bytes, not characters. Hashing gives a name of fixed length, and characters
  // such as a slash in the identifier cannot change the path.
  if (account_id.empty() || account_id.size() > 200) return cloud_error_from_text(std::string(kSignInToSync));
  return data_folder / "cloud-pending" / p::content_hash_hex(account_id);
}

CloudOutcome<fs::path> cloud_operation_dir(const fs::path& data_folder, std::string_view account_id,
                                           std::string_view operation_id) {
  // Different spellings of one UUID lead to the same folder, and text that is not a UUID is
  // refused before it can become part of a path.
  auto canonical = p::canonical_uuid(operation_id);
  if (!canonical) return cloud_error_from_text(std::string(kInvalidCloudIdentifier));
  auto account = cloud_pending_dir(data_folder, account_id);
  if (!account) return account.error();
  return *account / *canonical;
}

CloudOutcome<CloudOk> preserve_cloud_retry_state(const fs::path& record_file, const Pending& record) {
  // A bare file name such as "record.json" has no parent path and is refused before anything is
  // written.
  if (!record_file.has_parent_path()) return cloud_error_from_text("Cloud retry directory is missing.");
  auto written = p::write_json_atomically(record_file, record);
  if (!written)
    return cloud_error_from_text("Could not preserve cloud retry state: " +
                                 p::format_project_error(p::ProjectError::io(written.error())));
  return CloudOk{};
}

CloudOutcome<Pending> read_cloud_archive_manifest(const fs::path& record_file) {
  // Held until the function returns, so it covers the parsing as well as the read.
  auto guard = p::storage_lock();
  auto text = p::read_file(record_file, p::FileKind::Record, p::Links::Follow);
  if (!text) return cloud_error_from_text(p::format_project_error(p::ProjectError::io(text.error())));
  auto record = j::read_record<Pending>(*text);
  if (!record) return cloud_error_from_text(p::format_project_error(p::ProjectError::json(record.error())));
  return std::move(*record);
}

// The mutex is recursive, so a thread that holds it may call a function that locks it again. It is
// released when the returned lock is destroyed, so the caller must keep that value for the whole
// operation.
std::unique_lock<std::recursive_mutex> cloud_operation_lock() {
  static std::recursive_mutex lock;
  return std::unique_lock<std::recursive_mutex>(lock);
}

}  // namespace sorvel::cloud_sync
