#include "src/persistence/world/portable_backup/world_import_sources.hpp"

#include "src/persistence/world/markdown/outside/notion/notion_mapping.hpp"
#include "src/persistence/world/markdown/outside/outside_world.hpp"
#include "src/persistence/world/markdown/vault/vault_import.hpp"

namespace sorvel::persistence {
namespace {

// A reader of a whole new World from an outside source, as the import takes it.
template <Result<OutsideWorld> (*Read)(const std::filesystem::path&)>
Result<WorldSourceReading> outside_world(const std::filesystem::path& source) {
  auto read = Read(source);
  if (!read) return std::move(read).take_error();
  return WorldSourceReading{std::move(read->world_json), std::move(read->files), std::move(read->folders),
                            std::move(read->report)};
}

// A vault mapped by its own rules.
Result<WorldSourceReading> obsidian_vault(const std::filesystem::path& source) {
  auto read = read_obsidian_vault(source);
  if (!read) return std::move(read).take_error();
  return WorldSourceReading{std::move(read->world_json), std::move(read->assets), std::move(read->folders),
                            std::move(read->report)};
}

struct FormatRow {
  std::string_view format;
  std::string_view shown;    // the source's name as an author knows it
  WorldSourceReader reader;  // none: not built yet
};

// One row per format. Readers of outside sources are added here as they are built.
constexpr FormatRow kFormats[] = {
    {"portable", "a portable World folder", nullptr},
    {"obsidian", "an Obsidian vault", &obsidian_vault},
    {"notion", "a Notion export", &outside_world<read_notion_world>},
    {"docx", "a DOCX story bible", &outside_world<map_docx_world>},
    {"scrivener", "a Scrivener project", &outside_world<map_scrivener_project>},
};

}  // namespace

const std::vector<std::string_view>& world_import_formats() {
  static const std::vector<std::string_view> formats = [] {
    std::vector<std::string_view> out;
    for (const auto& row : kFormats) out.push_back(row.format);
    return out;
  }();
  return formats;
}

Result<WorldSourceReader> world_source_reader(std::string_view format) {
  for (const auto& row : kFormats) {
    if (row.format != format) continue;
    if (!row.reader && format != "portable")
      return make_error("Replacing the World with " + std::string(row.shown) +
                        " is not available in this build.");
    return row.reader;
  }
  return make_error("Unknown World import format.");
}

}  // namespace sorvel::persistence
