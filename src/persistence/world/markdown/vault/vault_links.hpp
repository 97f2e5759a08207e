// A vault note's pictures and links rewritten for the World: a picture of a file of the vault
// becomes a World picture (the file copied under a name from its path), a link to another note
// becomes a World link "[[<entry id>|<label>]]". What cannot be mapped stays as written and is
// reported. The same rules serve a Notion export, whose pages link by relative paths.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "json/result.hpp"
#include "src/persistence/world/markdown/vault/note_properties.hpp"

namespace sorvel::persistence {

enum class NoteSourceKind { Vault, NotionExport };

using model::LinkIssueReason;
using model::UnresolvedNoteLink;
using model::VaultImportReport;

// Keys naming note paths; an absent value is a key two different notes claim.
struct NoteLinkIndex {
  std::map<std::string, std::optional<std::string>> by_path;
  std::map<std::string, std::optional<std::string>> by_name;
  NoteSourceKind source_kind = NoteSourceKind::Vault;
};

inline constexpr std::size_t kVaultLinkLimit = 10'000;

NoteLinkIndex build_note_link_index(const std::vector<std::string>& note_paths, NoteSourceKind kind);

// "obsidian-" and the SHA-256 of the note's relative path.
std::string obsidian_entry_id(std::string_view note_path);
// "notion-page-" and the page id in its file name, else "notion-path-" and the path's SHA-256.
std::string notion_entry_id(std::string_view page_path);
// The name without a final ".md", else without a final ".csv" (either in any case).
std::string strip_notion_extension(std::string_view name);
// The 32 hexadecimal digits after the file name's last blank, in lower case.
std::optional<std::string> notion_id_from_path(std::string_view path);
// The target of a page's link taken from the page's folder; nothing when it climbs out or is
// not a plain relative path.
std::optional<std::string> resolve_notion_relative_path(std::string_view page_path, std::string_view target);

// Where a note's body begins after its properties block (the whole note when it never closes).
std::size_t front_matter_end(std::string_view text);

// The image pass: pictures of source files become World pictures, stored in `assets` under
// "world/<asset name>". Never fails.
std::string convert_note_images(const std::string& note_path, std::string_view text,
                                const std::map<std::string, std::string>& source_files,
                                std::map<std::string, std::string>& assets, VaultImportReport& report,
                                NoteSourceKind kind);

// The link pass; fails only past 10,000 links in the whole import.
Result<std::string> convert_note_links(const std::string& note_path, std::string_view text,
                                       const NoteLinkIndex& index, VaultImportReport& report);

}  // namespace sorvel::persistence
