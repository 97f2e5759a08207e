/*
 * Finds the ledger files in a book's provenance folder and keeps copies of those that cannot be
 * joined to it. Listing goes from a folder's entries through a name filter and a sort to parsed
 * records, and a file that does not parse is still reported as an entry instead of being dropped.
 * The functions that set something aside build a name from an id and a digest, then hand the text
 * to keep_copy, which leaves an existing entry of that name untouched. Setting the same record
 * aside again therefore adds no second file.
 */
#include "src/persistence/provenance/ledger_set_aside.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "json/text.hpp"
#include "json/utf8/lenient_utf8.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_error.hpp"
#include "src/persistence/provenance/provenance_store.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;

bool candidate_name(const std::string& name) {
  return json::is_valid_utf8(name) && name.ends_with(".json") && !name.starts_with(".");
}

// The position moves on before an entry is tested, so skipped entries are used up and each call
// resumes after the last one. Nothing is returned once the listing is exhausted.
std::optional<std::string> next_name(LedgerListing& listing, bool files_only) {
  while (listing.next < listing.entries.size()) {
    const FolderEntry& entry = listing.entries[listing.next++];
    if (files_only && (entry.type == EntryType::Folder || entry.type == EntryType::Link)) continue;
    if (candidate_name(entry.name)) return entry.name;
  }
  return std::nullopt;
}

fs::path set_aside_folder(const fs::path& project) { return project / "provenance" / "set-aside"; }

// Looks at the entry itself without following a link, so a link whose target is gone still counts
// as taking the name.
bool entry_exists(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// The name stands for the content, so an entry already there counts as the kept copy and is not
// compared or rewritten. The folder is created on first use.
Result<void> keep_copy(const fs::path& project, const std::string& name, const std::string& content) {
  const fs::path path = set_aside_folder(project) / name;
  if (entry_exists(path)) return {};
  std::error_code error;
  fs::create_directories(set_aside_folder(project), error);
  if (error) return make_error("A copy of the writing record could not be kept: " + error.message());
  if (auto written = write_file_atomically(path, content); !written)
    return make_error("A copy of the writing record could not be kept: " +
                      format_project_error(ProjectError::io(written.error())));
  return {};
}

}  // namespace

std::optional<std::string> next_ledger_json_name(LedgerListing& listing) { return next_name(listing, false); }

std::optional<std::string> next_ledger_json_file_name(LedgerListing& listing) {
  return next_name(listing, true);
}

std::vector<std::string> sorted_ledger_names(const fs::path& folder, bool files_only) {
  auto entries = list_folder(folder);
  // A folder that cannot be listed gives an empty list, not an error.
  if (!entries) return {};
  LedgerListing listing{std::move(*entries)};
  std::vector<std::string> names;
  while (auto name = files_only ? next_ledger_json_file_name(listing) : next_ledger_json_name(listing))
    names.push_back(std::move(*name));
  std::sort(names.begin(), names.end());
  return names;
}

// Splits the segments folder in two: files with a valid id that read as a segment, and entries for
// everything else with a candidate name.
SegmentListing list_segments(const fs::path& project) {
  SegmentListing listing;
  const fs::path folder = project / "provenance" / "segments";
  for (const auto& name : sorted_ledger_names(folder, true)) {
    std::string stem = name;
    while (stem.ends_with(".json")) stem.resize(stem.size() - 5);
    // The id from the name is checked before the file is opened and is passed on to the reader.
    if (is_ledger_id(stem)) {
      auto read = read_segment_file(folder / name, stem);
      if (auto* segment = std::get_if<model::SegmentFile>(&read)) {
        listing.segments.push_back(std::move(*segment));
        continue;
      }
    }
    listing.entries.push_back(classify_set_aside_entry(name, std::nullopt, std::nullopt));
  }
  return listing;
}

std::vector<SetAsideEntry> list_set_aside_entries(const fs::path& project) {
  // Folders and links are included here, unlike in the segment listing, so they too get an entry.
  return read_set_aside_entries(project, sorted_ledger_names(set_aside_folder(project), false));
}

std::vector<SetAsideEntry> read_set_aside_entries(const fs::path& project, std::vector<std::string> names) {
  std::vector<SetAsideEntry> result;
  for (std::string& name : names) {
    // A file that cannot be read counts as empty, and so as unreadable.
    auto bytes = read_whole_file(set_aside_folder(project) / name, FileKind::Record, Links::Refuse);
    std::optional<model::SegmentFile> segment;
    std::optional<model::ProvenanceFile> ledger;
    if (bytes) {
      // The segment form is tried first and the ledger form only when that fails, so an entry
      // holds at most one of them.
      if (auto s = json::read_text<model::SegmentFile>(*bytes))
        segment = std::move(*s);
      else if (auto l = json::read_text<model::ProvenanceFile>(*bytes))
        ledger = std::move(*l);
    }
    // The name is moved away here, which is why the path is built from it earlier in the loop.
    result.push_back(classify_set_aside_entry(std::move(name), std::move(segment), std::move(ledger)));
  }
  return result;
}

bool ledger_events_equal(const model::LedgerEvent& a, const model::LedgerEvent& b) { return a == b; }

// Keeps up to 32 letters and digits of the id and up to 16 hex digits of the digest: "ab-12" with
// "0f:9c" gives "ab12-0f9c.json". Separators in the input are dropped, so the result stays a
// single file name.
std::string set_aside_name(std::string_view id, std::string_view digest) {
  std::string name;
  // ASCII only, whatever the locale of the window.
  const auto ascii_alnum = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  };
  const auto hex_digit = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  for (const char c : id)
    if (name.size() < 32 && ascii_alnum(c)) name += c;
  name += "-";
  std::size_t taken = 0;
  for (const char c : digest)
    if (taken < 16 && hex_digit(c)) {
      name += c;
      ++taken;
    }
  return name + ".json";
}

Result<void> set_aside_segment(const fs::path& project, const model::SegmentFile& segment) {
  // The chain's head serves as the digest, so two versions of a segment with different heads
  // normally get different names.
  return keep_copy(project, set_aside_name(segment.segment_id, segment.head), json::write_pretty(segment));
}

Result<void> set_aside_unreadable_file(const fs::path& project, const std::string& segment_id,
                                       const fs::path& damaged) {
  // The damaged file is replaced once its copy is kept, so the copy must hold all of it: read at
  // any size, and a file that cannot be read is not replaced at all.
  auto bytes = read_whole_file(damaged, FileKind::Record, Links::Refuse);
  if (!bytes) return make_error("A copy of the writing record could not be kept: " + bytes.error());
  // Invalid bytes are replaced first because the text becomes a JSON string. The digest in the
  // name is taken from this repaired text.
  const std::string text = json::replace_invalid_utf8(*bytes);
  std::string content = "{\n  \"unreadableFile\": ";
  json::append_quoted(content, text);
  content += "\n}";
  return keep_copy(project, set_aside_name(segment_id, content_hash_hex(text)), content);
}

// The certificate token is the other copy's credential with the certificate service: the copy
// kept here holds none, as the book's own file holds none.
Result<void> set_aside_earlier_record(const fs::path& project, const model::ProvenanceFile& file) {
  model::ProvenanceFile kept = file;
  if (kept.certificate) kept.certificate->token.clear();
  // The name comes from the head alone, so clearing the token does not change it.
  return keep_copy(project, set_aside_name("legacy", kept.head), json::write_pretty(kept));
}

}  // namespace sorvel::persistence
