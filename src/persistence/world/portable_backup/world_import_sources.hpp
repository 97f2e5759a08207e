// The import formats of a whole World and the reader of each: "portable" (a folder the portable
// export wrote, read by the import itself) and the outside sources, whose readers only compute a
// World as JSON text, the files to stage beside it and a report. A format joins by one row of the
// table in world_import_sources.cpp.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "model/world/results/import_reports.hpp"

namespace sorvel::persistence {

struct WorldSourceReading {
  std::string world_json;
  std::map<std::string, std::string> files;  // relative to the World folder ("world/…")
  std::vector<std::string> folders;
  model::WorldSourceReport report;
};

using WorldSourceReader = Result<WorldSourceReading> (*)(const std::filesystem::path& source);

// The formats in review order: portable, obsidian, notion, docx, scrivener.
const std::vector<std::string_view>& world_import_formats();

// The reader of an outside format (the canonical source path in). "portable" has none; a format
// this build cannot read answers its refusal, an unknown one "Unknown World import format.".
Result<WorldSourceReader> world_source_reader(std::string_view format);

}  // namespace sorvel::persistence
