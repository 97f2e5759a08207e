/*
 * Loads, stores and dismisses a project's single first-export record. Each operation on a project
 * takes the storage lock, resolves the record's path and reads what is stored before it decides
 * anything, so a write always rests on a read made under the same lock. The same rules check a
 * record read from disk and one handed in, and failures travel back as results.
 */
#include "src/export/review/first_export.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "json/record.hpp"
#include "json/text.hpp"
#include "src/persistence/editions/edition_ledger.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/reads/json_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_error.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::exporting {
namespace j = sorvel::json;
namespace fs = std::filesystem;

namespace {

constexpr const char* kInvalid = "Invalid first export record.";

// The record lives only in a real project: the manifest and the files it names must resolve.
Result<fs::path> record_path(const fs::path& project) {
  // Every caller takes the storage guard before it gets here.
  if (auto files = persistence::resolve_project_files_locked(project); !files)
    return make_error(persistence::format_project_error(files.error()));
  const fs::path path = project / "first-export.json";
  if (auto r = persistence::ensure_output_outside_pending_recovery(path); !r)
    return std::move(r).take_error();
  return path;
}

// A link is read through (the rename of a write replaces the link, never its target); a folder
// fails as the system words it.
Result<std::optional<FirstExport>> read_record_file(const fs::path& path) {
  auto text = persistence::read_whole_file_if_present(path, persistence::FileKind::Record,
                                                      persistence::Links::Follow);
  if (!text) {
    if (auto info = persistence::followed_metadata(path); info && *info && S_ISDIR((**info).st_mode))
      return make_error(persistence::os_error_text(EISDIR));
    return std::move(text).take_error();
  }
  // A missing file is a success without a value, which callers must tell apart from a failed read.
  if (!*text) return std::optional<FirstExport>{};
  auto record = read_first_export(**text);
  if (!record) return std::move(record).take_error();
  // A stored file that parses but breaks the rules is an error too, not a missing record.
  if (auto checked = check_first_export_record(*record); !checked) return std::move(checked).take_error();
  return std::optional<FirstExport>(std::move(*record));
}

Result<void> store(const fs::path& path, const FirstExport& record) {
  if (auto w = persistence::write_json_atomically(path, record); !w)
    return make_error("IO error: " + w.error());
  return {};
}

}  // namespace

// The shared reader of stored times: a date that does not exist (31 February) is not one.
bool is_rfc3339_date_time(std::string_view t) { return persistence::parse_rfc3339(t).has_value(); }

Result<void> check_first_export_record(const FirstExport& r) {
  // The limits count bytes, not characters: a title of 4096 bytes passes and one of 4097 fails. An
  // empty title or format is accepted, an empty book id is not.
  if (r.book_id.empty() || r.title.size() > 4096 || r.format.size() > 128 || !is_rfc3339_date_time(r.at))
    return make_error(kInvalid);
  // An unknown page count is left out; a count of zero is refused.
  if (r.page_count && *r.page_count == 0) return make_error(kInvalid);
  if (r.cover_filename) {
    const std::string& name = *r.cover_filename;
    // The cover must be a bare file name: "cover.png" passes, "art/cover.png" does not. Both
    // slashes are refused on every system, so a record means the same wherever the project is
    // opened.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos)
      return make_error(kInvalid);
  }
  return {};
}

Result<FirstExport> read_first_export(std::string_view text) { return j::read_record<FirstExport>(text); }

Result<std::optional<FirstExport>> load_first_export(const fs::path& project) {
  persistence::StorageGuard guard = persistence::storage_lock();
  auto path = record_path(project);
  if (!path) return std::move(path).take_error();
  return read_record_file(*path);
}

Result<FirstExport> record_first_export(const fs::path& project, const j::Value& given) {
  persistence::StorageGuard guard = persistence::storage_lock();
  auto path = record_path(project);
  if (!path) return std::move(path).take_error();
  auto stored = read_record_file(*path);
  // Stopping here keeps an unreadable or invalid record on disk from being overwritten by the new
  // one.
  if (!stored) return std::move(stored).take_error();
  // The first export stays the first: the given record is not even read then.
  if (*stored) return **stored;
  auto record = j::read_value<FirstExport>(given);
  // A value that cannot be read and one that breaks the rules get the same message; the reader's
  // own text is dropped.
  if (!record || !check_first_export_record(*record)) return make_error(kInvalid);
  // A book released before never shows the first-export notice.
  FirstExport kept = std::move(*record);
  // The flag is only ever switched on: a record given as dismissed stays so even with an empty
  // edition history.
  if (!persistence::load_editions_ledger(project).history.empty()) kept.dismissed = true;
  if (auto w = store(*path, kept); !w) return std::move(w).take_error();
  return kept;
}

Result<void> dismiss_first_export(const fs::path& project) {
  persistence::StorageGuard guard = persistence::storage_lock();
  auto path = record_path(project);
  if (!path) return std::move(path).take_error();
  auto stored = read_record_file(*path);
  if (!stored) return std::move(stored).take_error();
  // Without a record there is nothing to dismiss; the call succeeds and creates no file.
  if (!*stored) return {};
  FirstExport record = **stored;
  record.dismissed = true;
  // The whole record is written again with only the flag changed, so a second dismissal leaves the
  // same content.
  return store(*path, record);
}

}  // namespace sorvel::exporting
