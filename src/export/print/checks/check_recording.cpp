/*
 * Forwards what the composition has just set to the page-score and print-risk recorders, and does
 * nothing when the context holds no such recorder. Line, picture and bleed records take their page
 * from the context at the moment of the call, so they must be made before the page is turned.
 * Paragraph records carry their own list of pages instead and can be made once the whole paragraph
 * is set.
 */
#include "src/export/print/checks/check_recording.hpp"

#include "src/domain/print_checks/recorders/page_score_recorder.hpp"
#include "src/domain/print_checks/recorders/print_risk_recorder.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;

void attach_check_recorders(PdfWriterContext& context) {
  // The slot keeps the collector alive for the whole run of the check that installed it.
  if (auto score = d::current_page_score_collector()) {
    *score = {};
    // The context only borrows the collector. With none installed, its pointer is left as it was.
    context.score_recorder = score.get();
  }
}

void record_set_line(PdfWriterContext& context, const SetLine& line) {
  if (!context.score_recorder) return;
  d::LineSample sample;
  sample.folio = page_label(context);
  sample.gap_centres = line.gap_centres;
  sample.page = context.page_count;
  sample.ratio =
      d::line_stretch_ratio(line.measure, line.natural_width, line.words_width, line.gaps, line.space_width);
  sample.content_width = line.natural_width;
  sample.measure = line.measure;
  sample.space_width = line.space_width;
  sample.y = line.baseline_mm;
  sample.line_index = line.place.index;
  sample.line_count = line.place.count;
  sample.span_count = line.spans;
  sample.word_count = line.words;
  sample.justified = line.justified;
  sample.ragged = line.place.ragged;
  sample.over_loose = line.refused;
  sample.ends_with_hyphen = line.ends_with_hyphen;
  d::record_line_sample(*context.score_recorder, std::move(sample));
}

// Turns the page of each line into break positions, each the number of lines set before a page
// ends. Pages 4, 4, 5 give one break at 2; pages 4, 6 give 1 twice, for the end of page 4 and for
// page 5, which holds no line.
void record_paragraph_pages(PdfWriterContext& context, const std::vector<std::uint32_t>& line_pages) {
  if (!context.risk_recorder || line_pages.empty()) return;
  std::vector<std::uint32_t> breaks;
  for (std::size_t k = 1; k < line_pages.size(); ++k) {
    // A page the paragraph skips (a full-page picture) ends with no line of it.
    for (std::uint32_t page = line_pages[k - 1]; page < line_pages[k]; ++page)
      breaks.push_back(static_cast<std::uint32_t>(k));
  }
  d::record_paragraph_lines(*context.risk_recorder, line_pages.front(),
                            static_cast<std::uint32_t>(line_pages.size()), breaks);
}

void record_picture(PdfWriterContext& context, const std::string& asset_id, float width_mm, float height_mm,
                    std::uint32_t pixel_width, std::uint32_t pixel_height) {
  if (!context.risk_recorder) return;
  d::record_image_placement(*context.risk_recorder,
                            {asset_id, width_mm, height_mm, context.page_count, pixel_width, pixel_height});
}

void record_unreadable_picture(PdfWriterContext& context, const std::string& asset_id, std::string reason) {
  if (context.risk_recorder)
    d::record_unreadable_picture(*context.risk_recorder, asset_id, context.page_count, std::move(reason));
}

void record_page_in_bleed(PdfWriterContext& context) {
  if (context.risk_recorder) domain::record_bleed_page(*context.risk_recorder, context.page_count);
}

}  // namespace sorvel::print
