// The text of a block set as a paragraph of its own: the record a block kind fills (a quotation,
// a list item, a note, the parts of a letter or a recipe) and the routine that sets it at the
// cursor, flush left and unjustified.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/story/parts.hpp"
#include "src/export/print/driver/composition.hpp"

namespace sorvel::print {

struct ParagraphRequest {
  std::vector<model::TextRun> runs;
  std::string first_line_marker;  // before the first line: a list's bullet or number, a note's marker
  std::string indent_text;        // every line indented by this text's width in the slot and face
  domain::TextSlot slot;
  std::uint64_t line_length_estimate = 1;  // characters a line holds where no body font measures them
  float size_pt = 0;
  float measure_mm = 0;  // the line width
  std::uint8_t lead_face = domain::face_regular;
  std::uint8_t face = domain::face_regular;  // merged into every run's own face
  bool redaction = false;                    // runs of U+2588 print as bars
};

// A block's request as it stands unless the kind says otherwise: no marker, no indent, the body
// slot, the block's size, the text width and the characters a line of it holds, upright.
ParagraphRequest block_paragraph_request(const PdfWriterContext& context, std::vector<model::TextRun> runs,
                                         float size_pt);

// Sets the request at the cursor. Among centred lines its lines go over wherever the fit rule
// sends them; elsewhere they keep to one page where they can. A run set larger than the request
// opens its line as far as it needs.
void draw_paragraph_request(Composition& composition, const ParagraphRequest& request, bool centered);

}  // namespace sorvel::print
