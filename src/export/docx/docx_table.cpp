/*
 * Renders a table block as WordprocessingML text. The column count is settled first, from the
 * widest of the header and body rows, and the same count and cell width then go to the grid and to
 * each row, so the two agree. A caption is written after the table, and it is written too when the
 * table has no columns.
 */
#include "src/export/docx/docx_table.hpp"

#include <algorithm>

#include "src/export/docx/docx_package.hpp"

namespace sorvel::exporting {
namespace {

// The text width of a 6 inch measure, in twentieths of a point, shared out among the columns.
constexpr std::size_t kTableWidthTwips = 8640;

constexpr std::string_view kTableProperties =
    "<w:tblPr><w:tblW w:w=\"5000\" w:type=\"pct\"/><w:tblBorders>"
    "<w:top w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
    "<w:left w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
    "<w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
    "<w:right w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
    "<w:insideH w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
    "<w:insideV w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
    "</w:tblBorders><w:tblLayout w:type=\"fixed\"/>"
    "<w:tblCellMar><w:left w:w=\"80\" w:type=\"dxa\"/><w:right w:w=\"80\" w:type=\"dxa\"/></w:tblCellMar>"
    "<w:tblLook w:val=\"0020\" w:firstRow=\"1\" w:lastRow=\"0\" w:firstColumn=\"0\" w:lastColumn=\"0\" "
    "w:noHBand=\"0\" w:noVBand=\"0\"/></w:tblPr>";

// Rows shorter than the widest are filled with empty cells: Word needs every row on the grid.
std::string row_xml(const std::vector<std::string>& cells, std::size_t columns, const std::string& width,
                    bool header) {
  std::string out = header ? "<w:tr><w:trPr><w:tblHeader/></w:trPr>" : "<w:tr>";
  for (std::size_t i = 0; i < columns; ++i) {
    out += "<w:tc><w:tcPr><w:tcW w:w=\"" + width + "\" w:type=\"dxa\"/></w:tcPr><w:p>";
    // A blank cell keeps its empty paragraph and loses only the run: a WordprocessingML cell must
    // end with a paragraph, or Word reports the file as damaged.
    if (i < cells.size() && !cells[i].empty())
      out += std::string("<w:r>") + (header ? "<w:rPr><w:b/><w:bCs/></w:rPr>" : "") +
             "<w:t xml:space=\"preserve\">" + escape_xml_attr(cells[i]) + "</w:t></w:r>";
    out += "</w:p></w:tc>";
  }
  return out + "</w:tr>";
}

}  // namespace

std::string docx_table(const model::TableBlock& table) {
  std::size_t columns = table.headers.size();
  // A body row may be wider than the header: 2 headers and a row of 3 cells give 3 columns, and
  // the header row is padded with an empty cell.
  for (const auto& row : table.rows) columns = std::max(columns, row.size());
  std::string out;
  if (columns > 0) {
    // Whole division, so a few twips may be lost: 7 columns get 1234 each, 8638 together. The test
    // above keeps the divisor from being zero.
    const std::string width = std::to_string(kTableWidthTwips / columns);
    out = "<w:tbl>" + std::string(kTableProperties) + "<w:tblGrid>";
    for (std::size_t i = 0; i < columns; ++i) out += "<w:gridCol w:w=\"" + width + "\"/>";
    out += "</w:tblGrid>";
    if (!table.headers.empty()) out += row_xml(table.headers, columns, width, true);
    for (const auto& row : table.rows) out += row_xml(row, columns, width, false);
    out += "</w:tbl>\n";
  }
  if (table.caption)
    out += "<w:p><w:pPr><w:pStyle w:val=\"Caption\"/></w:pPr><w:r><w:t xml:space=\"preserve\">" +
           escape_xml_attr(*table.caption) + "</w:t></w:r></w:p>\n";
  return out;
}

}  // namespace sorvel::exporting
