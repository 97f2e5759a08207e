// Starting a series' shared World: a new empty World, a copy of one member book's World, or the
// promotion of that World (the book's own file goes, an exact backup with its receipt is kept in
// the new folder's `.world-origin`). The scope settles from the registry which series, which
// books and which folders a transfer touches; the plan computes every file and folder it will
// write and one revision over all of it. Both only read.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/feature/world/world_operations.hpp"
#include "model/series/series.hpp"
#include "src/persistence/transactions/journalled_transaction.hpp"

namespace sorvel::persistence {

inline constexpr const char* kSeriesTransferRecord = ".world-series-transfer.json";
inline constexpr const char* kSeriesTransferJournal = ".world-series-transfer-journal";

struct SeriesTransferScope {
  std::string folder_name;    // the shared World folder, inside owner "destination"
  std::string registry_name;  // the registry file, inside owner "registry"
  std::vector<model::world_promotion::Identity> identities;  // first book, then the source
  model::Series series;
  std::string registry_bytes;
  json::Value registry_document;
  TransactionOwners roots;  // "registry", "destination" and, with a source book, "source"
};

// The caller holds the storage lock. `recovering` accepts a series that already has a World.
Result<SeriesTransferScope> resolve_series_transfer_scope(const std::filesystem::path& registry,
                                                          const model::series_transfer::Request& request,
                                                          bool recovering);

struct SeriesTransferPlan {
  model::SeriesTransferReview review;
  SeriesTransferScope scope;
  std::vector<FileChange> files;
  std::vector<DirectoryChange> directories;
  model::SeriesTransferRecord record;
  json::Value world;  // the shared World as written
};

// The same request, World id and time give the same plan while nothing it read changed. The
// caller holds the storage lock.
Result<SeriesTransferPlan> plan_series_transfer(const std::filesystem::path& registry,
                                                const model::series_transfer::Request& request,
                                                const std::string& world_id, const std::string& prepared_at);

// The positional forms of the pending-transfer record, of its request and of a book identity
// (which the promotion restore's record holds too), from the parsed array, which they consume;
// the answer is the record or the first element's failure.
Result<model::SeriesTransferRecord> read_series_transfer_record_array(json::Value&& array);
Result<model::series_transfer::Request> read_series_transfer_request_array(json::Value&& array);
Result<model::world_promotion::Identity> read_book_identity_array(json::Value&& array);

// Two identities are the same book when the roots are the same path and both digests agree.
bool same_identity(const model::world_promotion::Identity& a, const model::world_promotion::Identity& b);

}  // namespace sorvel::persistence
