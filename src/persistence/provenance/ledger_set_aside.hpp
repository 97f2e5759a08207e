// What a book's ledger folders hold, listed for reports, and the copies of damaged or
// conflicting records kept in "provenance/set-aside", which only ever grows.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "model/ledger/ledger.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/provenance/ledger_chain.hpp"

namespace sorvel::persistence {

struct SegmentListing {
  std::vector<model::SegmentFile> segments;  // in ascending byte order of their file names
  std::vector<SetAsideEntry> entries;        // the other candidate files, as unreadable
};

// A ledger folder's listing, read one qualifying name at a time in the listing's own order.
struct LedgerListing {
  std::vector<FolderEntry> entries;
  std::size_t next = 0;
};

// The next name that is valid Unicode, ends with ".json" and does not begin with "."; entries of
// every type count. None once the listing is used up.
std::optional<std::string> next_ledger_json_name(LedgerListing& listing);
// The same, passing over folders and symbolic links.
std::optional<std::string> next_ledger_json_file_name(LedgerListing& listing);

// Every name one of the two filters returns (`files_only`: the second), in ascending byte order;
// none when the folder cannot be listed.
std::vector<std::string> sorted_ledger_names(const std::filesystem::path& folder, bool files_only);

// Never fails: a folder that cannot be listed gives nothing.
SegmentListing list_segments(const std::filesystem::path& project);
std::vector<SetAsideEntry> list_set_aside_entries(const std::filesystem::path& project);
// One entry per name of "provenance/set-aside", in the order given: a segment, else a ledger,
// each with its chain check; a file that cannot be read or parsed is unreadable.
std::vector<SetAsideEntry> read_set_aside_entries(const std::filesystem::path& project,
                                                  std::vector<std::string> names);

// Two events are the same when all eleven fields are; a merge joins chains of which one is a
// prefix of the other by this.
bool ledger_events_equal(const model::LedgerEvent& a, const model::LedgerEvent& b);

// The name of a kept copy: up to 32 ASCII letters or digits of the id, "-", up to 16 hexadecimal
// digits of the digest, ".json".
std::string set_aside_name(std::string_view id, std::string_view digest);

// Each keeps one copy; a name already taken is left as it is and counts as kept.
Result<void> set_aside_segment(const std::filesystem::path& project, const model::SegmentFile& segment);
Result<void> set_aside_unreadable_file(const std::filesystem::path& project, const std::string& segment_id,
                                       const std::filesystem::path& damaged);
Result<void> set_aside_earlier_record(const std::filesystem::path& project,
                                      const model::ProvenanceFile& file);

}  // namespace sorvel::persistence
