/*
 * Opens the books a series refers to and turns each into a row that carries either the book's
 * values or the reason it did not open. Both kinds of row go through `load_member_book`, which
 * reads the project and then applies the experimental-branch check, so they agree on what counts
 * as a member. No book is kept between calls, so summaries and match values each load the books
 * again. Export times come from a separate walk of the folder tree, which does not need the book
 * to open.
 */
#include "src/persistence/series/member_books.hpp"

#include <sys/stat.h>

#include <set>
#include <system_error>

#include "src/domain/story_blocks/word_counts.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/folder_walks.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/series/series_list.hpp"
#include "src/persistence/world/store/world_file_store.hpp"

namespace sorvel::persistence {

namespace fs = std::filesystem;

namespace series_store {

// Equal texts are accepted before the disk is asked, which is how the path of a deleted folder
// still matches itself. Two different texts match only when both canonicalise.
bool paths_equivalent(std::string_view a, std::string_view b) {
  if (a == b) return true;
  auto ca = canonical_path(fs::path(a));
  if (!ca) return false;
  auto cb = canonical_path(fs::path(b));
  return cb && *ca == *cb;
}

}  // namespace series_store

namespace {

// The result is a view into the argument and lives no longer than that text. "a/x.bookproj//"
// gives "a/x.bookproj", and "/" gives the empty text.
std::string_view without_any_trailing_separators(std::string_view path) {
  while (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
  return path;
}

}  // namespace

// Loading the list first settles pending registry journals, so this question can fail for reasons
// other than a missing entry; a failure answers false, just as an unlisted project does.
bool is_series_member(const fs::path& registry, std::string_view project) {
  auto list = load_series_list(registry);
  if (!list) return false;
  const std::string_view bare = without_any_trailing_separators(project);
  for (const model::Series& series : *list) {
    for (const model::SeriesBookRef& book : series.books) {
      // Comparing the trimmed texts first lets "x.bookproj/" match "x.bookproj" even when the
      // folder is gone and neither can be canonicalised.
      if (without_any_trailing_separators(book.project_path) == bare ||
          series_store::paths_equivalent(book.project_path, project))
        return true;
    }
  }
  return false;
}

Result<void> refuse_branch_world(const fs::path& world_file) {
  auto opened = load_world_for_write(world_file);
  if (!opened) return std::move(opened).take_error();
  // The loader succeeds with an optional, and a filled one is what gets the World refused here; an
  // empty one lets it through.
  if (opened->has_value())
    return make_error(
        "A branch World cannot become a shared canonical World through path repair, seeding or promotion. "
        "Review and accept its selected changes into canon instead.");
  return {};
}

Result<MemberBook> load_member_book(const fs::path& folder) {
  auto loaded = load_project(folder);
  if (!loaded)
    return make_error(
        "This book could not be opened. Check that the project folder still exists and is a valid Sorvel "
        "project.");
  // This check needs the metadata, so it can only follow the load. Its message is passed on as it
  // is, unlike the loader's.
  if (auto r = refuse_branch_member(folder, loaded->book.metadata.experimental_branch); !r)
    return std::move(r).take_error();
  return MemberBook{std::move(loaded->manifest), std::move(loaded->book)};
}

Result<void> refuse_branch_member(const fs::path& folder,
                                  const std::optional<model::ExperimentalBranch>& branch) {
  // "x.bookproj/" names the same project as "x.bookproj": its containing folder is the one that
  // may hold the branch record, not the project folder itself.
  std::error_code ec;
  const std::optional<fs::path> parent = parent_of(folder);
  // A bare relative name such as "x.bookproj" has an empty parent, so no marker is looked for.
  // Passing `ec` keeps a failed lookup from throwing; it then counts as no marker, and the book's
  // own record decides.
  const bool branch_marker = parent && !parent->empty() && fs::exists(*parent / "branch.json", ec);
  if (branch || branch_marker)
    return make_error(
        "An experimental branch cannot be a canonical series member. Remove it from this series and review "
        "its selected changes from the original book instead.");
  return {};
}

std::optional<std::string> latest_export_time(const fs::path& folder) {
  std::optional<std::chrono::sys_time<std::chrono::nanoseconds>> newest;
  // Links to folders are followed; each real folder is walked once, so a link back up the tree
  // cannot keep the walk going.
  std::set<fs::path> walked;
  const fs::path exports = folder / "exports";
  std::vector<fs::path> pending{exports};
  // The starting folder is recorded too, so a link below it that points back to it is not queued.
  if (auto real = canonical_path(exports)) walked.insert(*real);
  while (!pending.empty()) {
    const fs::path current = std::move(pending.back());
    pending.pop_back();
    // The exports folder itself may be a link (kept on another disk); it is followed too.
    auto entries = current == exports ? list_folder_reached_through_links(current) : list_folder(current);
    // A folder that cannot be listed adds nothing and the walk goes on; a missing "exports" folder
    // therefore ends with no time at all.
    if (!entries) continue;
    for (const FolderEntry& entry : *entries) {
      if (entry.type == EntryType::Folder) {
        pending.push_back(current / entry.name);
        // A real folder is queued whatever the set holds. Recording its real path is for the
        // links: one met later that leads here is not followed.
        if (auto real = canonical_path(current / entry.name)) walked.insert(*real);
        continue;
      }
      if (entry.type == EntryType::Link) {
        auto target = followed_metadata(current / entry.name);
        // A link whose target is missing, unreadable or not a folder falls through and is dated
        // like a file.
        if (target && target->has_value() && S_ISDIR((*target)->st_mode)) {
          // The resolved path is queued instead of the link, so `list_folder` gets a real folder.
          // A link to a folder already recorded is passed over, and its own time does not count.
          if (auto real = canonical_path(current / entry.name); real && walked.insert(*real).second)
            pending.push_back(*real);
          continue;
        }
      }
      // Files, links to files, dangling links and anything else count by the listing's time.
      const std::chrono::sys_time<std::chrono::nanoseconds> time{
          std::chrono::seconds(entry.modified.tv_sec) + std::chrono::nanoseconds(entry.modified.tv_nsec)};
      // Nanoseconds take part in the comparison: of two files stamped in the same second, the one
      // with the larger fraction wins.
      if (!newest || time > *newest) newest = time;
    }
  }
  if (!newest) return std::nullopt;
  return format_timestamp(*newest);
}

model::MatchValues collect_match_values(const model::Book& book) {
  const model::BookMetadata& meta = book.metadata;
  const model::PrintExportSettings& print = book.export_settings.print;
  const model::PageSettings& page = print.page_settings;
  model::MatchValues values;
  values.author = meta.author_name;
  values.publisher = meta.publisher;
  values.language = meta.language;
  // A book without a keyword list and one with an empty list give the same value, so they do not
  // differ when matched.
  values.keywords = meta.keywords.value_or(std::vector<std::string>{});
  values.trim = {page.trim_width_in, page.trim_height_in, print.trim_size_name};
  values.binding = print.binding;
  values.margins = {page.margin_top_in, page.margin_bottom_in, page.margin_inside_in, page.margin_outside_in};
  // Without bleed settings the value stays unset, which keeps "not set" apart from "set but
  // disabled".
  if (print.bleed) values.bleed = model::MatchBleed{print.bleed->enabled, print.bleed->size_mm};
  return values;
}

model::SeriesSummaryRow summarize_member_book(const model::SeriesBookRef& ref) {
  model::SeriesSummaryRow row;
  row.project_path = ref.project_path;
  row.position = ref.position;
  // Read before the book is opened and independent of it, so a member that fails to load still
  // shows when it was last exported.
  row.last_export_at = latest_export_time(ref.project_path);
  auto member = load_member_book(ref.project_path);
  if (!member) {
    // On failure only the path, position, export time and error are filled; the other fields keep
    // their defaults.
    row.error = member.error();
  } else {
    row.title = member->book.metadata.title;
    row.author_name = member->book.metadata.author_name;
    row.word_count = domain::book_word_total(member->book);
    row.updated_at = member->manifest.updated_at;
  }
  return row;
}

model::SeriesMatchRow collect_match_row(const model::SeriesBookRef& ref) {
  model::SeriesMatchRow row;
  row.project_path = ref.project_path;
  row.position = ref.position;
  auto member = load_member_book(ref.project_path);
  if (!member) {
    // The path and position are already set, so the row can still be tied to its member when there
    // are no values.
    row.error = member.error();
  } else {
    row.title = member->book.metadata.title;
    row.values = collect_match_values(member->book);
  }
  return row;
}

std::vector<model::SeriesSummaryRow> series_book_summaries(const std::vector<model::SeriesBookRef>& refs) {
  std::vector<model::SeriesSummaryRow> rows;
  // Failures stay inside their row, so the result has as many rows as there are references.
  for (const model::SeriesBookRef& ref : refs) rows.push_back(summarize_member_book(ref));
  return rows;
}

std::vector<model::SeriesMatchRow> series_book_values(const std::vector<model::SeriesBookRef>& refs) {
  std::vector<model::SeriesMatchRow> rows;
  for (const model::SeriesBookRef& ref : refs) rows.push_back(collect_match_row(ref));
  return rows;
}

}  // namespace sorvel::persistence
