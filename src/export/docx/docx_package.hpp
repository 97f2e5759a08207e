// The DOCX manuscript: a WordprocessingML package with a fixed style sheet, the body of the
// book, its PNG, JPEG and GIF pictures and the notes that runs refer to.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "model/style/export_options.hpp"
#include "src/export/docx/docx_comments.hpp"

namespace sorvel::exporting {

// How the scenes of a chapter are written: the command's own option record.
using model::DocxSceneOptions;

struct DocxImage {
  std::uint32_t number = 0;
  std::string extension;  // "png", "jpeg", "gif"
  std::string mime_type;
  std::string bytes;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct DocxNote {
  std::uint32_t number = 0;
  std::vector<model::TextRun> runs;
};

struct DocxExportContext {
  std::map<std::string, DocxImage> images;           // by asset id
  std::map<std::string, std::uint32_t> image_blocks;  // image node id -> drawing id
  std::map<std::string, DocxNote> footnotes;         // by footnote id
  std::map<std::string, DocxNote> endnotes;          // by endnote id
  DocxComments comments;                             // the book's comment threads
  std::string language;                              // the book's, for story-block labels
};

// "&", "<", ">", '"', "'" as "&amp;", "&lt;", "&gt;", "&quot;", "&apos;".
std::string escape_xml_attr(std::string_view text);

// One paragraph of runs with its style and an optional leading text; note references known to
// the context become note references, others stay text. The passages of block `block_id` that
// comment threads are on are marked.
std::string docx_paragraph_runs(const std::vector<model::TextRun>& runs, std::string_view style, std::string_view prefix,
                                const DocxExportContext& context, const std::string& block_id = {});

// The text of "word/document.xml".
std::string docx_document_xml(const model::Book& book, const std::optional<DocxSceneOptions>& scenes,
                              const DocxExportContext& context);

// The package bytes; without a project folder no picture and no comment is embedded.
Result<std::string> build_docx_package(const model::Book& book, const std::optional<DocxSceneOptions>& scenes,
                                       const std::optional<std::filesystem::path>& project);

// Under the storage lock: builds the package and replaces the output in one atomic write.
Result<void> write_docx_package(const model::Book& book, const std::filesystem::path& output,
                                const std::optional<DocxSceneOptions>& scenes,
                                const std::optional<std::filesystem::path>& project);

}  // namespace sorvel::exporting
