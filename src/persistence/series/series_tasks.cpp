/*
 * Loads the series registry, finds the series or member books a command names, changes them in
 * place in the loaded list and writes that list back. Checks that can refuse a request come before
 * the write, so an early return just drops the changed list. Member books are matched with
 * paths_equivalent rather than as plain text alone. Positions run from 1 without gaps after a book
 * is added, removed or reordered. A changed series is copied out for the caller because the loaded
 * list ends with the task.
 */
#include "src/persistence/series/series_tasks.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "model/series/document_copies.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/book_reads.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/projects/project_folders.hpp"
#include "src/persistence/series/member_books.hpp"
#include "src/persistence/series/series_list.hpp"

namespace sorvel::persistence {

namespace {

// Shared by create and rename, so both store a trimmed name and refuse a blank one: "  Saga "
// becomes "Saga", and "   " is an error. A name that another series already has is accepted.
Result<std::string> series_name(std::string_view name) {
  std::string trimmed = trim_unicode_space(std::string(name));
  if (trimmed.empty()) return make_error("A series needs a name.");
  return trimmed;
}

// Drops every trailing slash and backslash, so "/b/One.bookproj//" becomes "/b/One.bookproj" and
// "/" becomes empty. The result is a view into the argument, whose text must outlive it.
std::string_view bare_path(std::string_view path) {
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
  return path;
}

}  // namespace

Result<std::vector<model::SeriesListEntry>> series_list_task(const fs::path& registry) {
  auto list = load_series_list(registry);
  if (!list) return std::move(list).take_error();
  std::vector<model::SeriesListEntry> rows;
  rows.reserve(list->size());
  for (const model::Series& s : *list) rows.push_back({s.id, s.name, s.books.size()});
  return rows;
}

Result<model::Series> series_get_task(const fs::path& registry, std::string_view series_id) {
  auto list = load_series_list(registry);
  if (!list) return std::move(list).take_error();
  if (const model::Series* found = model::find_series_by_id(*list, series_id)) return *found;
  return make_error(std::string(kSeriesNotFound));
}

Result<model::Series> series_create_task(const fs::path& registry, std::string_view name) {
  StorageGuard guard = storage_lock();
  auto trimmed = series_name(name);
  if (!trimmed) return std::move(trimmed).take_error();
  auto list = load_series_list(registry);
  if (!list) return std::move(list).take_error();
  model::Series created{new_uuid_v4(), std::move(*trimmed), {}, std::nullopt};
  list->push_back(created);
  if (auto r = write_series_registry(registry, *list); !r) return std::move(r).take_error();
  return created;
}

Result<model::Series> series_rename_task(const fs::path& registry, std::string_view series_id,
                                         std::string_view name) {
  StorageGuard guard = storage_lock();
  auto trimmed = series_name(name);
  if (!trimmed) return std::move(trimmed).take_error();
  auto list = load_series_list(registry);
  if (!list) return std::move(list).take_error();
  model::Series* found = model::find_series_by_id(*list, series_id);
  if (found == nullptr) return make_error(std::string(kSeriesNotFound));
  found->name = std::move(*trimmed);
  // `found` points into the list, so the new name is already part of what gets written below; the
  // clone is a separate value that the caller can keep.
  model::Series renamed = model::clone_series(*found);
  if (auto r = write_series_registry(registry, *list); !r) return std::move(r).take_error();
  return renamed;
}

Result<void> series_delete_task(const fs::path& registry, std::string_view series_id) {
  StorageGuard guard = storage_lock();
  auto list = load_series_list(registry);
  if (!list) return std::move(list).take_error();
  const auto removed = std::erase_if(*list, [&](const model::Series& s) { return s.id == series_id; });
  if (removed == 0) return make_error(std::string(kSeriesNotFound));
  return write_series_registry(registry, *list);
}

Result<model::Series> series_remove_book_task(const fs::path& registry, std::string_view series_id,
                                              std::string_view project_path) {
  StorageGuard guard = storage_lock();
  auto list = load_series_list(registry);
  if (!list) return std::move(list).take_error();
  model::Series* found = model::find_series_by_id(*list, series_id);
  if (found == nullptr) return make_error(std::string(kSeriesNotFound));
  const auto removed = std::erase_if(found->books, [&](const model::SeriesBookRef& b) {
    return series_store::paths_equivalent(b.project_path, project_path);
  });
  if (removed == 0) return make_error("That book is not part of this series.");
  // Removal leaves a gap in the numbers: with positions 1, 2, 3 and the second book gone, 1 and 3
  // remain. Sorting first and then counting turns them into 1 and 2 without changing the order.
  found->books = sorted_series_members(*found);
  std::uint32_t next = 1;
  for (model::SeriesBookRef& book : found->books) book.position = next++;
  model::Series changed = model::clone_series(*found);
  if (auto r = write_series_registry(registry, *list); !r) return std::move(r).take_error();
  return changed;
}

Result<std::uint64_t> relink_series_book_path(const fs::path& registry, std::string_view old_path,
                                              std::string_view new_path) {
  StorageGuard guard = storage_lock();
  // Identical text needs no rewrite, so this answers 0 before the registry is read or the new
  // folder is checked.
  if (old_path == new_path) return std::uint64_t{0};
  auto list = load_series_list(registry);
  if (!list) return std::move(list).take_error();
  const std::string_view old_bare = bare_path(old_path);
  std::uint64_t count = 0;
  for (model::Series& series : *list) {
    for (model::SeriesBookRef& book : series.books) {
      // Text without trailing separators is compared first, so "/b/One.bookproj/" matches a stored
      // "/b/One.bookproj" whatever paths_equivalent answers; that call decides for the remaining
      // entries. An entry is skipped when both say no.
      if (bare_path(book.project_path) != old_bare &&
          !series_store::paths_equivalent(book.project_path, old_path))
        continue;
      book.project_path = std::string(new_path);
      ++count;
    }
  }
  // A moved book that belongs to no series ends here with 0, before its new folder is examined.
  // Otherwise the folder must pass the check before the write; a refusal discards the paths
  // already changed in the loaded list.
  if (count == 0) return count;
  if (auto r = check_book_project_folder(fs::path(new_path)); !r) return std::move(r).take_error();
  if (auto r = write_series_registry(registry, *list); !r) return std::move(r).take_error();
  return count;
}

Result<void> check_book_project_folder(const fs::path& folder) {
  auto info = followed_metadata(folder);
  if (!info || !info->has_value() || !S_ISDIR((*info)->st_mode))
    return make_error("That project folder could not be found.");
  // The separators go first because a path ending in one has an empty file name and therefore no
  // extension: "/b/One.bookproj/" would be refused.
  if (without_trailing_separators(folder).extension() != ".bookproj")
    return make_error("That folder is not a Sorvel project (.bookproj).");
  // With a manifest, load_member_book decides and its error is passed on. No manifest, or one
  // whose metadata cannot be read, leads to the direct reading of book.json below.
  auto manifest = followed_metadata(folder / "manifest.json");
  if (manifest && manifest->has_value()) {
    auto loaded = load_member_book(folder);
    if (!loaded) return std::move(loaded).take_error();
    return {};
  }
  auto text = read_book_bytes(folder / "book.json");
  if (!text) return make_error("That project has no readable book.json file.");
  auto book = model::deserialize_book(*text);
  if (!book) return make_error("The book file in that project could not be read as a valid book.");
  // A book read directly still has to pass the branch check, which gets the folder without
  // trailing separators and the branch value from the book's metadata.
  return refuse_branch_member(without_trailing_separators(folder), book->metadata.experimental_branch);
}

namespace {

void renumber(model::Series& series) {
  series.books = sorted_series_members(series);
  std::uint32_t next = 1;
  for (model::SeriesBookRef& book : series.books) book.position = next++;
}

// Blank text becomes an absent value, which is how a stored blurb or link is cleared.
std::optional<std::string> trimmed_or_absent(const std::string& text) {
  std::string trimmed = trim_unicode_space(text);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

}  // namespace

Result<model::Series> add_series_book(const fs::path& registry, std::string_view series_id,
                                      std::string_view project_path) {
  StorageGuard guard = storage_lock();
  if (auto r = check_book_project_folder(fs::path(project_path)); !r) return std::move(r).take_error();
  auto list = load_series_list(registry);
  if (!list) return std::move(list).take_error();
  model::Series* found = model::find_series_by_id(*list, series_id);
  if (found == nullptr) return make_error(std::string(kSeriesNotFound));
  for (const model::SeriesBookRef& book : found->books) {
    if (series_store::paths_equivalent(book.project_path, project_path))
      return make_error("That book is already in this series.");
  }
  model::SeriesBookRef added;
  added.project_path = std::string(project_path);
  added.position = static_cast<std::uint32_t>(found->books.size() + 1);
  found->books.push_back(std::move(added));
  renumber(*found);
  model::Series changed = model::clone_series(*found);
  if (auto r = write_series_registry(registry, *list); !r) return std::move(r).take_error();
  return changed;
}

Result<model::Series> reorder_series_books(const fs::path& registry, std::string_view series_id,
                                           const std::vector<std::string>& ordered_paths) {
  constexpr std::string_view kMismatch = "The new order does not match the books in this series.";
  StorageGuard guard = storage_lock();
  auto list = load_series_list(registry);
  if (!list) return std::move(list).take_error();
  model::Series* found = model::find_series_by_id(*list, series_id);
  if (found == nullptr) return make_error(std::string(kSeriesNotFound));
  // Equal counts, together with taking each match out of the pool, prove that the request is a
  // permutation. With members A and B, the request A, A has the right count, but the second A
  // finds just B left and is refused.
  if (ordered_paths.size() != found->books.size()) return make_error(std::string(kMismatch));
  std::vector<model::SeriesBookRef> pool = found->books;
  std::vector<model::SeriesBookRef> ordered;
  for (const std::string& path : ordered_paths) {
    auto it = std::find_if(pool.begin(), pool.end(), [&](const model::SeriesBookRef& b) {
      return series_store::paths_equivalent(b.project_path, path);
    });
    if (it == pool.end()) return make_error(std::string(kMismatch));
    // Moving the whole entry carries its blurb and link along; erasing it keeps the next path from
    // matching it again.
    ordered.push_back(std::move(*it));
    pool.erase(it);
  }
  std::uint32_t next = 1;
  for (model::SeriesBookRef& book : ordered) book.position = next++;
  found->books = std::move(ordered);
  model::Series changed = model::clone_series(*found);
  if (auto r = write_series_registry(registry, *list); !r) return std::move(r).take_error();
  return changed;
}

Result<model::Series> set_series_book_details(const fs::path& registry, std::string_view series_id,
                                              std::string_view project_path,
                                              const std::optional<std::string>& blurb,
                                              const std::optional<std::string>& link) {
  StorageGuard guard = storage_lock();
  auto list = load_series_list(registry);
  if (!list) return std::move(list).take_error();
  model::Series* found = model::find_series_by_id(*list, series_id);
  if (found == nullptr) return make_error(std::string(kSeriesNotFound));
  auto it = std::find_if(found->books.begin(), found->books.end(), [&](const model::SeriesBookRef& b) {
    return series_store::paths_equivalent(b.project_path, project_path);
  });
  if (it == found->books.end()) return make_error("That book is not part of this series.");
  // With both arguments absent the task still succeeds and writes the list with the same content.
  if (blurb) it->blurb = trimmed_or_absent(*blurb);
  if (link) it->link = trimmed_or_absent(*link);
  model::Series changed = model::clone_series(*found);
  if (auto r = write_series_registry(registry, *list); !r) return std::move(r).take_error();
  return changed;
}

}  // namespace sorvel::persistence
