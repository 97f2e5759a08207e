#include "src/persistence/series/member_book_tasks.hpp"

#include <algorithm>

#include "json/text.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/series/member_books.hpp"
#include "src/persistence/series/series_list.hpp"
#include "src/persistence/series/series_tasks.hpp"
#include "src/persistence/series/shared_block_store.hpp"
#include "src/persistence/snapshots/book_snapshots.hpp"
#include "src/platform/app_folders.hpp"

namespace sorvel::persistence {

namespace {

constexpr std::string_view kNotSaved = "The updated book could not be saved.";

Result<std::vector<model::SeriesBookRef>> series_members(const fs::path& registry,
                                                         std::string_view series_id) {
  auto list = load_series_list(registry);
  if (!list) return std::move(list).take_error();
  const model::Series* found = model::find_series_by_id(*list, series_id);
  if (found == nullptr) return make_error(std::string(kSeriesNotFound));
  return sorted_series_members(*found);
}

model::SeriesBookOutcome outcome_of(const std::string& project, const Result<void>& result) {
  if (result) return {project, true, std::nullopt};
  return {project, false, result.error()};
}

}  // namespace

std::vector<Result<MemberBook>> open_member_books(const std::vector<model::SeriesBookRef>& members) {
  std::vector<Result<MemberBook>> loaded;
  loaded.reserve(members.size());
  for (const model::SeriesBookRef& member : members) loaded.push_back(load_member_book(member.project_path));
  return loaded;
}

Result<fs::path> shared_blocks_path() {
  auto home = platform::home_folder();
  if (!home) return std::move(home).take_error();
  return *home / ".sorvel" / "shared-blocks.json";
}

Result<std::vector<model::SharedBlock>> read_shared_blocks(const fs::path& path) {
  return load_shared_blocks(path);
}

Result<std::vector<std::string>> stale_shared_blocks_of_book(const model::Book& book,
                                                             const std::vector<model::SharedBlock>& blocks) {
  std::vector<std::string> stale;
  model::Book copy = book;
  std::optional<std::string> failure;
  for_each_back_matter(copy.sections, [&](model::BackMatterBlock& section) {
    if (failure) return;
    if (auto r = check_stale_shared_section(section, blocks, stale); !r) failure = r.error();
  });
  if (failure) return make_error(*failure);
  return stale;
}

model::AlsoByEntry also_by_entry_from_book(const model::BookMetadata& meta) {
  model::AlsoByEntry entry;
  entry.title = meta.title;
  if (meta.series) entry.series = meta.series->name;
  entry.store_links = meta.store_links;
  return entry;
}

std::vector<model::AlsoByEntry> also_by_list_for_member(const std::vector<Result<MemberBook>>& members,
                                                        std::size_t index) {
  std::vector<model::AlsoByEntry> entries;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (i == index || !members[i]) continue;
    entries.push_back(also_by_entry_from_book(members[i]->book.metadata));
  }
  return entries;
}

Result<void> push_style_into_member_book(const fs::path& project, const model::StyleProfile& profile) {
  StorageGuard guard = storage_lock();
  auto loaded = load_member_book(project);
  if (!loaded) return std::move(loaded).take_error();
  if (auto snapshot = snapshot_saved_book(project, "style-push"); !snapshot)
    return std::move(snapshot).take_error();
  model::Book& book = loaded->book;
  auto same = std::find_if(book.style_profiles.begin(), book.style_profiles.end(),
                           [&](const model::StyleProfile& p) { return p.id == profile.id; });
  if (same != book.style_profiles.end()) {
    *same = profile;
  } else {
    book.style_profiles.push_back(profile);
  }
  book.active_style_profile_id = profile.id;
  book.updated_at = current_timestamp();
  if (!save_updated_member_book(project, book)) return make_error(std::string(kNotSaved));
  return {};
}

Result<std::vector<model::SeriesBookOutcome>> series_push_style_task(const fs::path& registry,
                                                                     std::string_view series_id,
                                                                     std::string_view source_project,
                                                                     std::string_view profile_id) {
  StorageGuard guard = storage_lock();
  auto members = series_members(registry, series_id);
  if (!members) return std::move(members).take_error();
  const auto is_source = [&](const model::SeriesBookRef& m) {
    return series_store::paths_equivalent(m.project_path, source_project);
  };
  if (std::none_of(members->begin(), members->end(), is_source))
    return make_error("The source book is not part of this series.");
  auto source = load_member_book(std::string(source_project));
  if (!source) return make_error("The source book could not be opened, so no styles were pushed.");
  const auto& profiles = source->book.style_profiles;
  auto chosen = std::find_if(profiles.begin(), profiles.end(),
                             [&](const model::StyleProfile& p) { return p.id == profile_id; });
  if (chosen == profiles.end())
    return make_error("That style profile could not be found in the source book.");
  const model::StyleProfile profile = *chosen;
  std::vector<model::SeriesBookOutcome> outcomes;
  for (const model::SeriesBookRef& member : *members) {
    if (is_source(member)) continue;
    outcomes.push_back(
        outcome_of(member.project_path, push_style_into_member_book(member.project_path, profile)));
  }
  return outcomes;
}

