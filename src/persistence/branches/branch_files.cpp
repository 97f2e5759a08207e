/*
 * Turns a book folder and its World into an inventory of folders and hashed files, and supplies
 * the checked reads, copies and creations that go with it. scan_branch_inventory filters the names
 * at the top of the book folder and hands the rest to walk_branch_entry, which descends through
 * folders and has hash_branch_file digest the files. JSON reads go through read_branch_json, and
 * two thin forms keep only the part their callers need. The functions share no state; failures
 * come back as errors, and a failed walk leaves the entries added so far in the caller's
 * inventory.
 */
#include "src/persistence/branches/branch_files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>

#include "json/text.hpp"
#include "model/hash/sha256.hpp"
#include "src/persistence/branches/lifecycle/branch_recovery_marker.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/book_reads.hpp"
#include "src/persistence/files/reads/content_hash.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/atomic_copy.hpp"

namespace sorvel::persistence {

namespace fs = std::filesystem;

namespace {

// Hashing holds one block of this size in memory, however large the file is.
constexpr std::size_t kHashBlock = 65'536;

// substr stops at the end of the text, so a name shorter than the prefix compares unequal and
// needs no length check.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Names of temporary folders and files of branch operations: skipped when followed by a UUID.
bool is_branch_working_name(std::string_view name) {
  // The UUID is required. ".branch-prepare-" followed by anything else is not skipped, and
  // shows_unfinished_operation then refuses it for its ".branch-" start.
  for (std::string_view prefix :
       {std::string_view(".branch-prepare-"), std::string_view(".branch-retired-"), kBranchMarkerPrefix}) {
    if (starts_with(name, prefix) && is_uuid(name.substr(prefix.size()))) return true;
  }
  return false;
}

// The ".branch-" prefix also covers names that is_branch_working_name accepts, so that function
// must be asked first. ".branches" does not match, having no hyphen there.
bool shows_unfinished_operation(std::string_view name) {
  return starts_with(name, ".drafts-transaction") || name == ".derived-editions-transaction.json" ||
         starts_with(name, ".branch-") || name == "branch.json";
}

// Whole names are compared, and only for entries directly in the book folder: a folder "cache"
// further down is walked. "world.json" and "world" are listed because the scan adds them later
// under the owner "world"; otherwise a World kept in the book folder would be recorded twice.
bool is_program_working_entry(std::string_view name) {
  static constexpr std::array<std::string_view, 11> kSkipped{
      ".git",   "world.json",       "world-snapshots",   "suggestions.json", ".sorvel-branches",
      "world",  "cache",            "exports",           "snapshots",        ".branches",
      "apparatus-snapshots"};
  return std::find(kSkipped.begin(), kSkipped.end(), name) != kSkipped.end();
}

}  // namespace

// The owner name "root" exists only for this call, to meet the form the transaction path rule
// expects.
Result<fs::path> resolve_branch_path(const fs::path& root, const std::string& relative) {
  return resolve_transaction_path(TransactionOwners{{"root", root}}, "root", relative);
}

Result<void> ensure_regular_source_file(const fs::path& path) {
  auto info = link_metadata(path);
  if (!info) return std::move(info).take_error();
  if (!info->has_value()) return make_error(os_error_text(ENOENT));
  const mode_t mode = (*info)->st_mode;
  if (S_ISLNK(mode) || S_ISDIR(mode)) return make_error("Branch sources must be regular files");
  return {};
}

Result<FileDigest> hash_branch_file(const fs::path& path) {
  if (auto regular = ensure_regular_source_file(path); !regular) return std::move(regular).take_error();
  // The link rule is applied again at opening, since the entry may have changed after the check
  // above. The largest possible limit means no file is refused for its size.
  OpenOutcome opened = open_for_reading(path, Links::Refuse, std::numeric_limits<std::uint64_t>::max());
  if (opened.problem != OpenProblem::None) {
    return make_error(open_problem_text(path, opened.problem, opened.error, FileKind::Asset));
  }
  model::Sha256Stream sha256;
  if (!sha256.ok()) return make_error("SHA-256 is unavailable");
  std::vector<char> block(kHashBlock);
  FileDigest digest;
  for (;;) {
    // A read may return less than a block, so only 0 means the end. A file of 150,000 bytes read
    // in full blocks gives 65,536, 65,536 and 18,928, then 0. Interrupted reads are repeated.
    ssize_t got = ::read(opened.file.fd(), block.data(), block.size());
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return make_error(os_error_text(errno));
    }
    if (got == 0) break;
    // Only the first `got` characters are added, because the rest of the block may still hold the
    // previous read. The size is summed from the same reads, so it describes the very bytes that
    // were hashed.
    sha256.add(std::string_view(block.data(), static_cast<std::size_t>(got)));
    digest.bytes += static_cast<std::uint64_t>(got);
  }
  digest.sha256 = sha256.finish_hex();
  return digest;
}

Result<void> copy_branch_file(const fs::path& source, const fs::path& target) {
  if (auto regular = ensure_regular_source_file(source); !regular) return regular;
  return copy_file_streamed_new(source, target);
}

Result<void> make_branch_folder(const fs::path& path) {
  std::error_code error;
  // create_directory returns false without an error when the folder is already there, so that case
  // is given EEXIST here.
  if (!fs::create_directory(path, error)) {
    return make_error(os_error_text(error ? error.value() : EEXIST));
  }
  return {};
}

