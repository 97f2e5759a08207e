// An extracted Notion "Markdown & CSV" export read as notes: pages are notes (their relative links
// resolve like a vault's), and every database row without a page of its own becomes a note of its
// columns beside the database.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "src/persistence/world/markdown/outside/obsidian_vault.hpp"

namespace sorvel::persistence {

// RFC 4180 records: quoted fields may hold commas, doubled quotes and line breaks.
Result<std::vector<std::vector<std::string>>> parse_csv_records(std::string_view text);

// A Notion file name without the 32-letter page id Notion appends ("Harbor 0f3a…" -> "Harbor").
std::string without_notion_id(std::string_view stem);

// From files already read (relative path -> bytes): pages kept, databases turned into notes.
Result<VaultNotes> notion_notes_from_files(const std::map<std::string, std::string>& files,
                                           std::vector<std::string> excluded);

Result<VaultNotes> map_notion_export(const std::filesystem::path& root);

}  // namespace sorvel::persistence
