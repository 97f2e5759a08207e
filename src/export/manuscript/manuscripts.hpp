// The manuscript files an editor or agent asks for: plain text, Markdown, RTF and one
// self-contained HTML file. Each is rendered whole in memory and written in one atomic write.
#pragma once

#include <filesystem>
#include <string>

#include "json/result.hpp"
#include "model/book/book.hpp"

namespace sorvel::exporting {

std::string text_manuscript(const model::Book& book);
std::string markdown_manuscript(const model::Book& book);
std::string rtf_manuscript(const model::Book& book);
// The single-file HTML document of src/export/html, with the project's pictures and fonts inside.
Result<std::string> html_manuscript(const model::Book& book, const std::filesystem::path& project);

// Appends one section as Markdown: "# " and its title for every kind that has a heading (a
// part or volume always, a chapter with a title, front and back matter by their localized
// titles), a chapter's subtitle, then its blocks; a volume's sections follow in place.
void write_sections_markdown(const model::Section& section, std::string_view language, std::string& out);

// "\\", "\{", "\}", ASCII as it is, and "\uN?" per UTF-16 unit (N signed) from U+0080.
std::string escape_rtf(std::string_view text);

// Under the storage lock: refuses an output inside a pending recovery, then replaces the file
// whole. The failure text is the system's own.
Result<void> write_manuscript_file(const std::filesystem::path& output, const std::string& bytes);

}  // namespace sorvel::exporting
