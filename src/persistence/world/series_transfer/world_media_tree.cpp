/*
 * Gathers a World's media from disk into memory under fixed limits, readies a World document for
 * writing, and derives the folder path of a shared World. The gathering starts by judging the
 * `world` folder itself, then descends through it recursively, one walk state carrying the totals
 * and the collected tree across all levels. The first refusal abandons the whole tree, so a caller
 * gets either everything or an error.
 */
#include "src/persistence/world/series_transfer/world_media_tree.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "json/text.hpp"
#include "model/story/utf.hpp"
#include "model/world/maps/drawn_map_checks.hpp"
#include "model/world/world_document.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/reads/regular_files.hpp"
#include "src/persistence/world/identities/identity_namespaces.hpp"

namespace sorvel::persistence {
namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kMediaFileLimit = 67'108'864;    // 64 MiB
constexpr std::uint64_t kMediaTotalLimit = 268'435'456;  // 256 MiB
// The walk starts at depth 1 on `world` itself, so 31 levels of folders below it still pass.
constexpr int kMediaDepthLimit = 33;
constexpr std::size_t kMediaEntryLimit = 10'000;

// It borrows the caller's owner names, so it must not outlive the call. `prefix` is used only to
// find things on disk and never enters the tree's paths.
struct MediaWalk {
  const TransactionOwners& owners;
  const std::string& owner;
  std::string prefix;  // "" or "{within}/"
  WorldMediaTree tree;
  std::size_t entries = 0;
};

Result<void> walk_media(MediaWalk& walk, const std::string& relative, int depth) {
  if (depth >= kMediaDepthLimit)
    return make_error("Portable World assets exceed the folder depth or entry limit.");
  auto folder = resolve_transaction_path(walk.owners, walk.owner, walk.prefix + relative);
  if (!folder) return std::move(folder).take_error();
  auto listed = list_folder(*folder);
  if (!listed) return std::move(listed).take_error();
  // Fixes the visiting order, so the order of the listing cannot decide which refusal is met
  // first.
  std::sort(listed->begin(), listed->end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  // Recorded before its entries are looked at, so an empty folder is kept too.
  walk.tree.folders.push_back(relative);
  for (const FolderEntry& entry : *listed) {
    // Files and folders both count, across the whole tree; `world` itself does not.
    if (++walk.entries > kMediaEntryLimit)
      return make_error("Portable World assets exceed the folder depth or entry limit.");
    if (entry.type == EntryType::Link)
      return make_error("Portable World images cannot contain symbolic links.");
    if (entry.type == EntryType::Other)
      return make_error("Portable Worlds can contain only regular files and folders.");
    if (!json::is_valid_utf8(entry.name)) return make_error("A World image name is not valid Unicode.");
    if (entry.name.find_first_of(":\\") != std::string::npos)
      return make_error("A World image has an unsupported file name.");
    const std::string child = relative + "/" + entry.name;
    if (entry.type == EntryType::Folder) {
      if (auto r = walk_media(walk, child, depth + 1); !r) return r;
      continue;
    }
    auto path = resolve_transaction_path(walk.owners, walk.owner, walk.prefix + child);
    if (!path) return std::move(path).take_error();
    auto bytes = read_file_limited(*path, kMediaFileLimit);
    if (!bytes) return std::move(bytes).take_error();
    // Summed before the file is stored: with 250 MiB gathered, a 10 MiB file is refused, while a
    // total of exactly 256 MiB passes.
    walk.tree.bytes += bytes->size();
    if (walk.tree.bytes > kMediaTotalLimit)
      return make_error("Portable World file exceeds the supported size limit.");
    walk.tree.files.emplace(child, std::move(*bytes));
  }
  return {};
}

}  // namespace

Result<bool> inspect_path(const fs::path& path) {
  auto info = link_metadata(path);
  if (!info) return std::move(info).take_error();
  return info->has_value();
}

Result<WorldMediaTree> collect_world_media_folder(const TransactionOwners& owners, const std::string& owner,
                                                  const std::string& within) {
  const std::string prefix = within.empty() ? std::string() : within + "/";
  auto folder = resolve_transaction_path(owners, owner, prefix + "world");
  if (!folder) return std::move(folder).take_error();
  auto info = link_metadata(*folder);
  if (!info) return std::move(info).take_error();
  if (!info->has_value()) return WorldMediaTree{};
  // The walk tests only the entries it lists, so the folder it starts from has to be judged here.
  if (S_ISLNK((*info)->st_mode)) return make_error("Portable World images cannot contain symbolic links.");
  if (!S_ISDIR((*info)->st_mode))
    return make_error("Portable Worlds can contain only regular files and folders.");
  MediaWalk walk{owners, owner, prefix, {}, 0};
  if (auto r = walk_media(walk, "world", 1); !r) return std::move(r).take_error();
  // Depth-first order is not text order: the walk gives "world/a", "world/a/x", "world/a-b", but
  // "-" sorts before "/", so "world/a-b" must move ahead of "world/a/x".
  std::sort(walk.tree.folders.begin(), walk.tree.folders.end());
  // A member is not moved implicitly on return; without the move every file's bytes would be
  // copied.
  return std::move(walk.tree);
}

// The World read here serves only the checks; what comes back is the given document, altered only
// once they have all passed.
Result<json::Value> prepare_world_value_for_write(json::Value document) {
  auto world = model::deserialize_world_value_ref(document);
  if (!world) return std::move(world).take_error();
  // The shared World is written as any World is: its drawn maps are held to the same bounds.
  if (auto maps = model::validate_world_drawn_maps(*world); !maps) return std::move(maps).take_error();
  if (auto r = check_world_identities(document); !r) return std::move(r).take_error();
  // A stored 36 becomes 37, a stored 40 stays 40, and a missing version is added as 37.
  std::uint64_t version = 37;
  if (const json::Value* own = document.find("schemaVersion"); own && own->kind() == json::Kind::UInt)
    version = std::max<std::uint64_t>(version, own->as_uint());
  if (document.is_object())
    document.as_object().insert_or_assign("schemaVersion", json::Value::from_uint(version));
  return document;
}

std::optional<fs::path> series_world_folder_path(const fs::path& first_book, const std::string& series_name) {
  auto parent = parent_of(first_book);
  if (!parent || parent->empty()) return std::nullopt;
  const std::string_view trimmed = model::utf::trim(series_name);
  std::string sanitised;
  for (std::size_t i = 0; i < trimmed.size();) {
    const std::size_t start = i;
    // Moves `i` past one whole character, so a kept one is copied with all its bytes and a
    // replaced one of several bytes gives a single "_".
    const char32_t c = model::utf::next(trimmed, i);
    const bool ascii_kept =
        (c < 0x80) && (std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '-' || c == '_');
    const UChar32 u = static_cast<UChar32>(c);
    // Beyond ASCII, letters and every kind of number stay: "é" and "½" are kept, a long dash
    // becomes "_".
    const bool other_kept =
        c >= 0x80 && (u_hasBinaryProperty(u, UCHAR_ALPHABETIC) ||
                      (U_GET_GC_MASK(u) & (U_GC_ND_MASK | U_GC_NL_MASK | U_GC_NO_MASK)) != 0);
    if (ascii_kept || other_kept)
      sanitised.append(trimmed.substr(start, i - start));
    else
      sanitised += '_';
  }
  const std::string_view name = model::utf::trim(sanitised);
  if (name.empty()) return std::nullopt;
  return *parent / (std::string(name) + ".sorvelworld");
}

}  // namespace sorvel::persistence
