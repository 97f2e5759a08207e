// Tables: columns fitted to the text column (natural widths when they fit, else the wide
// columns share what the narrow ones leave), cells wrapped to their column, the header repeated
// on every page the table runs onto, rows kept whole when they fit a page and split line by line
// when they do not, and rules by the style's table look (classic, grid, plain, boxed).
#pragma once

#include <vector>

#include "model/story/story.hpp"
#include "src/domain/layout/hyphenation/hyphenator.hpp"
#include "src/export/print/context/writer_context.hpp"

namespace sorvel::print {

// The column widths (mm) for the header and rows at the size with `gap_mm` between columns
// (one em when negative): cells measured unbroken, a column never narrower than its widest word
// while the widest words fit the room together; when they cannot, each column gets a share of
// the room by its widest word and its words are broken inside to fit.
std::vector<float> table_column_widths(const PdfWriterContext& context, const model::TableBlock& table,
                                       float size_pt, float gap_mm = -1);

// How a table is set: its columns, the size its cells are set at and the gap between columns.
struct TableFit {
  std::vector<float> widths;
  float size_pt = 0;
  float gap_mm = 0;
};

// The table at the size with one em between columns when its widest words fit the measure; else
// with the gap narrowed to half an em, then the size lowered step by step to seven tenths of
// it, so that cells stand apart instead of running into their neighbours.
TableFit fit_table(const PdfWriterContext& context, const model::TableBlock& table, float size_pt);

// A word too long for its column breaks where the book's hyphenation allows (the print's own
// patterns) when its start fits, else between letters.
void draw_table_block(PdfWriterContext& context, const model::TableBlock& table, float size_pt,
                      const domain::Hyphenator* hyphenator = nullptr);

}  // namespace sorvel::print
