// The portable World export: a complete copy of a saved World (its `world.json`, its `world/`
// media and a readable Markdown view) written into "exports/<stamp>-world" inside the World's own
// folder. Prepare plans it in memory and answers a review with a revision; export plans again,
// refuses a changed plan, writes everything into a hidden staging folder and renames that into
// place, so a run leaves a complete export or none.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/world/results/command_results.hpp"
#include "model/world/world_document.hpp"
#include "src/persistence/world/portable_media/portable_media_check.hpp"

namespace sorvel::persistence {

// "%Y-%m-%d-%H%M%S" of now (UTC), "-" and the first 8 characters of a new UUID.
std::string new_portable_export_stamp();
// 1 to 100 bytes of ASCII letters, digits, "-" and "_".
bool is_valid_portable_stamp(std::string_view stamp);

// The review is answered to the window as it is planned.
using PortableExportReview = model::PortableExportReview;

struct PortableExportPlan {
  PortableExportReview review;
  std::filesystem::path world_root;
  std::filesystem::path destination;
  std::vector<std::string> folders;
  std::map<std::string, std::string> files;
};

struct PortableExportResult {
  std::string folder;
  std::size_t entities = 0;
  std::size_t images = 0;
};
json::Value portable_export_result_json(const PortableExportResult& result);

// Builds the whole plan in memory; writes nothing.
Result<PortableExportPlan> plan_portable_export(const std::filesystem::path& world_file, const std::string& stamp,
                                                const model::World& expected);
Result<PortableExportReview> prepare_portable_export(const std::filesystem::path& world_file,
                                                     const std::string& stamp, const model::World& expected);
Result<PortableExportResult> export_portable_world(const std::filesystem::path& world_file,
                                                   const std::string& stamp, const model::World& expected,
                                                   const std::string& revision);

}  // namespace sorvel::persistence
