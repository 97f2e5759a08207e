// An extracted Notion "Markdown & CSV" export as a whole new World: one lore entry for every page
// and every database (a database shown as a Markdown table), links between pages as World links,
// the export's pictures as World pictures, and every file of the export kept unchanged under
// "world/notion-source/". Only reads; the import that replaces the World writes.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "src/persistence/world/markdown/outside/notion/notion_records.hpp"
#include "src/persistence/world/markdown/outside/outside_world.hpp"

namespace sorvel::persistence::notion {

struct NotionMapping {
  std::string world_json;  // pretty, two spaces
  std::vector<std::string> folders;
  NotionImportReport report;
  std::map<std::string, std::string> assets;  // path under the World's folder -> bytes
};

// From files already read from the export (relative path -> bytes) and its folder's name.
Result<NotionMapping> map_notion_files(const std::string& source, const std::string& name,
                                       std::map<std::string, std::string> files,
                                       std::vector<std::string> folders, std::vector<std::string> excluded);

Result<NotionMapping> map_notion_export(const std::filesystem::path& export_folder);

// The page's name from a level-1 heading that opens it, when it has a usable one.
std::optional<std::string> opening_title(std::string_view page_text);
// The name a page or database takes from its file name (the Notion id dropped).
std::string title_from_file_name(std::string_view path);
// True when the page holds an HTML block or inline HTML.
bool has_raw_html(std::string_view page_text);

}  // namespace sorvel::persistence::notion

namespace sorvel::persistence {
// The mapping as the import that replaces a World takes it.
Result<OutsideWorld> read_notion_world(const std::filesystem::path& export_folder);
}  // namespace sorvel::persistence
