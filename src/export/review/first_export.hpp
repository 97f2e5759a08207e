// The record of a book's first export ("first-export.json" in the project folder): stored once,
// never replaced, only marked dismissed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/feature/exchange.hpp"

namespace sorvel::exporting {

using model::FirstExport;

// The rules a stored or given record must keep; "Invalid first export record." otherwise.
Result<void> check_first_export_record(const FirstExport& record);

// The text of "first-export.json" read as one record (the object or the positional form of seven
// values), with nothing but white space after it; the JSON reader's message otherwise.
Result<FirstExport> read_first_export(std::string_view text);

// Whether the text is an RFC 3339 date and time ("T", "t" or a blank between the two).
bool is_rfc3339_date_time(std::string_view text);

// The stored record, or none; the parser's text or "Invalid first export record." otherwise.
Result<std::optional<FirstExport>> load_first_export(const std::filesystem::path& project);
// Stores the given record unless a record is stored; answers the stored record. The given value is
// read as a record only when none is stored.
Result<FirstExport> record_first_export(const std::filesystem::path& project, const json::Value& record);
// Marks a stored record dismissed; nothing without one.
Result<void> dismiss_first_export(const std::filesystem::path& project);

}  // namespace sorvel::exporting
