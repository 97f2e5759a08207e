/*
 * Picks the reader for a format name and brings its result into one common shape. Each branch
 * takes exactly one input, hands a reader's error on unchanged, and otherwise moves the note
 * sources out and turns that reader's own report into JSON. A format name that matches no branch
 * ends in an error listing the choices.
 */
#include "src/persistence/world/markdown/outside/outside_notes.hpp"

#include "src/persistence/world/markdown/outside/docx_world.hpp"
#include "src/persistence/world/markdown/outside/notion_export.hpp"
#include "src/persistence/world/markdown/outside/obsidian_vault.hpp"
#include "src/persistence/world/markdown/outside/scrivener_project.hpp"

namespace sorvel::persistence {

Result<OutsideNotes> read_outside_notes(const std::string& format, const std::vector<std::string>& inputs) {
  if (format == "obsidian") {
    // The count is checked before front is called, which needs a vector that is not empty. The
    // other branches keep the same order.
    if (inputs.size() != 1) return make_error("Choose one Obsidian vault folder.");
    auto vault = read_obsidian_vault_notes(inputs.front());
    if (!vault) return std::move(vault).take_error();
    // Only the sources are moved out; the report is a separate member and is still whole when it
    // is converted.
    return OutsideNotes{std::move(vault->sources), vault_notes_report_json(vault->report)};
  }
  if (format == "notion") {
    if (inputs.size() != 1) return make_error("Choose one extracted Notion export folder.");
    auto notion = map_notion_export(inputs.front());
    if (!notion) return std::move(notion).take_error();
    return OutsideNotes{std::move(notion->sources), vault_notes_report_json(notion->report)};
  }
  if (format == "scrivener") {
    if (inputs.size() != 1) return make_error("Choose one Scrivener project.");
    auto project = map_scrivener_project_notes(inputs.front());
    if (!project) return std::move(project).take_error();
    return OutsideNotes{std::move(project->sources), scrivener_import_report_json(project->report)};
  }
  if (format == "docx") {
    if (inputs.size() != 1) return make_error("Choose one Word document.");
    auto document = map_docx_notes(inputs.front());
    if (!document) return std::move(document).take_error();
    return OutsideNotes{std::move(document->sources), docx_import_report(document->report)};
  }
  return make_error(
      "Choose Markdown notes, an Obsidian vault, a Notion export, a Scrivener project or a DOCX file.");
}

}  // namespace sorvel::persistence
