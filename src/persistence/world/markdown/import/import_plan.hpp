// The plan of a Markdown import: for every note, whether it adds, updates or skips an entry, the
// entry and its connections before and after, and every problem found. Pure: nothing is written.
// `same_picture` compares a picture brought back with the World's own, so one unchanged keeps its name.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/style/feature_records.hpp"
#include "src/persistence/world/markdown/import/note_mapping.hpp"
#include "src/persistence/world/markdown/markdown_sources.hpp"

namespace sorvel::persistence {

struct MarkdownImportRow {
  std::string path;
  std::string name;
  std::string kind;
  std::string action;
  std::string target_id;
  std::vector<std::string> candidates;
  json::Value before;  // null when there is no entry
  json::Value after;
  json::Array before_connections;
  json::Array after_connections;
  Issues issues;
};

struct MarkdownImportPlan {
  std::string revision;
  std::vector<MarkdownImportRow> rows;
  std::size_t added = 0;
  std::size_t updated = 0;
  std::size_t skipped = 0;
  bool can_import = false;
  json::Value planned_world;
  NoteMedia new_media;
};

Result<MarkdownImportPlan> plan_markdown_import(const json::Value& world,
                                                const domain::MarkdownSourceFiles& sources,
                                                const std::vector<model::markdown_import::Choice>& choices,
                                                const std::string& source_list,
                                                const SamePicture& same_picture = {});

json::Value markdown_import_plan_json(const MarkdownImportPlan& plan);

}  // namespace sorvel::persistence
