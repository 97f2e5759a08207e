// The refresh of a book's portable folder: every section of every draft becomes one Markdown
// or RTF file in a folder per draft, with the pictures it uses copied into "Assets". A file
// changed outside since the program last wrote it is never overwritten or deleted: it is
// reported as a conflict for the author to review and take in.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/book/book.hpp"
#include "model/style/feature_records.hpp"
#include "src/commands/portable/portable_store.hpp"

namespace sorvel::commands::portable {

struct PortableConflict {
  std::string key;
  std::string path;
  std::string draft_id;
  std::string section_id;
  bool operator==(const PortableConflict&) const = default;
};
SORVEL_JSON_RECORD(PortableConflict);

struct PortableStatus {
  std::optional<std::string> folder;
  std::optional<PortableFormat> format;
  std::vector<PortableConflict> conflicts;
  std::optional<std::string> message;
  bool operator==(const PortableStatus&) const = default;
};
SORVEL_JSON_RECORD(PortableStatus);

PortableStatus disconnected_status();
PortableStatus failure_status(std::string message);

// One section that gets a file, with the title its file name shows.
struct PortableChapter {
  std::string title;
  const model::Section* section;
  std::string id;
};
// The book's sections (volumes opened up), then each box-set book's.
std::vector<PortableChapter> collect_portable_chapters(const model::Book& book);

// The drafts list, or the one-draft list of a book without one (under the storage lock).
model::DraftsState current_drafts_index(const fs::path& project);
// A saved (not open) draft's book.
Result<model::Book> read_saved_draft_book(const fs::path& project, const std::string& draft_id);

// The caller holds the portable lock and read `settings` from `settings_path`; the refresh
// updates them and writes them back itself.
Result<PortableStatus> refresh_portable_folder(const fs::path& settings_path, const fs::path& project,
                                               PortableSettings settings);

}  // namespace sorvel::commands::portable
