// What the shelf asks of each book: whether it was exported since its last edit, and how long
// it is. Both only read, take no lock and pass no gate; callers bound them with a deadline.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "json/record.hpp"
#include "json/result.hpp"
#include "src/persistence/files/timestamp.hpp"

namespace sorvel::persistence {

// What the shelf shows of one book: "current", "stale", "draft" or "unreadable", with what the
// state was decided from.
struct ShelfStatus {
  std::string state;
  std::optional<std::string> last_edit;    // the manifest's updatedAt as stored
  std::optional<std::string> last_export;  // the newest file time in the exports folder
  std::optional<std::string> detail;       // why the project cannot be read
  std::optional<std::uint64_t> book_modified_ms;
};
SORVEL_JSON_RECORD(ShelfStatus);

// Appends {state, lastEdit, lastExport, detail, bookModifiedMs} as compact JSON, absent members
// left out.
void write_shelf_status(const ShelfStatus& status, std::string& out);

// Looks at the manifest, the exports folder and the book file; never fails (an unresolvable
// project is "unreadable" with the reason as detail).
ShelfStatus probe_shelf_status(const std::filesystem::path& project);

// The probe written as compact JSON.
std::string read_shelf_status(const std::filesystem::path& project);

// The status of a read that never ran: "unreadable" with the reason.
std::string unreadable_shelf_status(std::string_view detail);

// How long a book is and when it last changed, as the shelf shows it.
struct ShelfBookCounts {
  std::uint64_t words = 0;
  std::uint64_t chapters = 0;
  std::string updated_at;                    // the manifest's, as stored
  std::optional<std::uint64_t> modified_ms;  // the book file's; none before 1970 or unreadable
};
SORVEL_JSON_RECORD(ShelfBookCounts);

// The counts, or why the book cannot be counted.
Result<ShelfBookCounts> read_book_counts(const std::filesystem::path& project);

}  // namespace sorvel::persistence
