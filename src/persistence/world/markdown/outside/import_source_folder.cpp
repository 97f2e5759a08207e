/*
 * Walks a chosen folder depth first and returns its folders, hidden entries and file bytes in one
 * listing, or the first error met. read_import_source_folder starts one FolderReader at the root
 * with an empty relative path, and the reader calls itself for each subfolder, so its entry and
 * byte counts run on through the whole tree. A profile supplies the label for messages, the prefix
 * for folder paths and the extensions that mark a note. One refused entry fails the whole reading,
 * and no partial listing comes back.
 */
#include "src/persistence/world/markdown/outside/import_source_folder.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "json/text.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/regular_files.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;

constexpr int kDepthLimit = 32;
constexpr std::size_t kEntryLimit = 1'000;
// A note may hold 2 MiB and any other file 64 MiB; the budget of 128 MiB covers all files of one
// reading together.
constexpr std::uint64_t kNoteLimit = 2'097'152;
constexpr std::uint64_t kOtherLimit = 67'108'864;
constexpr std::uint64_t kBudget = 134'217'728;

// Folds only A to Z, so "MD" equals "md", while bytes outside ASCII must match exactly.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// A control character below U+0020 or in U+007F..U+009F (the latter is C2 80..C2 9F in UTF-8).
bool has_unsupported_character(std::string_view name) {
  // A colon and a backslash are refused too. The two-byte test relies on the name being valid
  // UTF-8: U+0085 is C2 85 and is refused, U+00A0 is C2 A0 and passes.
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F || c == ':' || c == '\\') return true;
    if (c == 0xC2 && i + 1 < name.size()) {
      const auto next = static_cast<unsigned char>(name[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

class FolderReader {
 public:
  FolderReader(const fs::path& root, const ImportSourceProfile& profile) : root_(root), profile_(profile) {}

  Result<void> read(const std::string& relative, int depth, ImportSourceListing& out) {
    // The chosen folder has depth 0, so a folder at depth 32 is still read and one at depth 33
    // fails.
    if (depth > kDepthLimit) return fail(" exceeds 32 folder levels.");
    // The chosen folder is listed as the author named it, through a link too; a folder that is
    // missing or is no folder answers the system's words. Links below it are refused by entry.
    if (relative.empty()) {
      struct stat info {};
      if (::stat(root_.c_str(), &info) != 0) return make_error(os_error_text(errno));
      if (!S_ISDIR(info.st_mode)) return make_error(os_error_text(ENOTDIR));
    }
    // One entry past the limit is enough to fail the reading.
    auto listed = relative.empty() ? list_folder_first_through_links(root_, kEntryLimit + 1)
                                   : list_folder_first(root_ / relative, kEntryLimit + 1);
    if (!listed) return std::move(listed).take_error();
    std::vector<FolderEntry> entries = std::move(*listed);
    // Sorting by name keeps the order of the listing from depending on the order in which the
    // system returns entries.
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    for (const auto& entry : entries) {
      // Hidden entries and folders count as well, over the whole tree: the 1,000th entry passes
      // and the 1,001st fails.
      if (++entries_met_ > kEntryLimit) return fail(" exceeds 1,000 file and folder entries.");
      if (!json::is_valid_utf8(entry.name))
        return make_error(unicode_filename_message(profile_.label, entry.name));
      if (has_unsupported_character(entry.name)) return fail(" contains an unsupported filename.");
      const std::string path = relative.empty() ? entry.name : relative + "/" + entry.name;
      // Tested before the metadata is read, so a hidden link or folder is recorded but never
      // entered. The name checks above still apply to it.
      if (entry.name.starts_with(".")) {
        out.excluded.push_back(path);
        continue;
      }
      auto metadata = link_metadata(root_ / path);
      if (!metadata) return std::move(metadata).take_error();
      // Listed but gone by now: the system's own words for a missing entry.
      if (!metadata->has_value()) return make_error(os_error_text(ENOENT));
      const mode_t mode = (*metadata)->st_mode;
      if (S_ISLNK(mode)) return fail(" cannot contain symbolic links outside excluded hidden folders.");
      if (S_ISDIR(mode)) {
        // A folder is added before its subfolders, and with the profile's prefix; the keys of
        // `files` stay relative to the chosen folder.
        out.folders.push_back(profile_.folder_prefix + "/" + path);
        if (auto r = read(path, depth + 1, out); !r) return r;
        continue;
      }
      if (!S_ISREG(mode)) return fail(" can contain only regular files and folders.");
      // The search covers the whole relative path: "v1.2/readme" gives "2/readme", which matches
      // no note extension and so gets the larger limit.
      const std::size_t dot = path.rfind('.');
      const std::string_view extension =
          dot == std::string::npos ? std::string_view(path) : std::string_view(path).substr(dot + 1);
      bool note = false;
      for (const auto& known : profile_.note_extensions)
        note = note || equals_ignoring_case(extension, known);
      std::uint64_t limit = note ? kNoteLimit : kOtherLimit;
      // What is left of the budget can lower the limit: after 133,000,000 bytes a note may have
      // only 1,217,728. The comparison comes first because an unsigned subtraction below zero
      // would wrap to a huge limit.
      limit = std::min(limit, bytes_read_ >= kBudget ? 0 : kBudget - bytes_read_);
      auto bytes = read_file_limited(root_ / path, limit);
      if (!bytes) return std::move(bytes).take_error();
      bytes_read_ += bytes->size();
      out.files.emplace(path, std::move(*bytes));
    }
    return {};
  }

 private:
  Result<void> fail(std::string_view rest) const { return make_error(profile_.label + std::string(rest)); }

  fs::path root_;
  // Held by reference, so the profile must outlive the reader.
  const ImportSourceProfile& profile_;
  std::size_t entries_met_ = 0;
  std::uint64_t bytes_read_ = 0;
};

}  // namespace

std::string unicode_filename_message(std::string_view label, std::string_view) {
  return std::string(label) + " filenames must be Unicode.";
}

const ImportSourceProfile& obsidian_source_profile() {
  static const ImportSourceProfile profile{"Obsidian vault", "world/obsidian-source", {"md"}};
  return profile;
}

const ImportSourceProfile& notion_source_profile() {
  static const ImportSourceProfile profile{"Notion export", "world/notion-source", {"md", "csv"}};
  return profile;
}

const ImportSourceProfile& markdown_folder_source_profile() {
  static const ImportSourceProfile profile{"Markdown folder", "source", {"md"}};
  return profile;
}

Result<ImportSourceListing> read_import_source_folder(const fs::path& root,
                                                      const ImportSourceProfile& profile) {
  ImportSourceListing listing;
  listing.folders = {"world", profile.folder_prefix};
  FolderReader reader(root, profile);
  if (auto r = reader.read("", 0, listing); !r) return std::move(r).take_error();
  return listing;
}

}  // namespace sorvel::persistence
