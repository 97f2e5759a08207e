/*
 * Chooses a reader by format name: "obsidian" takes exactly one folder and gives its note sources
 * with a JSON report, any other format is refused with a message, and an error from the reader is
 * passed on.
 */
#include "src/persistence/world_markdown/outside/outside_notes.hpp"

#include "src/persistence/world_markdown/outside/obsidian_vault.hpp"

namespace sorvel::persistence {

Result<OutsideNotes> read_outside_notes(const std::string& format, const std::vector<std::string>& inputs) {
  if (format == "obsidian") {
    if (inputs.size() != 1) return make_error("Choose one Obsidian vault folder.");
    auto vault = read_obsidian_vault(inputs.front());
    if (!vault) return std::move(vault).take_error();
    return OutsideNotes{std::move(vault->sources), vault_import_report_json(vault->report)};
  }
  return make_error(
      "Choose Markdown notes, an Obsidian vault, a Notion export, a Scrivener project or a DOCX file.");
}

}  // namespace sorvel::persistence
