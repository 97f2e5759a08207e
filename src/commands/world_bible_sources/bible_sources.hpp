// Which manuscripts may feed the series bible of one World, and the scenes each offers: a
// read-only check of the author's current books, after proving that the World the front end
// holds still belongs to the stated owner, and refused when anything it read changed meanwhile.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "model/feature/world/world_operations.hpp"
#include "json/result.hpp"
#include "model/feature/feature.hpp"
#include "model/story/story.hpp"
#include "src/app/app_context.hpp"

namespace sorvel::commands {

// One chapter card of a book's outline; keys written in alphabetical order.
struct BibleScene {
  std::optional<std::string> card_status;
  std::string id;
  std::vector<std::string> labels;
  std::optional<std::string> pov;
  std::optional<std::string> synopsis;
  std::string title;
  bool operator==(const BibleScene&) const = default;
};
SORVEL_JSON_RECORD(BibleScene);

struct BibleSourceBook {
  std::string project_path;
  std::string id;
  std::string title;
  std::optional<std::uint32_t> position;
  std::vector<BibleScene> scenes;
  bool operator==(const BibleSourceBook&) const = default;
};
SORVEL_JSON_RECORD(BibleSourceBook);

// A book the overview could not read: its project, title and why.
using BibleSourceIssue = model::BibleSourceIssue;

struct BibleSources {
  std::string world_id;
  std::string world_file;
  std::optional<std::string> branch_label;
  std::vector<BibleSourceBook> books;
  std::vector<BibleSourceIssue> issues;
  bool operator==(const BibleSources&) const = default;
};
SORVEL_JSON_RECORD(BibleSources);

// A file read whole for this check, and the hash of what was read.
struct SourceInput {
  std::filesystem::path path;
  std::string sha256;
};

inline constexpr std::uint64_t kBibleSourceFileLimit = 268'435'456;

// The whole content of one file read for the check, never through a link, within the limit.
Result<std::string> read_source_bytes(const std::filesystem::path& path);

// Every chapter of the outline as a scene; every section needs an identity of its own.
Result<void> collect_bible_scenes(const std::vector<model::Section>& sections,
                                  std::vector<BibleScene>& scenes, std::set<std::string>& seen);

Result<BibleSourceBook> bible_source_project(const std::string& candidate,
                                             std::optional<std::uint32_t> position, bool branches_forbidden,
                                             std::vector<SourceInput>& inputs);

bool source_inputs_changed(const std::vector<SourceInput>& inputs);

// Removes every member book whose identity another member shares (all of them, the first too)
// and adds one issue per removed book after the issues already listed.
void drop_duplicate_book_identities(std::vector<BibleSourceBook>& books, std::vector<BibleSourceIssue>& issues);

Result<BibleSources> bible_sources_for_world(const model::Owner& owner, const std::string& world_file,
                                             const std::string& world_id,
                                             const std::optional<std::string>& branch_label,
                                             const std::filesystem::path& registry);

void register_world_bible_sources_commands(app::AppContext& app);

}  // namespace sorvel::commands
