#include "src/persistence/series/series_rename_plan.hpp"

#include <algorithm>
#include <map>
#include <optional>

#include "json/text.hpp"
#include "model/series/document_copies.hpp"
#include "model/world/far_days.hpp"
#include "src/persistence/apparatus/apparatus_snapshots.hpp"
#include "src/persistence/apparatus/apparatus_store.hpp"
#include "src/persistence/drafts/drafts_store.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"
#include "src/persistence/series/member_books.hpp"
#include "src/persistence/series/series_list.hpp"
#include "src/persistence/series/series_tasks.hpp"
#include "src/persistence/snapshots/book_snapshots.hpp"
#include "src/persistence/snapshots/world_snapshots.hpp"
#include "src/persistence/transactions/journalled_transaction.hpp"
#include "src/persistence/transactions/transaction_files.hpp"
#include "src/persistence/world/store/saved_world_checks.hpp"
#include "src/persistence/world/store/world_file_store.hpp"

namespace sorvel::persistence {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTransactionName = ".series-rename-transaction";
constexpr std::string_view kOwnersName = ".series-rename-owners.json";
constexpr std::string_view kRestored =
    "The rename could not save every file. Every book, world and index it touched was restored; nothing was "
    "left "
    "half-renamed.";
constexpr std::string_view kNotRestored =
    "The rename stopped and an automatic rollback could not restore everything. Use the series-rename points "
    "in "
    "Time Machine before editing further.";

std::string changed_text(const std::string& what) {
  return what + " changed after the rename preview, so nothing was renamed. Run the preview again.";
}

bool same_json(const json::Value& a, const json::Value& b) { return a == b; }

bool member_of(const std::vector<model::SeriesBookRef>& members, std::string_view path) {
  return std::any_of(members.begin(), members.end(), [&](const model::SeriesBookRef& b) {
    return series_store::paths_equivalent(b.project_path, path);
  });
}

// The files the plan writes, each under the canonical folder that holds it.
class PlanFiles {
 public:
  Result<void> add(const fs::path& folder, const std::string& relative, std::string bytes) {
    auto root = canonical_path(folder);
    if (!root) return std::move(root).take_error();
    std::string owner;
    for (const auto& [key, path] : owners_)
      if (path == *root) owner = key;
    if (owner.empty()) {
      owner = "folder" + std::to_string(owners_.size());
      owners_[owner] = *root;
    }
    auto before = hash_file_if_present(*root / relative);
    if (!before) return std::move(before).take_error();
    files_.push_back({owner, relative, *before, std::move(bytes)});
    return {};
  }
  const TransactionOwners& owners() const { return owners_; }
  const std::vector<FileChange>& files() const { return files_; }

 private:
  TransactionOwners owners_;
  std::vector<FileChange> files_;
};

Result<TransactionOwners> read_owners(const fs::path& owners_file) {
  auto text = read_file(owners_file, FileKind::Settings);
  if (!text)
    return make_error("The interrupted series rename could not be finished: its record is unreadable.");
  auto value = json::parse(*text);
  if (!value || !value->is_object())
    return make_error("The interrupted series rename could not be finished: its record is damaged.");
  TransactionOwners owners;
  for (const auto& [key, path] : value->as_object()) {
    if (!path.is_string())
      return make_error("The interrupted series rename could not be finished: its record is damaged.");
    owners[key] = fs::path(path.as_string());
  }
  return owners;
}

std::string write_owners(const TransactionOwners& owners) {
  json::Object object;
  for (const auto& [key, path] : owners) object.insert_or_assign(key, json::Value(path.string()));
  return json::write_compact(json::Value(std::move(object)));
}

struct PlannedBookWrite {
  fs::path project;
  model::Book book;
};

// A World file as the loader gave it before the plan writes it (the schema version not raised).
struct PlannedWorldWrite {
  fs::path world_file;
  model::World world;
};

}  // namespace

std::vector<fs::path> member_world_files(const std::vector<model::SeriesBookRef>& members) {
  std::vector<fs::path> files;
  files.reserve(members.size());
  for (const model::SeriesBookRef& member : members)
    files.push_back(fs::path(member.project_path) / "world.json");
  return files;
}

