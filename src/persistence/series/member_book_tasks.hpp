// The tasks that act on every member book of one series: the style push, the stale check, the
// batch export and the "Also by" lists. Each finds the series in the registry, takes its members
// in position order and answers one outcome per member, so one failing book never stops the
// others. None of them changes the registry.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "model/feature/exchange.hpp"
#include "model/series/outcomes.hpp"
#include "model/style/export_options.hpp"
#include "src/persistence/series/member_books.hpp"

namespace sorvel::persistence {

// `shared-blocks.json` in the folder `.sorvel` of the home folder.
Result<std::filesystem::path> shared_blocks_path();

// The author's shared blocks: none when the file is missing.
Result<std::vector<model::SharedBlock>> read_shared_blocks(const std::filesystem::path& path);

// The ids of the book's sections placed from a shared block whose content has changed since
// (a section whose block no longer exists is not stale).
Result<std::vector<std::string>> stale_shared_blocks_of_book(const model::Book& book,
                                                             const std::vector<model::SharedBlock>& blocks);

// Each member opened with `load_member_book`, in the order given: its book or why it did not open.
std::vector<Result<MemberBook>> open_member_books(const std::vector<model::SeriesBookRef>& members);

// The "Also by" entry another member's metadata gives: its title, its series name and its store
// links.
model::AlsoByEntry also_by_entry_from_book(const model::BookMetadata& meta);

// One entry per other member that loaded, in member order.
std::vector<model::AlsoByEntry> also_by_list_for_member(const std::vector<Result<MemberBook>>& members,
                                                        std::size_t index);

// Snapshot "style-push", the profile replacing the one with its id (or appended), made active,
// `updatedAt` now, and the book saved.
Result<void> push_style_into_member_book(const std::filesystem::path& project,
                                         const model::StyleProfile& profile);

Result<std::vector<model::SeriesBookOutcome>> series_push_style_task(const std::filesystem::path& registry,
                                                                     std::string_view series_id,
                                                                     std::string_view source_project,
                                                                     std::string_view profile_id);

Result<std::vector<model::SeriesStaleBook>> series_stale_books_task(
    const std::filesystem::path& registry, const std::filesystem::path& shared_blocks,
    std::string_view series_id);

// The release pack of one loaded book, as its own release-pack export writes it; the export
// commands provide it.
using ReleasePackExport = std::function<Result<std::vector<model::ReleaseArtifact>>(
    const model::Book& book, const std::filesystem::path& project, const model::ReleasePreset& preset)>;

// Told of every row as it is finished, with its place (from 0) and the number of members.
using ExportRowDone =
    std::function<void(const model::SeriesExportOutcome& row, std::size_t index, std::size_t total)>;

Result<std::vector<model::SeriesExportOutcome>> series_batch_export_task(
    const std::filesystem::path& registry, std::string_view series_id, const model::ReleasePreset& preset,
    bool watermark, const ReleasePackExport& export_book, const ExportRowDone& row_done = {});

Result<std::vector<model::SeriesBookOutcome>> series_apply_also_by_task(const std::filesystem::path& registry,
                                                                        std::string_view series_id);

}  // namespace sorvel::persistence