Result<void> make_branch_folders(const fs::path& path) {
  std::error_code error;
  // The return value is ignored because false can simply mean that the folder exists, which counts
  // as success here, unlike in make_branch_folder.
  fs::create_directories(path, error);
  if (error) return make_error(os_error_text(error.value()));
  return {};
}

Result<void> write_new_branch_file(const fs::path& path, std::string_view bytes) {
  // The lambda holds a view and not a copy, and passes it on as a single chunk.
  return write_new_file_streamed(path, [bytes](const ChunkWriter& write) { return write(bytes); });
}

Result<BranchJsonFile> read_branch_json(const fs::path& path) {
  if (auto regular = ensure_regular_source_file(path); !regular) return std::move(regular).take_error();
  auto bytes = read_book_bytes(path, Links::Refuse);
  if (!bytes) return std::move(bytes).take_error();
  auto value = json::read_strict_json(*bytes);
  if (!value) return std::move(value).take_error();
  return BranchJsonFile{std::move(bytes).value(), std::move(value).value()};
}

Result<BranchSourceFile> read_branch_source_file(const fs::path& path) {
  auto read = read_branch_json(path);
  if (!read) return std::move(read).take_error();
  // The digest comes from the bytes in memory and not from a second read, so a file changed
  // meanwhile cannot pair one content with another's digest.
  return BranchSourceFile{std::move(read->value), content_hash_hex(read->bytes)};
}

Result<json::Value> read_branch_json_value(const fs::path& path) {
  auto read = read_branch_json(path);
  if (!read) return std::move(read).take_error();
  return std::move(read->value);
}

// Records a folder before its children and works depth first. Each child's path is resolved again
// from `root`, so the path rule applies at every level.
Result<void> walk_branch_entry(const fs::path& root, const std::string& owner, const std::string& relative,
                               BranchInventory& inventory) {
  auto path = resolve_branch_path(root, relative);
  if (!path) return std::move(path).take_error();
  auto info = link_metadata(*path);
  if (!info) return std::move(info).take_error();
  // A missing entry is an error, which is how a World without "world.json" fails the scan.
  if (!info->has_value()) return make_error(os_error_text(ENOENT));
  const mode_t mode = (*info)->st_mode;
  if (S_ISLNK(mode)) return make_error("A branch source contains a symlink");
  if (!S_ISDIR(mode)) {
    auto digest = hash_branch_file(*path);
    if (!digest) return std::move(digest).take_error();
    inventory.files.push_back({owner, relative, std::move(digest->sha256), digest->bytes});
    return {};
  }
  inventory.directories.push_back({owner, relative});
  auto entries = list_folder(*path);
  if (!entries) return std::move(entries).take_error();
  // Folder listings come in no promised order, so sorting is what makes two scans comparable.
  // Names sort by bytes: "chapter-10" comes before "chapter-2". Sorting whole paths would differ,
  // as "a.txt" sorts before "a/b" but is walked after it.
  std::sort(entries->begin(), entries->end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  for (const auto& entry : *entries) {
    if (!json::is_valid_utf8(entry.name)) return make_error("Branch paths must be valid UTF-8");
    // Each child in its turn; a link is named here, before the path rule would refuse it with
    // its own words.
    if (entry.type == EntryType::Link) return make_error("A branch source contains a symlink");
    if (auto walked = walk_branch_entry(root, owner, relative + "/" + entry.name, inventory); !walked)
      return walked;
  }
  return {};
}

Result<BranchInventory> scan_branch_inventory(const TransactionOwners& owners) {
  // Both owners must be present before the call. They may name the same folder when the book keeps
  // its own World.
  const fs::path& book_root = owners.at("book");
  const fs::path& world_root = owners.at("world");
  BranchInventory inventory;

  auto entries = list_folder(book_root);
  if (!entries) return std::move(entries).take_error();
  std::vector<std::string> names;
  for (auto& entry : *entries) names.push_back(std::move(entry.name));
  std::sort(names.begin(), names.end());
  // A discard marker is tolerated only in a folder of this name; elsewhere its ".branch-" prefix
  // makes the scan fail below.
  const bool working_copy = last_component(book_root) == "Working.bookproj";
  for (const auto& name : names) {
    if (!json::is_valid_utf8(name)) return make_error("Branch paths must be valid UTF-8");
    // The order of these tests matters: working names are skipped first, leftovers of operations
    // are refused next, and program entries are skipped last. With the first two swapped, a
    // leftover preparation folder would block every scan.
    if (is_branch_working_name(name)) continue;
    if (name == ".branch-discarded.json" && working_copy) continue;
    if (shows_unfinished_operation(name)) return make_error("Finish project recovery before creating a branch");
    if (is_program_working_entry(name)) continue;
    if (auto walked = walk_branch_entry(book_root, "book", name, inventory); !walked) {
      return std::move(walked).take_error();
    }
  }

  if (auto walked = walk_branch_entry(world_root, "world", "world.json", inventory); !walked) {
    return std::move(walked).take_error();
  }
  // The media folder is optional. Presence is asked through links, but the walk looks at the entry
  // itself and so still refuses a link to a folder.
  auto media = followed_metadata(world_root / "world");
  if (!media) return std::move(media).take_error();
  if (media->has_value()) {
    if (auto walked = walk_branch_entry(world_root, "world", "world", inventory); !walked) {
      return std::move(walked).take_error();
    }
  }
  return inventory;
}

}  // namespace sorvel::persistence
