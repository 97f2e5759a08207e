// The whole manuscript as one self-contained HTML file, a working copy to read in a browser or
// print to PDF from: with a style profile, its page geometry as @page rules, its type and its
// fonts and pictures carried inside; without one, a plain page with a fixed style.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "json/result.hpp"
#include "model/book/book.hpp"

namespace sorvel::exporting {

// The document text, or the sentence of the picture that could not be embedded. Without a
// project folder no project fonts and no pictures are embedded. Notes are numbered as print and
// the EPUB number them (`number_notes`).
Result<std::string> write_html_document(const model::Book& book,
                                        const std::optional<std::filesystem::path>& project);

}  // namespace sorvel::exporting
