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

namespace sorvel::importers {

struct ImportedRun {
  std::string text;
  bool bold = false, italic = false, underline = false, strikethrough = false;
  bool small_caps = false, superscript = false, subscript = false, code = false;
  std::optional<std::string> color;          // "#RRGGBB"
  std::optional<std::string> link_relationship;  // inside a hyperlink element
  std::optional<std::string> link_target;        // inside a HYPERLINK field
  std::optional<std::string> footnote_id, endnote_id;
  std::optional<std::uint32_t> size, complex_size;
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
  std::optional<ListReference> list;

  std::string text() const {
    std::string out;
    for (const auto& run : runs) out += run.text;
    return out;
  }
};

struct ImportedTableRow {
  std::vector<std::vector<std::string>> cells;  // the texts of each cell
  bool header = false;
};

struct ImportedTable {
  std::vector<ImportedTableRow> rows;
};

using ImportedBlock = std::variant<ImportedParagraph, ImportedTable>;

using NoteMap = std::map<std::string, std::vector<ImportedParagraph>>;

// Everything the assembly needs of one document.
struct DocumentParts {
  std::vector<ImportedBlock> blocks;
  std::map<std::string, std::string> relationships;  // id -> target
  NoteMap footnotes, endnotes;
  std::map<std::string, model::ImageAsset> pictures;  // relationship id -> staged picture
  std::map<std::string, bool> bullet_lists;            // numbering id -> bullets (else numbers)
};

struct TrackedChangeCounts {
  std::uint64_t insertions = 0;
  std::uint64_t deletions = 0;
};

}  // namespace sorvel::importers
