// A Word document (a "story bible") read for a new World:
// the whole document becomes one lore entry named after the file, its pictures World pictures.
// The package is tested first (see docx_package.hpp); the text comes from the manuscript
// importer's reading of a staged copy.
#pragma once

#include <filesystem>
#include <map>
#include <optional>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "src/persistence/world/markdown/markdown_sources.hpp"
#include "src/persistence/world/markdown/outside/docx_package.hpp"

namespace sorvel::persistence {

// One text run as Markdown: escaped, a note reference in brackets, bold and italic as asterisks
// around the words (white space at the ends stays outside them); every other mark dropped.
std::string markdown_text_run(const model::TextRun& run);
// One table line of `columns` cells, each an escaped JSON string literal ("" when missing).
std::string markdown_table_row(std::size_t columns, const std::vector<std::string>& cells);

// The sections of an imported document as Markdown; `pictures` maps the book's asset ids to the
// World picture names. Raises the report's counters.
Result<std::string> docx_sections_to_markdown(const std::vector<model::Section>& sections,
                                              const std::map<std::string, std::string>& pictures,
                                              const std::string& source_name, DocxImportReport& report);

// The document read and rendered: the Markdown body (none when the report blocks the import),
// the pictures by World picture name, the source's bytes, and the identity digest of its path.
struct DocxMapping {
  DocxImportReport report;
  std::optional<std::string> body;
  std::map<std::string, std::string> pictures;
  std::string source;
  std::string digest;  // SHA-256 of the path as given
  std::string name;    // the file name without its extension
};
// The most the pictures of one document, with the document itself, may bring into the World.
inline constexpr std::uint64_t kDocxAssetLimit = 268'435'456;
Result<DocxMapping> map_docx_document(const std::filesystem::path& source,
                                      std::uint64_t asset_limit = kDocxAssetLimit);

}  // namespace sorvel::persistence
