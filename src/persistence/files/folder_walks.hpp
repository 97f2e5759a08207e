// Listing a folder without following links: the folder itself must not be a link, and each
// entry is described by what it is (lstat), so a walk that goes on from here never leaves the
// project through a link and never opens a FIFO or a device by mistake.
#pragma once

#include <time.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"

namespace sorvel::persistence {

enum class EntryType { File, Folder, Link, Other };

struct FolderEntry {
  std::string name;
  EntryType type = EntryType::Other;
  std::uint64_t size = 0;       // regular files only
  struct timespec modified {};  // the last change of its content (lstat's mtime)
};

// The entries of `folder` ("." and ".." left out), in the order the system gives them. A missing
// folder has none; a folder that is a link, or not a folder, is refused with a sentence naming it.
Result<std::vector<FolderEntry>> list_folder(const std::filesystem::path& folder);
// The same, failing with the system's text for a folder that is missing or a link and for an
// entry that cannot be looked at, where `list_folder` passes them over.
Result<std::vector<FolderEntry>> list_folder_strictly(const std::filesystem::path& folder);

// At most the first `most` entries of `folder`, as `list_folder` gives them: a folder of very many
// entries costs no more than that.
Result<std::vector<FolderEntry>> list_folder_first(const std::filesystem::path& folder, std::size_t most);
// The same, with the folder itself reached through links.
Result<std::vector<FolderEntry>> list_folder_first_through_links(const std::filesystem::path& folder,
                                                                 std::size_t most);

// The entries of `folder` whose names begin with `prefix`, as `list_folder` gives them; the others
// are passed over without being looked at (a shared folder such as the temporary one holds many).
Result<std::vector<FolderEntry>> list_folder_entries_named(const std::filesystem::path& folder,
                                                          std::string_view prefix);

// The same for a folder that may itself be reached through links (a walk's starting folder);
// its entries are still described without following them.
Result<std::vector<FolderEntry>> list_folder_reached_through_links(const std::filesystem::path& folder);

// The regular files of a folder, links followed: the folder itself may be reached through links,
// and an entry that is a link counts when it leads to a regular file (its type then File and its
// size the target's). Entries whose information cannot be read are left out. For the folders the
// author's own file commands list, where links are followed.
Result<std::vector<FolderEntry>> list_plain_files_followed(const std::filesystem::path& folder);

// Creates the folder and its missing parents; an existing folder is fine.
Result<void> make_folders(const std::filesystem::path& folder);

// The same, naming the folders it made, outermost first, so that a run refused later can take
// them away again.
Result<std::vector<std::filesystem::path>> make_folders_noting(const std::filesystem::path& folder);

// Removes those of the folders made that are still empty, innermost first; a folder that has
// been given anything stays.
void remove_folders_left_empty(const std::vector<std::filesystem::path>& made);

}  // namespace sorvel::persistence
