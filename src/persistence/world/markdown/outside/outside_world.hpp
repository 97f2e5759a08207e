// Outside sources read as a whole new World, for the import that replaces a World: the World as
// pretty-printed JSON text, the files to stage under the World folder ("world/…"), the folders
// they need and the source's report. The readers only compute; nothing is written.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "model/world/results/import_reports.hpp"

namespace sorvel::persistence {

struct OutsideWorld {
  std::string world_json;
  std::map<std::string, std::string> files;
  std::vector<std::string> folders;
  model::WorldSourceReport report;
};

// One entry per text document outside the Draft; the World's id hashes the project path as given.
Result<OutsideWorld> map_scrivener_project(const std::filesystem::path& project);

// One lore entry holding the document as Markdown, its pictures as World pictures and the file
// itself kept under "world/docx-source/"; a blocked document gives a World without entries.
Result<OutsideWorld> map_docx_world(const std::filesystem::path& source);

}  // namespace sorvel::persistence
