// Bringing reviewed Markdown notes into a saved World, and undoing such an import. Every import
// is a batch whose receipt ".world-markdown-<batch id>.json" beside `world.json` keeps each
// touched entry and relation before and after; the World, the receipt and the pictures the notes
// bring are committed in one journalled transaction.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/feature/world/world_operations.hpp"
#include "model/world/results/command_results.hpp"
#include "model/world/world_document.hpp"
#include "src/persistence/world/markdown/import/import_plan.hpp"
#include "src/persistence/world/store/world_import_transaction.hpp"

namespace sorvel::persistence {

std::string markdown_receipt_json(const model::markdown_import::Receipt& receipt);

// The positional forms of a batch's receipt and of one of its changes, from the parsed array,
// which they consume; the answer is the record or the first element's failure.
Result<model::markdown_import::Receipt> read_markdown_import_receipt_array(json::Value&& array);
Result<model::Delta> read_import_delta_array(json::Value&& array);

struct LoadedWorldForImport {
  std::filesystem::path folder;  // canonical
  std::string bytes;
  json::Value value;
};

Result<LoadedWorldForImport> load_world_for_markdown_import(const std::filesystem::path& world_file,
                                                            const model::World& expected);

// The receipt's file name: the batch id as given, which must read as a UUID in one of its
// spellings ("Invalid import batch" otherwise).
Result<std::string> markdown_receipt_file_name(std::string_view batch_id);

struct ReadReceipt {
  std::string bytes;
  model::markdown_import::Receipt receipt;
};
// `listed`: the file's name as the folder lists it (the history reads each receipt it finds),
// else the name made from the batch id.
Result<ReadReceipt> read_markdown_receipt(const std::filesystem::path& folder, std::string_view batch_id,
                                          const std::optional<std::string>& listed = std::nullopt);

Result<model::World> write_markdown_import(const std::filesystem::path& folder,
                                           const std::string& world_bytes, const json::Value& world,
                                           const model::markdown_import::Receipt& receipt,
                                           const std::optional<std::string>& receipt_bytes,
                                           const NoteMedia& media);

struct MarkdownImportRequest {
  std::filesystem::path world_file;
  model::World expected;
  std::vector<std::string> sources;
  std::vector<model::markdown_import::Choice> choices;
};

Result<MarkdownImportPlan> prepare_markdown_import(const MarkdownImportRequest& request);

// The imported World and the batch id that undoes it.
Result<model::MarkdownImportResult> apply_markdown_import(const MarkdownImportRequest& request,
                                                          const std::string& revision);

// Undo and history.
json::Value normalize_entry_json(const json::Value& value);
bool value_links_to_any(const json::Value& value, const std::set<std::string>& ids);
std::set<std::string> created_entry_ids(const model::markdown_import::Receipt& receipt);
std::vector<std::string> markdown_import_conflicts(const json::Value& world,
                                                   const model::markdown_import::Receipt& receipt);

// `registry` is the series registry, resolved by the caller before anything else is read.
Result<model::World> undo_markdown_import(const std::filesystem::path& world_file,
                                          const model::World& expected, std::string_view batch_id,
                                          const std::filesystem::path& registry);

struct MarkdownHistoryRow {
  std::string id;
  std::string created_at;
  std::size_t entries = 0;
  bool undone = false;
  std::vector<std::string> conflicts;
};
Result<std::vector<MarkdownHistoryRow>> markdown_import_history(const std::filesystem::path& world_file,
                                                                const model::World& expected);
json::Value markdown_history_json(const std::vector<MarkdownHistoryRow>& rows);

}  // namespace sorvel::persistence
