// Links and pictures of a Notion export's pages turned into the World's own: a link to another
// page of the export becomes "[[entry id|label]]", a picture of the export a World picture. What
// cannot be carried over stays as written and is counted in the report.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "src/persistence/world_markdown/outside/notion/notion_records.hpp"

namespace sorvel::persistence::notion {

inline constexpr std::size_t kExportLinkLimit = 10'000;
inline constexpr const char* kExportLinksExceeded =
    "Notion export exceeds 10,000 note links. Import a smaller export copy.";

// Keys naming a page; a key two pages claim maps to nothing (ambiguous).
struct NoteLinkIndex {
  std::map<std::string, std::optional<std::string>> by_path;
  std::map<std::string, std::optional<std::string>> by_name;
};

NoteLinkIndex build_note_link_index(const std::vector<std::string>& page_paths);

// The name without a final ".md", else without a final ".csv" (either in any case).
std::string strip_notion_extension(std::string_view name);
// The 32 hexadecimal digits after the last space of the file name without its extension, in
// lower case; nothing when they are not there.
std::optional<std::string> notion_id_from_path(std::string_view path);
// "notion-page-" and the page id, else "notion-path-" and the SHA-256 of the path.
std::string notion_entry_id(std::string_view path);
// `target` read from the folder of the page at `page`; nothing when it leaves the export or has
// characters a page path cannot hold.
std::optional<std::string> resolve_notion_relative_path(std::string_view page, std::string_view target);

// The page's pictures of the export's own image files replaced by World pictures; their bytes are
// added to `assets` under "world/<asset name>".
std::string convert_note_images(const std::string& page, std::string_view text,
                                const std::map<std::string, std::string>& files,
                                std::map<std::string, std::string>& assets, NoteConversionReport& report);

// The page's links to other pages replaced by World links; "[[" outside code escaped so that it
// never reads as a World link. Fails only past the export's link limit.
Result<std::string> convert_note_links(const std::string& page, std::string_view text,
                                       const NoteLinkIndex& index, NoteConversionReport& report);

// Inline Markdown as a reader shows its words: escapes resolved, code kept, emphasis, link and
// HTML markup dropped; a line break becomes one space.
std::string inline_plain_text(std::string_view inline_markdown);

}  // namespace sorvel::persistence::notion
