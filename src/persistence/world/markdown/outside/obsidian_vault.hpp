// An Obsidian vault read as Markdown notes for the World's reviewed import: wiki links and
// embedded pictures are found by note name, path or alias anywhere in the vault and rewritten
// into links the import resolves; what cannot be found is reported and left as its text.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"
#include "src/persistence/world/markdown/markdown_sources.hpp"
#include "src/persistence/world/markdown/outside/import_source_folder.hpp"

namespace sorvel::persistence {

struct VaultNoteLink {
  std::string note;
  std::string target;
};

struct VaultNotesReport {
  std::size_t notes = 0;
  std::size_t pictures = 0;
  std::size_t links = 0;
  std::vector<std::string> excluded;
  std::vector<VaultNoteLink> unresolved;
};

json::Value vault_notes_report_json(const VaultNotesReport& report);

struct VaultNotes {
  MarkdownSourceFiles sources;
  VaultNotesReport report;
};

// From files already read (relative path -> bytes), so other folder-shaped sources share it.
Result<VaultNotes> vault_notes_from_files(const std::map<std::string, std::string>& files,
                                          std::vector<std::string> excluded);

Result<VaultNotes> read_obsidian_vault_notes(const std::filesystem::path& root);

}  // namespace sorvel::persistence
