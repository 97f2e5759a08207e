// Opening the member books of a series and the rows the series overview shows for them. A
// member that cannot be opened still gets its row, carrying the reason, so one broken book
// never fails a series command.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "model/series/member_rows.hpp"
#include "model/series/series.hpp"

namespace sorvel::persistence {

struct MemberBook {
  model::ProjectManifest manifest;
  model::Book book;
};

namespace series_store {

// Whether two texts name the same series member: the same text, or both canonicalise to one
// path. A path that cannot be canonicalised (above all, one that no longer exists) matches only
// its own text. The library's index keeps a rule of its own (library_project_check.hpp).
bool paths_equivalent(std::string_view a, std::string_view b);

}  // namespace series_store

// Whether some series lists this project: equal texts once trailing separators are dropped, or
// equivalent paths. A registry that cannot be read lists nothing.
bool is_series_member(const std::filesystem::path& registry, std::string_view project);

// Refuses a World file that belongs to the working copy of an experimental branch: such a World
// never becomes the shared World of a series. The World loader's own failures pass unchanged.
Result<void> refuse_branch_world(const std::filesystem::path& world_file);

// The manifest and book of a member, or the text for the author: the loader's own message is
// replaced by one plain sentence, and an experimental branch is refused.
Result<MemberBook> load_member_book(const std::filesystem::path& folder);

// Refuses the working copy of an experimental branch as a member: a book carrying the branch
// record, or a project whose containing folder holds the branch's "branch.json".
Result<void> refuse_branch_member(const std::filesystem::path& folder,
                                  const std::optional<model::ExperimentalBranch>& branch);

// The newest time below the project's "exports" folder, as stored timestamps are written:
// folders (and links to folders) are walked, every other entry counts with the time the folder
// listing gives it; nothing when there is no such entry.
std::optional<std::string> latest_export_time(const std::filesystem::path& folder);

// The eight settings the books of a series are matched on.
model::MatchValues collect_match_values(const model::Book& book);

// The overview row of one member, and its row of match values.
model::SeriesSummaryRow summarize_member_book(const model::SeriesBookRef& ref);
model::SeriesMatchRow collect_match_row(const model::SeriesBookRef& ref);

// One row per reference, in the order given.
std::vector<model::SeriesSummaryRow> series_book_summaries(const std::vector<model::SeriesBookRef>& refs);
std::vector<model::SeriesMatchRow> series_book_values(const std::vector<model::SeriesBookRef>& refs);

}  // namespace sorvel::persistence
