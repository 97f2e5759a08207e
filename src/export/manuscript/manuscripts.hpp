// The manuscript files an editor or agent asks for: plain text, Markdown, RTF and one
// self-contained HTML file. Each is rendered whole in memory and written in one atomic write.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "model/book/book.hpp"

namespace sorvel::exporting {

// The documents, rendered from a book already prepared for export.
std::string text_manuscript(const model::Book& book);
// The reading copy of a book or a box-set member, shared by the Markdown export and the book
// archive: the front-matter block (title, and author when there is one) then each section.
std::string write_markdown_document(std::string_view title, std::string_view author,
                                    std::string_view language, const std::vector<model::Section>& sections);
std::string markdown_manuscript(const model::Book& book);
std::string rtf_manuscript(const model::Book& book);

// The four manuscript bodies: under the storage lock, the output refused inside a pending
// recovery, the book prepared for export (branch marks, named styles, text frames read into
// their chapters), rendered, and the file replaced in one atomic write.
Result<void> write_rtf_manuscript(const model::Book& book, const std::filesystem::path& output);
Result<void> write_text_manuscript(const model::Book& book, const std::filesystem::path& output);
Result<void> write_markdown_manuscript(const model::Book& book, const std::filesystem::path& output);
Result<void> write_html_manuscript(const model::Book& book, const std::filesystem::path& output,
                                   const std::filesystem::path& project);

// Appends one section as Markdown: "# " and its title for every kind that has a heading (a
// part or volume always, a chapter with a title, front and back matter by their localized
// titles), a chapter's subtitle, then its blocks; a volume's sections follow in place.
// `exact`: blocks as `story_block_markdown_exact` writes them, for a copy that is read back.
void write_sections_markdown(const model::Section& section, std::string_view language, std::string& out,
                             bool exact = false);

// Appends one section as plain text: headings upper-cased in every language ("ß" as "SS") and
// followed by a blank line, a chapter without a title unheaded, a part or volume always headed;
// a volume's sections follow in place.
void write_section_text(const model::Section& section, std::string& out, std::string_view language);

// "\\", "\{", "\}", ASCII as it is, and "\uN?" per UTF-16 unit (N signed) from U+0080.
std::string escape_rtf(std::string_view text);

// Under the storage lock: refuses an output inside a pending recovery, then replaces the file
// whole. The failure text is the system's own.
Result<void> write_manuscript_file(const std::filesystem::path& output, const std::string& bytes);

}  // namespace sorvel::exporting
