#include "src/persistence/files/folder_walks.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/path_checks.hpp"

namespace sorvel::persistence {
namespace {

EntryType type_of(mode_t mode) {
  if (S_ISREG(mode)) return EntryType::File;
  if (S_ISDIR(mode)) return EntryType::Folder;
  if (S_ISLNK(mode)) return EntryType::Link;
  return EntryType::Other;
}

// The folder itself is opened following links or not; its entries are always described by lstat.
// `strict`: every failure is the system's own text, a missing folder and an entry that cannot be
// looked at (gone meanwhile) included.
Result<std::vector<FolderEntry>> list_entries(const std::filesystem::path& named_folder, bool follow_folder,
                                              std::string_view prefix = {},
                                              std::size_t most = static_cast<std::size_t>(-1),
                                              bool strict = false) {
  if (auto checked = refuse_nul(named_folder); !checked) return std::move(checked).take_error();
  // A trailing "/" or "/." would make the system resolve a link that O_NOFOLLOW is there to refuse.
  const std::filesystem::path folder = entry_named_by(named_folder);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | (follow_folder ? 0 : O_NOFOLLOW) | O_NONBLOCK |
                                             O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (strict) return make_error(os_error_text(error));
    if (error == ENOENT) return std::vector<FolderEntry>();
    const std::string name = "“" + path_display_text(folder) + "”";
    // With O_DIRECTORY a link gives ENOTDIR rather than ELOOP; lstat tells the two apart.
    struct stat info {};
    const bool link = error == ELOOP || (::lstat(folder.c_str(), &info) == 0 && S_ISLNK(info.st_mode));
    if (link) return make_error(name + " is a symbolic link, which Sorvel does not follow here.");
    if (error == ENOTDIR) return make_error(name + " is not a folder.");
    return make_error(os_error_text(error));
  }
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    const int error = errno;
    ::close(fd);
    return make_error(os_error_text(error));
  }
  std::vector<FolderEntry> entries;
  int error = 0;
  while (entries.size() < most) {
    errno = 0;
    const dirent* item = ::readdir(dir);
    if (item == nullptr) {
      error = errno;
      break;
    }
    const std::string name = item->d_name;
    if (name == "." || name == ".." || !name.starts_with(prefix)) continue;
    struct stat info {};
    if (::fstatat(fd, item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (!strict) continue;  // gone meanwhile
      error = errno;
      break;
    }
    FolderEntry entry;
    entry.name = name;
    entry.type = type_of(info.st_mode);
    if (entry.type == EntryType::File) entry.size = static_cast<std::uint64_t>(info.st_size);
    entry.modified = info.st_mtim;
    entries.push_back(std::move(entry));
  }
  ::closedir(dir);
  if (error != 0) return make_error(os_error_text(error));
  return entries;
}

}  // namespace

Result<std::vector<FolderEntry>> list_folder(const std::filesystem::path& folder) {
  return list_entries(folder, false);
}

Result<std::vector<FolderEntry>> list_folder_strictly(const std::filesystem::path& folder) {
  return list_entries(folder, false, {}, static_cast<std::size_t>(-1), true);
}

Result<std::vector<FolderEntry>> list_folder_reached_through_links(const std::filesystem::path& folder) {
  return list_entries(folder, true);
}

Result<std::vector<FolderEntry>> list_folder_first(const std::filesystem::path& folder, std::size_t most) {
  return list_entries(folder, false, {}, most);
}

Result<std::vector<FolderEntry>> list_folder_first_through_links(const std::filesystem::path& folder,
                                                                 std::size_t most) {
  return list_entries(folder, true, {}, most);
}

Result<std::vector<FolderEntry>> list_folder_entries_named(const std::filesystem::path& folder,
                                                          std::string_view prefix) {
  return list_entries(folder, false, prefix);
}

Result<void> make_folders(const std::filesystem::path& folder) {
  if (auto checked = refuse_nul(folder); !checked) return checked;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return make_error(os_error_text(error.value()));
  return {};
}

Result<std::vector<std::filesystem::path>> make_folders_noting(const std::filesystem::path& folder) {
  if (auto checked = refuse_nul(folder); !checked) return std::move(checked).take_error();
  std::vector<std::filesystem::path> missing;
  for (std::filesystem::path at = without_trailing_separators(folder); !at.empty(); at = at.parent_path()) {
    auto info = link_metadata(at);
    if (!info) return std::move(info).take_error();
    if (info->has_value()) break;
    missing.push_back(at);
    if (!at.has_relative_path() || at.parent_path() == at) break;
  }
  std::vector<std::filesystem::path> made;
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0777) == 0) {
      made.push_back(*it);
    } else if (errno != EEXIST) {
      const int error = errno;
      remove_folders_left_empty(made);
      return make_error(os_error_text(error));
    }
  }
  return made;
}

void remove_folders_left_empty(const std::vector<std::filesystem::path>& made) {
  for (auto it = made.rbegin(); it != made.rend(); ++it) (void)::rmdir(it->c_str());
}

Result<std::vector<FolderEntry>> list_plain_files_followed(const std::filesystem::path& folder) {
  auto real = canonical_path(folder);
  if (!real) return std::move(real).take_error();
  auto entries = list_folder(*real);
  if (!entries) return entries;
  std::vector<FolderEntry> files;
  for (FolderEntry& entry : *entries) {
    if (entry.type == EntryType::Link) {
      struct stat info {};
      if (::stat((*real / entry.name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
      entry.type = EntryType::File;
      entry.size = static_cast<std::uint64_t>(info.st_size);
      entry.modified = info.st_mtim;
    }
    if (entry.type == EntryType::File) files.push_back(std::move(entry));
  }
  return files;
}

}  // namespace sorvel::persistence