Result<std::vector<PlannedApparatusWrite>> check_apparatus_updates(
    const std::vector<model::SeriesBookRef>& members,
    const std::vector<model::SeriesApparatusUpdate>& apparatus) {
  std::vector<PlannedApparatusWrite> planned;
  for (std::size_t i = 0; i < apparatus.size(); ++i) {
    const model::SeriesApparatusUpdate& update = apparatus[i];
    for (std::size_t k = 0; k < i; ++k) {
      if (series_store::paths_equivalent(apparatus[k].project_path, update.project_path))
        return make_error("The same index appeared twice in the rename plan.");
    }
    if (!member_of(members, update.project_path))
      return make_error("A rename target is no longer part of this series.");
    auto opened = load_member_book(update.project_path);
    if (!opened) return std::move(opened).take_error();
    model::ApparatusFile loaded = load_apparatus_file(update.project_path);
    if (!same_json(model::write_apparatus_value(loaded),
                   model::write_apparatus_value(update.expected_apparatus)))
      return make_error(changed_text(update.project_path));
    planned.push_back({update.project_path, std::move(loaded)});
  }
  return planned;
}

Result<void> recover_series_rename(const fs::path& registry) {
  StorageGuard guard = storage_lock();
  const fs::path folder = registry.parent_path();
  const fs::path transaction = folder / std::string(kTransactionName);
  const fs::path owners_file = folder / std::string(kOwnersName);
  auto pending = link_metadata(transaction);
  if (!pending) return std::move(pending).take_error();
  if (pending->has_value()) {
    auto owners = read_owners(owners_file);
    if (!owners) return std::move(owners).take_error();
    if (auto r = recover_file_transaction(transaction, *owners); !r) return std::move(r).take_error();
  }
  std::error_code ignored;
  fs::remove(owners_file, ignored);
  return {};
}

