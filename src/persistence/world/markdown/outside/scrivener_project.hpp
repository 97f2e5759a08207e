// A Scrivener project's text documents outside its manuscript (research, character and place
// sheets) read for a new World: one entry per document, its kind
// taken from the binder folders that enclose it, the folders kept as tags.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "model/world/results/import_reports.hpp"
#include "src/persistence/world/markdown/markdown_sources.hpp"

namespace sorvel::persistence {

using model::ScrivenerImportReport;
using model::ScrivenerWorldDocument;

// The kind a document takes from its enclosing folders, innermost deciding.
std::string scrivener_entry_kind(const std::vector<std::string>& folders);

struct ScrivenerEntry {
  std::string id;
  std::string kind;
  std::string name;
  std::string text;
  std::optional<std::string> synopsis;
  std::vector<std::string> tags;
  std::string path;  // the note path the reviewed import shows
};

struct ScrivenerMapping {
  std::string title;  // the project's title, or its name
  std::vector<ScrivenerEntry> entries;
  ScrivenerImportReport report;
};

// `project`: the ".scriv" folder or the ".scrivx" binder file inside it. Fails with the bare codes
// "WORLD_SCRIVENER_NOTHING_OUTSIDE_DRAFT" and "WORLD_SCRIVENER_TOO_MANY_DOCUMENTS", or the
// project reader's own error.
Result<ScrivenerMapping> map_scrivener_documents(const std::filesystem::path& project);

}  // namespace sorvel::persistence
