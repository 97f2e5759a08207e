/*
 * Merges the membership carried by a package folder into the local series registry and, where
 * needed, installs the World that came with it. restore_series_membership reads the markers,
 * refuses a book listed in another series, finds or adds the series in memory, and then decides
 * between installing a World, refusing, or only updating the book's entry. The loaded list is
 * changed in place and becomes lasting only through write_series_registry, the last step of each
 * path that changes anything.
 */
#include "src/persistence/cloud/series/series_membership_restore.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "json/text.hpp"
#include "src/persistence/cloud/series/cloud_series_package.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/series/member_books.hpp"
#include "src/persistence/series/series_list.hpp"

namespace sorvel::persistence::cloud_series {

namespace fs = std::filesystem;

// Matching goes by path equivalence, not equal text, so another spelling of the same folder is
// replaced and takes on the new text.
void upsert_series_book(model::Series& series, const std::string& project_path, std::uint32_t position,
                        const std::optional<std::string>& blurb, const std::optional<std::string>& link) {
  model::SeriesBookRef entry{project_path, position, blurb, link};
  auto same = std::find_if(series.books.begin(), series.books.end(), [&](const model::SeriesBookRef& book) {
    return series_store::paths_equivalent(book.project_path, project_path);
  });
  if (same != series.books.end())
    *same = std::move(entry);
  else
    series.books.push_back(std::move(entry));
  // A new book is appended before sorting, so with positions 1, 2, 2 a new book at 2 ends up last.
  std::stable_sort(series.books.begin(), series.books.end(),
                   [](const auto& a, const auto& b) { return a.position < b.position; });
}

namespace {

// A new World folder beside the book, filled with the package's World files and linked from the
// series; removed again when anything after its creation fails.
Result<void> install_world(const fs::path& registry, std::vector<model::Series>& all, model::Series& series,
                           const fs::path& book_folder, const std::string& book_text, const Member& member,
                           const SeriesPackage& world_files) {
  // A relative path with a single part, such as "book", has no parent to put the World in.
  const fs::path parent = book_folder.parent_path();
  if (parent.empty()) return make_error("Missing project parent");
  const fs::path folder = parent / (member.id + "-" + new_uuid_v4() + ".sorvelworld");
  // mkdir fails if the name is taken, and this return comes before the cleanup below, so only a
  // folder created here is ever removed.
  if (::mkdir(folder.c_str(), 0755) != 0) return make_error(std::strerror(errno));
  // Files come first and the registry last, so the registry never names a half-filled folder.
  // `series` refers into `all`, which is why writing `all` stores the changes made through it.
  auto fill = [&]() -> Result<void> {
    if (auto written = write_series_files(folder, world_files); !written) return written;
    series.world_path = folder.string();
    upsert_series_book(series, book_text, member.position, member.blurb, member.link);
    return write_series_registry(registry, all);
  };
  auto filled = fill();
  if (!filled) {
    // A failed removal is ignored so that the caller gets the error that stopped the install.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  return filled;
}

}  // namespace

Result<void> restore_series_membership(const fs::path& registry, const fs::path& book_folder,
                                       const fs::path& package_folder, bool replace_world) {
  // Held to the end, install_world included, so that the registry is read, changed and written
  // under one lock.
  auto guard = storage_lock();
  auto markers = read_series_markers(package_folder);
  if (!markers) return std::move(markers).take_error();
  if (!markers->has_value()) return {};
  SeriesPackage world_files = std::move(**markers);
  // Once member.json is taken out, the map holds World entries only: empty means no World came
  // along, and it can be compared directly with read_series_world_files. The record is parsed
  // before the erase, which invalidates the iterator.
  auto member_entry = world_files.find("member.json");
  if (member_entry == world_files.end() || !member_entry->second.bytes)
    return make_error("Missing series membership");
  auto member = json::read_record<Member>(*member_entry->second.bytes);
  world_files.erase(member_entry);
  if (!member) return std::move(member).take_error();
  const std::string book_text = book_folder.string();
  if (!json::is_valid_utf8(book_text)) return make_error("Invalid local book path");

  auto all = load_series_list(registry);
  if (!all) return std::move(all).take_error();
  for (const model::Series& other : *all)
    if (other.id != member->id && std::any_of(other.books.begin(), other.books.end(), [&](const auto& book) {
          return series_store::paths_equivalent(book.project_path, book_text);
        }))
      return make_error(
          "This book belongs to a different series on this device. Review its series before opening this "
          "Cloud version.");
  auto found =
      std::find_if(all->begin(), all->end(), [&](const model::Series& s) { return s.id == member->id; });
  // push_back may move the elements, so `found` is taken again and `series` is bound only
  // afterwards.
  if (found == all->end()) {
    all->push_back(model::Series{member->id, member->name, {}, std::nullopt});
    found = std::prev(all->end());
  }
  model::Series& series = *found;
  const bool listed = std::any_of(series.books.begin(), series.books.end(), [&](const auto& book) {
    return series_store::paths_equivalent(book.project_path, book_text);
  });

  if (!world_files.empty()) {
    if (!series.world_path)
      return install_world(registry, *all, series, book_folder, book_text, *member, world_files);
    auto here = read_series_world_files(*series.world_path);
    if (!here) return std::move(here).take_error();
    // An equal World needs no install and falls through to the membership step. A different one is
    // installed only if replacement was asked for and the book is already listed in this series.
    if (!same_series_package(*here, world_files)) {
      if (replace_world && listed)
        return install_world(registry, *all, series, book_folder, book_text, *member, world_files);
      return make_error(
          "A different version of this series World is already on this device. Open its linked book and "
          "review its Cloud update first.");
    }
  }
  // For a listed book without replacement the local position, blurb and link stay, and the
  // registry is not written.
  if (!replace_world && listed) return {};
  upsert_series_book(series, book_text, member->position, member->blurb, member->link);
  return write_series_registry(registry, *all);
}

}  // namespace sorvel::persistence::cloud_series
