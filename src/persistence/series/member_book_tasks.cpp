#include "src/persistence/series/member_book_tasks.hpp"

#include <algorithm>

#include "json/text.hpp"
#include "model/series/document_copies.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/series/member_books.hpp"
#include "src/persistence/series/series_list.hpp"
#include "src/persistence/series/series_member_walks.hpp"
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

}  // namespace

std::vector<Result<MemberBook>> open_member_books(const std::vector<model::SeriesBookRef>& members) {
  std::vector<Result<MemberBook>> opened;
  opened.reserve(members.size());
  for (const model::SeriesBookRef& member : members) opened.push_back(load_member_book(member.project_path));
  return opened;
}

Result<fs::path> shared_blocks_path() {
  auto home = platform::home_folder();
  if (!home) return std::move(home).take_error();
  return *home / ".sorvel" / "shared-blocks.json";
}

Result<std::vector<std::string>> stale_shared_block_sections(const model::Book& book,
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

model::SeriesBookOutcome push_style_to_book(const model::SeriesBookRef& member,
                                            const model::StyleProfile& profile) {
  return update_member_book(member, "style-push", [&](model::Book& book) {
    auto same = std::find_if(book.style_profiles.begin(), book.style_profiles.end(),
                             [&](const model::StyleProfile& p) { return p.id == profile.id; });
    if (same != book.style_profiles.end()) {
      *same = profile;
    } else {
      book.style_profiles.push_back(profile);
    }
    book.active_style_profile_id = profile.id;
  });
}

Result<std::vector<model::SeriesBookOutcome>> push_series_style_walk(const fs::path& registry,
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
  const model::StyleProfile profile = model::clone_style_profile(*chosen);
  std::vector<model::SeriesBookOutcome> outcomes;
  for (const model::SeriesBookRef& member : *members) {
    if (is_source(member)) continue;
    outcomes.push_back(push_style_to_book(member, profile));
  }
  return outcomes;
}

model::SeriesStaleRow check_member_staleness(const std::vector<model::SeriesBookRef>& members,
                                             std::size_t index, const std::vector<Result<MemberBook>>& opened,
                                             const std::vector<model::SharedBlock>& blocks) {
  model::SeriesStaleRow row{members[index].project_path, {}, false, std::nullopt};
  if (!opened[index]) {
    row.error = opened[index].error();
    return row;
  }
  const model::Book& book = opened[index]->book;
  // A section that cannot be hashed leaves the list empty, unreported.
  if (auto stale = stale_shared_block_sections(book, blocks)) row.stale_shared_blocks = std::move(*stale);
  const auto stored = book.also_by.value_or(std::vector<model::AlsoByEntry>{});
  row.also_by_stale = json::to_value(stored) != json::to_value(also_by_list_for_member(opened, index));
  return row;
}

Result<std::vector<model::SeriesStaleRow>> stale_books_walk(const fs::path& registry,
                                                            const fs::path& shared_blocks,
                                                            std::string_view series_id) {
  auto members = series_members(registry, series_id);
  if (!members) return std::move(members).take_error();
  auto blocks = load_shared_blocks(shared_blocks);
  if (!blocks) return std::move(blocks).take_error();
  const std::vector<Result<MemberBook>> opened = open_member_books(*members);
  std::vector<model::SeriesStaleRow> outcomes;
  for (std::size_t i = 0; i < members->size(); ++i)
    outcomes.push_back(check_member_staleness(*members, i, opened, *blocks));
  return outcomes;
}

model::SeriesExportRow export_member_book(const model::SeriesBookRef& member,
                                          const model::ReleasePreset& preset,
                                          const ReleasePackExport& export_book) {
  model::SeriesExportRow row{member.project_path, false, {}, std::nullopt};
  auto loaded = load_member_book(member.project_path);
  if (!loaded) {
    row.error = loaded.error();
  } else if (auto artifacts = export_book(loaded->book, member.project_path, preset); !artifacts) {
    row.error = artifacts.error();
  } else {
    row.artifacts = std::move(*artifacts);
    row.ok = std::all_of(row.artifacts.begin(), row.artifacts.end(),
                         [](const model::ReleaseArtifact& a) { return a.ok; });
  }
  return row;
}

Result<std::vector<model::SeriesExportRow>> export_series_walk(
    const fs::path& registry, std::string_view series_id, const model::ReleasePreset& preset, bool watermark,
    const ReleasePackExport& export_book, const ExportRowDone& row_done) {
  if (preset.formats.empty()) return make_error("No formats selected for the release pack.");
  auto members = series_members(registry, series_id);
  if (!members) return std::move(members).take_error();
  model::ReleasePreset used = preset;
  used.watermark = watermark || preset.watermark;
  std::vector<model::SeriesExportRow> outcomes;
  for (const model::SeriesBookRef& member : *members) {
    model::SeriesExportRow row = export_member_book(member, used, export_book);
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