Result<std::vector<model::SeriesStaleBook>> series_stale_books_task(const fs::path& registry,
                                                                    const fs::path& shared_blocks,
                                                                    std::string_view series_id) {
  auto members = series_members(registry, series_id);
  if (!members) return std::move(members).take_error();
  auto blocks = read_shared_blocks(shared_blocks);
  if (!blocks) return std::move(blocks).take_error();
  const std::vector<Result<MemberBook>> loaded = open_member_books(*members);
  std::vector<model::SeriesStaleBook> outcomes;
  for (std::size_t i = 0; i < members->size(); ++i) {
    model::SeriesStaleBook row{(*members)[i].project_path, {}, false, std::nullopt};
    if (!loaded[i]) {
      row.error = loaded[i].error();
    } else {
      const model::Book& book = loaded[i]->book;
      if (auto stale = stale_shared_blocks_of_book(book, *blocks))
        row.stale_shared_blocks = std::move(*stale);
      const auto stored = book.also_by.value_or(std::vector<model::AlsoByEntry>{});
      row.also_by_stale = json::to_value(stored) != json::to_value(also_by_list_for_member(loaded, i));
    }
    outcomes.push_back(std::move(row));
  }
  return outcomes;
}

Result<std::vector<model::SeriesExportOutcome>> series_batch_export_task(
    const fs::path& registry, std::string_view series_id, const model::ReleasePreset& preset, bool watermark,
    const ReleasePackExport& export_book, const ExportRowDone& row_done) {
  if (preset.formats.empty()) return make_error("No formats selected for the release pack.");
  auto members = series_members(registry, series_id);
  if (!members) return std::move(members).take_error();
  model::ReleasePreset used = preset;
  used.watermark = watermark || preset.watermark;
  std::vector<model::SeriesExportOutcome> outcomes;
  for (const model::SeriesBookRef& member : *members) {
    model::SeriesExportOutcome row{member.project_path, false, {}, std::nullopt};
    auto loaded = load_member_book(member.project_path);
    if (!loaded) {
      row.error = loaded.error();
    } else if (auto artifacts = export_book(loaded->book, member.project_path, used); !artifacts) {
      row.error = artifacts.error();
    } else {
      row.artifacts = std::move(*artifacts);
      row.ok = std::all_of(row.artifacts.begin(), row.artifacts.end(),
                           [](const model::ReleaseArtifact& a) { return a.ok; });
    }
    if (row_done) row_done(row, outcomes.size(), members->size());
    outcomes.push_back(std::move(row));
  }
  return outcomes;
}

Result<std::vector<model::SeriesBookOutcome>> series_apply_also_by_task(const fs::path& registry,
                                                                        std::string_view series_id) {
  StorageGuard guard = storage_lock();
  auto members = series_members(registry, series_id);
  if (!members) return std::move(members).take_error();
  // Every list is built from the books as they were before any of them changed.
  std::vector<Result<MemberBook>> loaded = open_member_books(*members);
  std::vector<model::SeriesBookOutcome> outcomes;
  for (std::size_t i = 0; i < members->size(); ++i) {
    const std::string& project = (*members)[i].project_path;
    if (!loaded[i]) {
      outcomes.push_back({project, false, loaded[i].error()});
      continue;
    }
    std::vector<model::AlsoByEntry> list = also_by_list_for_member(loaded, i);
    if (auto snapshot = snapshot_saved_book(project, "also-by-sync"); !snapshot) {
      outcomes.push_back({project, false, snapshot.error()});
      continue;
    }
    model::Book book = loaded[i]->book;
    book.also_by = std::move(list);
    book.updated_at = current_timestamp();
    if (!save_updated_member_book(project, book)) {
      outcomes.push_back({project, false, std::string(kNotSaved)});
      continue;
    }
    outcomes.push_back({project, true, std::nullopt});
  }
  return outcomes;
}

}  // namespace sorvel::persistence
