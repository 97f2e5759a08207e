// The journal of a multi-file transaction ("journal.json") and the owners its paths hang from.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/result.hpp"
#include "src/domain/world/operations/path_orderings.hpp"
#include "src/persistence/transactions/owner_paths.hpp"

namespace sorvel::persistence {

// One file of the transaction. Hashes are content hashes; none means "no file".
struct Entry {
  std::string owner;
  std::string path;
  std::optional<std::string> before;
  std::optional<std::string> after;
  std::optional<std::string> temp;  // the write slot beside the destination (owner-relative)
};

// One folder of the transaction; its record is the one the depth orders sort.
using DirectoryChange = domain::DirectoryChange;

struct Journal {
  std::uint32_t version = 3;
  std::vector<Entry> entries;
  std::vector<DirectoryChange> directories;
};

SORVEL_JSON_RECORD(Entry);
SORVEL_JSON_RECORD(Journal);

inline constexpr std::uint32_t kJournalVersion = 3;

// Compact JSON, keys in declaration order, absent hashes and slots as null.
std::string write_journal(const Journal& journal);

// Strict reading: unknown or repeated keys are refused; a missing "directories" is empty;
// a missing "before", "after" or "temp" is null; arrays in key order stand for objects.
Result<Journal> read_journal(std::string_view text);

}  // namespace sorvel::persistence