Result<model::SeriesUpdateCounts> apply_series_rename_plan(
    const fs::path& registry, std::string_view series_id, const std::vector<model::SeriesBookUpdate>& updates,
    const std::vector<model::SeriesWorldUpdate>& worlds,
    const std::vector<model::SeriesApparatusUpdate>& apparatus) {
  StorageGuard guard = storage_lock();
  if (updates.empty() && worlds.empty() && apparatus.empty())
    return make_error("No reviewed manuscript changes were supplied.");
  auto list = load_series_list(registry);
  if (!list) return std::move(list).take_error();
  const model::Series* series = model::find_series_by_id(*list, series_id);
  if (series == nullptr) return make_error(std::string(kSeriesNotFound));

  std::vector<PlannedBookWrite> books;
  for (std::size_t i = 0; i < updates.size(); ++i) {
    const model::SeriesBookUpdate& update = updates[i];
    for (std::size_t k = 0; k < i; ++k) {
      if (series_store::paths_equivalent(updates[k].project_path, update.project_path))
        return make_error("The same book appeared twice in the rename plan.");
    }
    if (!member_of(series->books, update.project_path))
      return make_error("A rename target is no longer part of this series.");
    auto opened = load_member_book(update.project_path);
    if (!opened) return make_error(update.project_path + " could not be read, so nothing was renamed.");
    if (opened->book.id != update.book.id)
      return make_error(update.project_path + " now contains a different book, so nothing was renamed.");
    if (!same_json(model::write_book_value(opened->book), model::write_book_value(update.expected_book)))
      return make_error(changed_text(update.project_path));
    books.push_back({update.project_path, std::move(opened->book)});
  }

  std::vector<fs::path> allowed_worlds = member_world_files(series->books);
  if (series->world_path) allowed_worlds.push_back(fs::path(*series->world_path) / "world.json");
  std::vector<PlannedWorldWrite> planned_worlds;
  std::vector<std::string> world_bytes;
  for (std::size_t i = 0; i < worlds.size(); ++i) {
    const model::SeriesWorldUpdate& update = worlds[i];
    for (std::size_t k = 0; k < i; ++k) {
      if (series_store::paths_equivalent(worlds[k].world_file, update.world_file))
        return make_error("The same world appeared twice in the rename plan.");
    }
    if (std::none_of(allowed_worlds.begin(), allowed_worlds.end(), [&](const fs::path& p) {
          return series_store::paths_equivalent(p.string(), update.world_file);
        }))
      return make_error("A rename target is not this series' world.");
    if (auto r = refuse_branch_world(update.world_file); !r) return std::move(r).take_error();
    auto loaded = load_world_file(update.world_file);
    if (!loaded) return std::move(loaded).take_error();
    if (!loaded->has_value())
      return make_error(update.world_file + " no longer holds a world, so nothing was renamed.");
    if (auto valid = world_document_bytes(**loaded, nullptr); !valid) return std::move(valid).take_error();
    model::World written = model::clone_world(update.world);
    // The window's copy holds a far day as its nearest double; the file keeps the day it holds.
    model::keep_exact_far_days(written, **loaded);
    written.updated_at = current_timestamp();
    auto bytes = world_document_bytes(written, nullptr);
    if (!bytes) return std::move(bytes).take_error();
    model::World on_disk = model::clone_world(**loaded);
    model::World expected = model::clone_world(update.expected_world);
    model::raise_schema_version(on_disk);
    model::raise_schema_version(expected);
    if (!model::window_world_eq(expected, on_disk)) return make_error(changed_text(update.world_file));
    planned_worlds.push_back({fs::path(update.world_file), std::move(**loaded)});
    world_bytes.push_back(std::move(*bytes));
  }

  if (auto checked = check_apparatus_updates(series->books, apparatus); !checked)
    return std::move(checked).take_error();

  for (const PlannedBookWrite& planned : books) {
    if (auto r = snapshot_saved_book(planned.project, "series-rename"); !r) return std::move(r).take_error();
  }
  for (const PlannedWorldWrite& planned : planned_worlds) {
    if (auto r = snapshot_saved_world(planned.world_file, "series-rename"); !r)
      return std::move(r).take_error();
  }
  for (const model::SeriesApparatusUpdate& update : apparatus) {
    if (auto r = snapshot_apparatus(update.project_path, "series-rename"); !r)
      return std::move(r).take_error();
  }

  // Every file's new bytes, with the checks the single-file savers make, before anything is written.
  PlanFiles plan;
  for (std::size_t i = 0; i < updates.size(); ++i) {
    const fs::path& project = books[i].project;
    model::Book book = model::clone_book(updates[i].book);
    book.updated_at = current_timestamp();
    // The single-book saver makes its checks (and raises a version-1 manifest of a book with
    // music) and hands over what it would write; the plan writes it with every other file.
    Result<void> added;
    const ProjectStatus checked = save_updated_member_book(project, book, [&](MemberBookFiles files) {
      added = plan.add(project, files.book_file, files.book_text);
      if (added) added = plan.add(project, "manifest.json", model::write_project_manifest(files.manifest));
      return project_ok();
    });
    if (!checked) return make_error(checked.error_text());
    if (!added) return std::move(added).take_error();
  }
  for (const model::SeriesApparatusUpdate& update : apparatus) {
    if (auto r =
            plan.add(update.project_path, "apparatus.json", model::write_apparatus_json(update.apparatus));
        !r)
      return std::move(r).take_error();
  }
  for (std::size_t i = 0; i < planned_worlds.size(); ++i) {
    const fs::path& world_file = planned_worlds[i].world_file;
    if (auto r = plan.add(world_file.parent_path(), world_file.filename().string(), world_bytes[i]); !r)
      return std::move(r).take_error();
  }

  const fs::path folder = registry.parent_path();
  auto canonical_folder = canonical_path(folder);
  if (!canonical_folder) return std::move(canonical_folder).take_error();
  if (auto r = recover_series_rename(registry); !r) return std::move(r).take_error();
  // Worlds are written under the World save lock, as every World save is (after the storage lock).
  std::optional<WorldSaveLock> world_lock;
  if (!worlds.empty()) {
    world_lock.emplace();
    if (!world_lock->held()) return make_error(std::string(kWorldSavingUnavailable));
  }
  if (auto r =
          write_file_atomically(*canonical_folder / std::string(kOwnersName), write_owners(plan.owners()));
      !r)
    return make_error(std::string(kRestored));
  const fs::path transaction = *canonical_folder / std::string(kTransactionName);
  auto commit = [&] {
    try {
      return commit_file_transaction(transaction, plan.owners(), plan.files(), {});
    } catch (...) {
      // A World write that ends abnormally leaves World saving unavailable for the run.
      if (world_lock) world_lock->poison();
      throw;
    }
  };
  if (auto committed = commit(); !committed) {
    auto left = link_metadata(transaction);
    const bool recovered = left && !left->has_value();
    if (recovered) {
      std::error_code ignored;
      fs::remove(*canonical_folder / std::string(kOwnersName), ignored);
    }
    return make_error(std::string(recovered ? kRestored : kNotRestored));
  }
  std::error_code ignored;
  fs::remove(*canonical_folder / std::string(kOwnersName), ignored);
  return model::SeriesUpdateCounts{updates.size(), worlds.size(), apparatus.size()};
}

}  // namespace sorvel::persistence
