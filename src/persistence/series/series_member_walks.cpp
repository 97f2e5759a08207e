#include "src/persistence/series/series_member_walks.hpp"

#include <algorithm>

#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/series/member_books.hpp"
#include "src/persistence/series/series_list.hpp"
#include "src/persistence/series/series_tasks.hpp"
#include "src/persistence/snapshots/book_snapshots.hpp"

namespace sorvel::persistence {

namespace fs = std::filesystem;

namespace {

Result<model::Series> find_in_registry(const fs::path& registry, std::string_view series_id) {
  auto list = load_series_list(registry);
  if (!list) return std::move(list).take_error();
  const model::Series* found = model::find_series_by_id(*list, series_id);
  if (found == nullptr) return make_error(std::string(kSeriesNotFound));
  return *found;
}

}  // namespace

model::SeriesBookOutcome update_member_book(const model::SeriesBookRef& member, std::string_view reason,
                                            const std::function<void(model::Book&)>& change) {
  StorageGuard guard = storage_lock();
  const std::string& project = member.project_path;
  auto loaded = load_member_book(project);
  if (!loaded) return {project, false, loaded.error()};
  if (auto snapshot = snapshot_saved_book(project, std::string(reason)); !snapshot)
    return {project, false, snapshot.error()};
  model::Book& book = loaded->book;
  change(book);
  book.updated_at = current_timestamp();
  if (!save_updated_member_book(project, book))
    return {project, false, "The updated book could not be saved."};
  return {project, true, std::nullopt};
}

Result<std::vector<model::SeriesSummaryRow>> summarize_series_walk(const fs::path& registry,
                                                                   std::string_view series_id) {
  auto series = find_in_registry(registry, series_id);
  if (!series) return std::move(series).take_error();
  return series_book_summaries(sorted_series_members(*series));
}

Result<std::vector<model::SeriesMatchRow>> collect_series_match_walk(const fs::path& registry,
                                                                     std::string_view series_id) {
  auto series = find_in_registry(registry, series_id);
  if (!series) return std::move(series).take_error();
  return series_book_values(sorted_series_members(*series));
}

Result<std::vector<model::SeriesBookOutcome>> sync_series_metadata_walk(const fs::path& registry,
                                                                        std::string_view series_id,
                                                                        std::string_view series_name) {
  StorageGuard guard = storage_lock();
  auto series = find_in_registry(registry, series_id);
  if (!series) return std::move(series).take_error();
  const auto total = static_cast<std::uint32_t>(series->books.size());
  std::vector<model::SeriesBookOutcome> outcomes;
  for (const model::SeriesBookRef& member : sorted_series_members(*series))
    outcomes.push_back(sync_member_metadata(member, series_name, total));
  return outcomes;
}

model::SeriesBookOutcome sync_member_metadata(const model::SeriesBookRef& member,
                                              std::string_view series_name, std::uint32_t member_count) {
  return update_member_book(member, "series-sync", [&](model::Book& book) {
    book.metadata.series = model::SeriesMetadata{std::string(series_name), member.position, member_count};
  });
}

std::optional<model::SeriesBookOutcome> apply_match_to_book(const model::SeriesBookRef& member,
                                                            std::string_view source_project,
                                                            const model::Book& source,
                                                            const std::vector<model::MatchField>& fields) {
  if (series_store::paths_equivalent(member.project_path, source_project)) return std::nullopt;
  return update_member_book(member, "series-match",
                            [&](model::Book& book) { copy_match_fields(source, book, fields); });
}

void copy_match_fields(const model::Book& source, model::Book& target,
                       const std::vector<model::MatchField>& fields) {
  using model::MatchField;
  const model::PrintExportSettings& from = source.export_settings.print;
  model::PrintExportSettings& to = target.export_settings.print;
  for (const MatchField field : fields) {
    switch (field) {
      case MatchField::author:
        target.metadata.author_name = source.metadata.author_name;
        break;
      case MatchField::publisher:
        target.metadata.publisher = source.metadata.publisher;
        break;
      case MatchField::language:
        target.metadata.language = source.metadata.language;
        break;
      case MatchField::keywords:
        target.metadata.keywords = source.metadata.keywords;
        break;
      case MatchField::trim:
        to.page_settings.trim_width_in = from.page_settings.trim_width_in;
        to.page_settings.trim_height_in = from.page_settings.trim_height_in;
        to.trim_size_name = from.trim_size_name;
        break;
      case MatchField::binding:
        to.binding = from.binding;
        break;
      case MatchField::margins:
        to.page_settings.margin_top_in = from.page_settings.margin_top_in;
        to.page_settings.margin_bottom_in = from.page_settings.margin_bottom_in;
        to.page_settings.margin_inside_in = from.page_settings.margin_inside_in;
        to.page_settings.margin_outside_in = from.page_settings.margin_outside_in;
        break;
      case MatchField::bleed:
        to.bleed = from.bleed;
        break;
    }
  }
}

Result<std::vector<model::SeriesBookOutcome>> apply_series_match_walk(
    const fs::path& registry, std::string_view series_id, std::string_view source_project,
    const std::vector<model::MatchField>& fields) {
  if (fields.empty()) return make_error("Choose at least one thing to match.");
  StorageGuard guard = storage_lock();
  auto series = find_in_registry(registry, series_id);
  if (!series) return std::move(series).take_error();
  const auto is_source = [&](const model::SeriesBookRef& m) {
    return series_store::paths_equivalent(m.project_path, source_project);
  };
  if (std::none_of(series->books.begin(), series->books.end(), is_source))
    return make_error("The book to match is not part of this series.");
  auto source = load_member_book(std::string(source_project));
  if (!source) return make_error("The book to match could not be opened, so nothing was changed.");
  std::vector<model::SeriesBookOutcome> outcomes;
  for (const model::SeriesBookRef& member : sorted_series_members(*series)) {
    if (auto outcome = apply_match_to_book(member, source_project, source->book, fields))
      outcomes.push_back(std::move(*outcome));
  }
  return outcomes;
}

}  // namespace sorvel::persistence
