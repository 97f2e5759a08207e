// What the composition tells the print checks while it sets a book: each set line of running
// text, how each paragraph falls across pages and each picture placed. The recorders are found
// on the writer context; with none installed (an ordinary export) every call returns at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "src/export/print/context/writer_context.hpp"

namespace sorvel::print {

// A count as the 16-bit fields of the line records hold it: larger counts stay at 65535.
inline std::uint16_t saturated_count(std::size_t count) {
  return static_cast<std::uint16_t>(count < 65535 ? count : 65535);
}

// Where a line sits in its paragraph; ragged when the paragraph is not justified.
struct LineInParagraph {
  std::uint16_t index = 0;
  std::uint16_t count = 1;
  bool ragged = false;
};

// One line as drawn, in mm: what the page-quality score is told of it.
struct SetLine {
  LineInParagraph place;
  float measure = 0;        // the width the line is to fill
  float words_width = 0;    // every span at its own width, no space after it
  float natural_width = 0;  // the line at normal spacing
  float space_width = 0;    // one normal space of the line's face at its size
  std::uint32_t gaps = 0;   // word gaps that justification widens
  std::uint16_t spans = 0;
  std::uint16_t words = 0;
  float baseline_mm = 0;
  std::vector<float> gap_centres;  // mm from the page's left edge; justified lines only
  bool justified = false;          // asked for: the paragraph is justified, the line not its last
  bool refused = false;            // asked for, and the justifier did not take the spacing
  bool ends_with_hyphen = false;
};

// Takes this thread's page-score recorder (if any) for a new pass and empties it, so only the
// last pass of a multi-pass composition is what the score sees. The print-risk recorder is the
// pass's own, set by the builder when its request asks for the risks.
void attach_check_recorders(PdfWriterContext& context);

inline bool records_lines(const PdfWriterContext& context) { return context.score_recorder != nullptr; }
inline bool records_risks(const PdfWriterContext& context) { return context.risk_recorder != nullptr; }

void record_set_line(PdfWriterContext& context, const SetLine& line);
// `line_pages` holds the physical page of each of the paragraph's lines, in order.
void record_paragraph_pages(PdfWriterContext& context, const std::vector<std::uint32_t>& line_pages);
void record_picture(PdfWriterContext& context, const std::string& asset_id, float width_mm, float height_mm,
                    std::uint32_t pixel_width, std::uint32_t pixel_height);
// A placed picture left blank on the current page, with why in the print risks' words.
void record_unreadable_picture(PdfWriterContext& context, const std::string& asset_id, std::string reason);
// The current page prints up to its edges (a full-bleed plate, an opener background, artwork),
// which a book without bleed cannot trim cleanly.
void record_page_in_bleed(PdfWriterContext& context);

}  // namespace sorvel::print
