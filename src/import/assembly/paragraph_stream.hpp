// The flat stream the DOCX and ODT readers produce and the manuscript assembly consumes:
// paragraphs with their runs, marks, links, note references and pictures, and tables reduced
// to cell texts. Run sizes are in half-points.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "model/book/image_asset.hpp"
#include "src/import/docx_importer/docx_styles.hpp"
#include "src/import/formats/document_properties.hpp"
#include "src/import/formats/package_helpers.hpp"

namespace sorvel::importers {

struct ImportedRun {
  std::string text;
  bool bold = false, italic = false, underline = false, strikethrough = false;
  bool small_caps = false, superscript = false, subscript = false, code = false;
  std::optional<std::string> color;              // "#RRGGBB"
  std::optional<std::string> link_relationship;  // inside a hyperlink element
  std::optional<std::string> link_target;        // inside a HYPERLINK field
  std::optional<std::string> footnote_id, endnote_id;
  std::optional<std::uint32_t> size, style_size;
};

struct ListReference {
  std::string numbering_id;
  std::uint32_t level = 0;
};

struct ImportedParagraph {
  std::vector<ImportedRun> runs;
  std::vector<std::string> image_refs;  // relationship ids of the pictures in it
  std::vector<std::string> image_descriptions;
  std::optional<std::string> style_id;
  std::optional<std::string> alignment;
  bool drop_cap = false;
  bool page_break_before = false;
  std::optional<ListReference> list_ref;
  std::optional<std::int64_t> indent_left;     // twips, as written on the paragraph itself
  bool hanging_indent = false;                 // its first line hangs out to the left
  std::optional<std::string> picture_caption;  // a caption paragraph that belongs to its last picture

  std::string text() const {
    std::string out;
    for (const auto& run : runs) out += run.text;
    return out;
  }
};

struct ImportedCell {
  std::vector<std::string> texts;  // one per paragraph with text
  bool has_text = false;           // some run holds text that is not blank
  bool has_non_bold_text = false;  // some such run is not bold
};

struct ImportedTableRow {
  std::vector<ImportedCell> cells;
  bool header_row = false;  // marked as a repeated header row
};

struct ImportedTable {
  std::vector<ImportedTableRow> rows;
  std::optional<std::string> caption;  // from a caption paragraph beside it
};

// A paragraph read inside a table cell adds its trimmed text (when there is any) and what its
// runs say of bold text to the cell; the paragraph itself goes no further.
void add_paragraph_to_cell(const ImportedParagraph& paragraph, ImportedCell& cell);

using ImportedBlock = std::variant<ImportedParagraph, ImportedTable>;

using NoteMap = std::map<std::string, std::vector<ImportedParagraph>>;

// Everything the assembly needs of one document.
struct DocumentParts {
  std::vector<ImportedBlock> blocks;
  std::map<std::string, std::string> relationships;  // id -> target
  NoteMap footnotes, endnotes;
  std::map<std::string, model::ImageAsset> pictures;  // relationship id -> staged picture
  DocxNumbering numbering;                            // ODT: list style name for both ids
  DocumentProperties properties;                      // the package's title, author, description
};

struct TrackedChangeCounts {
  std::uint64_t insertions = 0;
  std::uint64_t deletions = 0;
};

}  // namespace sorvel::importers
