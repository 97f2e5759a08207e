/*
 * Loads, edits and saves the list of style sheet entries, matching terms by a trimmed, lower-cased
 * key that is computed when needed and not stored. Setting, merging and removing take the storage
 * lock first and the project's mutex second, then load, edit and write the whole sheet. Keep that
 * order in new commands: two threads taking the locks in opposite orders could deadlock.
 */
#include "src/persistence/editorial/style_sheet_store.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>
#include <memory>

#include "model/story/utf.hpp"
#include "src/persistence/editorial/side_file_io.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;
using model::StyleSheetEntry;

std::string lower_case(std::string_view text) {
  icu::UnicodeString unicode =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  unicode.toLower(icu::Locale::getRoot());
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

ProjectResult<fs::path> style_sheet_path(const fs::path& project) {
  auto info = followed_metadata(project);
  if (!info || !info->has_value())
    return ProjectError::not_found("Project folder does not exist: " + project.string());
  return project / kStyleSheetFile;
}

// Sorts by lower-cased term, then by the exact term, computing each key once. Comparison is by
// UTF-8 bytes: zebra, apple, Apple becomes Apple, apple, zebra, and a term starting with a
// precomposed é comes after z.
void sort_entries(std::vector<StyleSheetEntry>& entries) {
  std::vector<std::pair<std::string, StyleSheetEntry>> keyed;
  keyed.reserve(entries.size());
  // std::move is only a cast here; the entry is moved when the pair is built, after its key has
  // been computed.
  for (auto& entry : entries) keyed.emplace_back(lower_case(entry.term), std::move(entry));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return a.second.term < b.second.term;
  });
  entries.clear();
  for (auto& [key, entry] : keyed) entries.push_back(std::move(entry));
}

// The entries are moved out only once the write has succeeded, so the answer is what was saved.
ProjectResult<std::vector<StyleSheetEntry>> write_and_answer(const fs::path& project,
                                                             model::StyleSheetFile& file) {
  auto path = style_sheet_path(project);
  if (!path) return path.error();
  if (auto written = write_style_sheet_file(*path, file); !written) return written.error();
  return std::move(file.entries);
}

}  // namespace

ProjectStatus write_style_sheet_file(const fs::path& path, const model::StyleSheetFile& file) {
  return write_side_file(path, file);
}

std::string style_sheet_key(const std::string& term) { return lower_case(model::utf::trim(term)); }

// The registry mutex guards only the map, not the project. Slots are never erased, so the returned
// reference stays valid. The canonical path lets different spellings of one folder share a mutex;
// if it cannot be resolved, the path as given is the key.
std::mutex& style_sheet_project_lock(const fs::path& project) {
  static std::mutex registry_mutex;
  static std::map<fs::path, std::unique_ptr<std::mutex>> registry;
  std::error_code ec;
  fs::path key = fs::canonical(project, ec);
  if (ec) key = project;
  std::lock_guard lock(registry_mutex);
  auto& slot = registry[key];
  if (!slot) slot = std::make_unique<std::mutex>();
  return *slot;
}

ProjectResult<model::StyleSheetFile> load_style_sheet(const fs::path& project) {
  auto path = style_sheet_path(project);
  if (!path) return path.error();
  auto read = read_side_file<model::StyleSheetFile>(*path);
  if (!read) return read.error();
  if (!read->has_value()) return model::StyleSheetFile{};
  // The commands that change the sheet all load it first, so this refusal also keeps them from
  // rewriting a file of another version.
  if ((*read)->version != 1) {
    return ProjectError::invalid_manifest("This style sheet uses file version " +
                                          std::to_string((*read)->version) +
                                          "; this build supports version 1. It was not changed.");
  }
  return std::move(**read);
}

// Answers the entries in the order the file holds them, without sorting.
ProjectResult<std::vector<StyleSheetEntry>> get_style_sheet(const fs::path& project) {
  StorageGuard guard = storage_lock();
  auto file = load_style_sheet(project);
  if (!file) return file.error();
  return std::move(file->entries);
}

ProjectResult<std::vector<StyleSheetEntry>> set_style_sheet_entry(const fs::path& project,
                                                                  const StyleSheetEntry& entry) {
  StorageGuard guard = storage_lock();
  if (model::utf::is_blank(entry.term))
    return ProjectError::invalid_manifest("Style sheet term cannot be empty");
  std::lock_guard project_lock(style_sheet_project_lock(project));
  auto file = load_style_sheet(project);
  if (!file) return file.error();
  const std::string key = style_sheet_key(entry.term);
  // Every stored entry with this key goes, whatever its source, so a direct set overrides even an
  // author's entry. Setting email replaces a stored Email, and the new spelling is kept as given.
  std::erase_if(file->entries,
                [&](const StyleSheetEntry& stored) { return style_sheet_key(stored.term) == key; });
  file->entries.push_back(entry);
  sort_entries(file->entries);
  return write_and_answer(project, *file);
}

ProjectResult<std::vector<StyleSheetEntry>> merge_style_sheet(const fs::path& project,
                                                              const std::vector<StyleSheetEntry>& additions) {
  StorageGuard guard = storage_lock();
  std::lock_guard project_lock(style_sheet_project_lock(project));
  auto file = load_style_sheet(project);
  if (!file) return file.error();
  for (const StyleSheetEntry& addition : additions) {
    // Blank terms are skipped here, where set_style_sheet_entry refuses them, so one of them does
    // not fail the whole merge.
    if (model::utf::is_blank(addition.term)) continue;
    const std::string key = style_sheet_key(addition.term);
    auto found = std::find_if(file->entries.begin(), file->entries.end(), [&](const StyleSheetEntry& stored) {
      return style_sheet_key(stored.term) == key;
    });
    // A stored author entry survives an ai addition; any other pairing overwrites the stored entry
    // whole. Additions join the list as they are handled, so an author's Colour followed by an ai
    // colour in the same batch leaves Colour.
    if (found == file->entries.end()) {
      file->entries.push_back(addition);
    } else if (!(found->source == model::StyleSheetSource::author &&
                 addition.source == model::StyleSheetSource::ai)) {
      *found = addition;
    }
  }
  sort_entries(file->entries);
  return write_and_answer(project, *file);
}

ProjectResult<std::vector<StyleSheetEntry>> remove_style_sheet_term(const fs::path& project,
                                                                    const std::string& term) {
  StorageGuard guard = storage_lock();
  std::lock_guard project_lock(style_sheet_project_lock(project));
  auto file = load_style_sheet(project);
  if (!file) return file.error();
  const std::string key = style_sheet_key(term);
  // A term that is not found is no error, and the sheet is still written. Removal keeps the order
  // of the rest, so no sort follows.
  std::erase_if(file->entries,
                [&](const StyleSheetEntry& stored) { return style_sheet_key(stored.term) == key; });
  return write_and_answer(project, *file);
}

}  // namespace sorvel::persistence
