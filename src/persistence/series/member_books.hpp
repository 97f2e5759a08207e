// Opening the member books of a series and the rows the series overview shows for them. A
// member that cannot be opened still gets its row, carrying the reason, so one broken book
// never fails a series command.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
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

// The manifest and book of a member, or the text for the author: the loader's own message is
// replaced by one plain sentence, and an experimental branch is refused.
Result<MemberBook> load_member_book(const std::filesystem::path& folder);

// Refuses the working copy of an experimental branch as a member: a book carrying the branch
// record, or a project whose containing folder holds the branch's "branch.json".
Result<void> refuse_branch_member(const std::filesystem::path& folder,
                                  const std::optional<model::ExperimentalBranch>& branch);

// The newest file time below the project's "exports" folder (sub-folders walked; links are not
// followed, so a link loop cannot keep the walk going), as stored timestamps are written;
// nothing when there is no file.
std::optional<std::string> latest_export_time(const std::filesystem::path& folder);

// The eight settings the books of a series are matched on.
model::MatchValues collect_match_values(const model::Book& book);

// One row per reference, in the order given.
std::vector<model::SeriesBookSummary> series_book_summaries(const std::vector<model::SeriesBookRef>& refs);
std::vector<model::SeriesBookValuesRow> series_book_values(const std::vector<model::SeriesBookRef>& refs);

}  // namespace sorvel::persistence
