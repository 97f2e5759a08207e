// Writing a reviewed promotion restore into the original book as one journalled transaction,
// marked as pending by `.world-promotion-restore.json` beside the series registry (created by a
// link, never over another), and finishing or rolling back a restore that was interrupted, once
// the marker's series, book, shared World and retained receipt are proved to be the same.
#pragma once

#include <filesystem>
#include <string>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/feature/feature.hpp"
#include "model/world/history.hpp"

namespace sorvel::persistence {

inline constexpr const char* kPromotionRestoreMarker = ".world-promotion-restore.json";
inline constexpr const char* kPromotionRestoreJournal = ".world-promotion-restore-journal";

// Pending registry recoveries finished first, a new restore identity and time.
Result<model::promotion_restore::Review> prepare_promotion_restore(const std::filesystem::path& registry,
                                                                   const std::string& series_id);

// Only the review's series, id, time and revision are used; everything else is planned again.
// Answers the World written to the book.
Result<json::Value> apply_promotion_restore(const std::filesystem::path& registry,
                                            const model::promotion_restore::Review& review,
                                            bool replace_changed_assets);

// The positional form of the pending-restore record, from the parsed array, which it consumes;
// the answer is the record or the first element's failure.
Result<model::world_promotion::Record> read_promotion_restore_record_array(json::Value&& array);

// True when a pending restore was finished or rolled back, false when none was pending.
Result<bool> recover_promotion_restore(const std::filesystem::path& registry);
Result<void> remove_promotion_restore_marker(const std::filesystem::path& registry);
Result<std::filesystem::path> promotion_restore_journal(const std::filesystem::path& registry);

// Whether a journal entry (owner "book") is one a restore with this history folder may write.
bool is_promotion_restore_destination(const std::string& history_folder, const std::string& owner,
                                      const std::string& path, bool as_folder);

void install_promotion_restore_recovery();

}  // namespace sorvel::persistence
