// The report of the World identity repair review: every place of a World's JSON that refers to
// an entry, counted with the entries it may mean. The scan decides which members are entry
// references and calls these operations once per reference it meets.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.hpp"

namespace sorvel::domain {

struct EntryReferenceTarget {
  std::string path;  // "/entities/{i}"
  std::string name;  // the first 240 characters of a string name, else empty
};

struct EntryReferenceRow {
  std::string path;
  std::string entry_id;
  std::uint64_t target_count = 0;
  std::vector<EntryReferenceTarget> targets;  // at most 20
};

struct EntryReferenceReport {
  std::uint64_t total = 0;
  std::uint64_t missing = 0;
  std::uint64_t ambiguous = 0;
  std::vector<EntryReferenceRow> rows;
  std::uint64_t unclassified_fields = 0;
};

struct EntryReferenceScan {
  EntryReferenceReport report;
  std::size_t row_limit = 2000;
  std::map<std::string, std::vector<EntryReferenceTarget>, std::less<>> targets;  // by entry id
  std::function<void(std::string_view path, std::string_view id)> visitor;
};

// The target index of a World given as a JSON value: the string ids of its `entities` array.
EntryReferenceScan start_entry_reference_scan(const json::Value& world, std::size_t row_limit);

void record_entry_reference(EntryReferenceScan& scan, std::string_view path, const std::string* id,
                            bool optional);
void record_entry_reference_at(EntryReferenceScan& scan, std::string_view path, const std::string& id);
void record_entry_reference_member(EntryReferenceScan& scan, const json::Value& object,
                                   std::string_view parent, std::string_view member, bool optional);

// RFC 6901: the parent path, "/", and the token with "~" as "~0" and then "/" as "~1".
std::string json_pointer_child(std::string_view parent, std::string_view token);
// A key as a JSON Pointer token: "~" becomes "~0", then "/" becomes "~1".
std::string json_pointer_token(std::string_view key);

// The report as JSON, members in their documented order.
std::string entry_reference_report_json(const EntryReferenceReport& report);

}  // namespace sorvel::domain
