// The DOCX manuscript: a WordprocessingML package with a fixed style sheet, the body of the
// book, its PNG, JPEG and GIF pictures and the notes that runs refer to.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/book/book.hpp"
#include "model/style/export_options.hpp"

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

// The pictures and notes gathered while the manuscript is walked; each table is visited in
// ascending order of its id, while the numbers follow the order of first meeting.
struct DocxPackageTables {
  std::map<std::string, DocxImage> images;    // by asset id
  std::map<std::string, DocxNote> footnotes;  // by footnote id
  std::map<std::string, DocxNote> endnotes;   // by endnote id
};

struct DocxExportContext : DocxPackageTables {
  std::map<std::string, std::uint32_t> image_blocks;  // image node id -> drawing id
  std::string language;                               // the book's, for story-block labels
};

// Every block held directly by a section, in reading order; a volume's sections in their place,
// nothing for a part.
void collect_manuscript_nodes(const std::vector<model::Section>& sections,
                              std::vector<const model::ContentNode*>& out);

// The string values of "footnoteRef" and "endnoteRef" members anywhere in a block's JSON form.
void collect_note_references(const json::Value& value, std::set<std::string>& footnotes,
                             std::set<std::string>& endnotes);

// "word/_rels/document.xml.rels": the styles, then each picture, then the note parts.
std::string write_docx_document_rels(const DocxPackageTables& tables);

// The media parts, then "word/footnotes.xml" and "word/endnotes.xml" when they have notes.
std::vector<std::pair<std::string, std::string>> write_docx_media_and_note_parts(
    const DocxPackageTables& tables);

// "DOCX image asset is missing".
std::string docx_missing_asset_error();

// The archive writer's own text for a part it could not add.
std::string zip_error_text(Result<void>&& failed);

// "&", "<", ">", '"', "'" as "&amp;", "&lt;", "&gt;", "&quot;", "&apos;".
std::string escape_xml_attr(std::string_view text);

// One paragraph of runs with its style and an optional leading text; note references known to
// the context become note references, others stay text.
std::string docx_paragraph_runs(const std::vector<model::TextRun>& runs, std::string_view style,
                                std::string_view prefix, const DocxExportContext& context);

// The text of "word/document.xml".
std::string docx_document_xml(const std::vector<model::Section>& sections, std::string_view language,
                              const std::optional<DocxSceneOptions>& scenes,
                              const DocxExportContext& context);

// The package bytes; without a project folder no picture is embedded.
Result<std::string> build_docx_package(const model::Book& book, const std::optional<DocxSceneOptions>& scenes,
                                       const std::optional<std::filesystem::path>& project);

// Under the storage lock: builds the package and replaces the output in one atomic write.
Result<void> write_docx_package(const model::Book& book, const std::filesystem::path& output,
                                const std::optional<DocxSceneOptions>& scenes,
                                const std::optional<std::filesystem::path>& project);

}  // namespace sorvel::exporting
