// The series-wide updates that write series facts or settings into every other member book, one
// book after the other under the storage lock: each book is snapshotted with the operation's
// reason, changed, stamped and saved, and answers its own outcome; nothing is rolled back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "model/feature/exchange.hpp"
#include "model/series/member_rows.hpp"
#include "model/series/outcomes.hpp"
#include "model/series/series.hpp"

namespace sorvel::persistence {

// Open, snapshot with `reason`, change, stamp `updatedAt`, save: one outcome.
model::SeriesBookOutcome update_member_book(const model::SeriesBookRef& member, std::string_view reason,
                                            const std::function<void(model::Book&)>& change);

// The series metadata of one member: the series name exactly as given, the member's position
// and the number of members.
model::SeriesBookOutcome sync_member_metadata(const model::SeriesBookRef& member,
                                              std::string_view series_name, std::uint32_t member_count);
// The named settings of the opened source book copied into one member with snapshot
// "series-match"; none for the source's own entry (any spelling of its path), never changed.
std::optional<model::SeriesBookOutcome> apply_match_to_book(const model::SeriesBookRef& member,
                                                            std::string_view source_project,
                                                            const model::Book& source,
                                                            const std::vector<model::MatchField>& fields);

// Series name exactly as given, the member's position and the number of members.
Result<std::vector<model::SeriesBookOutcome>> sync_series_metadata_walk(const std::filesystem::path& registry,
                                                                        std::string_view series_id,
                                                                        std::string_view series_name);
// One overview row, or one row of match values, per member in position order. Only the registry
// read is under the storage lock; each book is opened under the loader's own.
Result<std::vector<model::SeriesSummaryRow>> summarize_series_walk(const std::filesystem::path& registry,
                                                                   std::string_view series_id);
Result<std::vector<model::SeriesMatchRow>> collect_series_match_walk(const std::filesystem::path& registry,
                                                                     std::string_view series_id);
// Copies the named settings of the source book into every other member.
Result<std::vector<model::SeriesBookOutcome>> apply_series_match_walk(
    const std::filesystem::path& registry, std::string_view series_id, std::string_view source_project,
    const std::vector<model::MatchField>& fields);
void copy_match_fields(const model::Book& source, model::Book& target,
                       const std::vector<model::MatchField>& fields);

}  // namespace sorvel::persistence
