// What the shelf asks of each book: whether it was exported since its last edit, and how long
// it is. Both only read, take no lock and pass no gate; callers bound them with a deadline.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "json/result.hpp"

namespace sorvel::persistence {

// An RFC 3339 date and time ("T", "t" or a space between; any offset) as an instant.
std::optional<std::chrono::sys_time<std::chrono::nanoseconds>> parse_rfc3339(std::string_view text);

// The status as compact JSON {state, lastEdit, lastExport, detail, bookModifiedMs}; a project
// that cannot be resolved is "unreadable" with the reason as detail.
std::string read_shelf_status(const std::filesystem::path& project);

// The status of a read that never ran: "unreadable" with the reason.
std::string unreadable_shelf_status(std::string_view detail);

// {words, chapters, updatedAt, modifiedMs} as compact JSON, or why the book cannot be counted.
Result<std::string> read_book_counts(const std::filesystem::path& project);

}  // namespace sorvel::persistence
