#include "src/export/print/blocks/plain/verse_and_notes.hpp"

#include <algorithm>

#include "src/export/print/blocks/lines/length_wrap.hpp"
#include "src/export/print/blocks/paragraphs/paragraph_request.hpp"
#include "src/export/print/context/line_placements.hpp"
#include "src/export/print/blocks/plain/story_like_blocks.hpp"
#include "src/export/print/blocks/section_blocks.hpp"
#include "src/domain/print_checks/recorders/page_score_recorder.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;

namespace {

const d::TextSlot kNoteSlot{d::TextSlot::Kind::handwriting, 0, {}};


Alignment verse_alignment(model::TextAlignment alignment) {
  if (alignment == model::TextAlignment::center) return Alignment::centre;
  if (alignment == model::TextAlignment::right) return Alignment::right;
  return Alignment::left;  // left and justify: a verse line is never stretched
}

}  // namespace

void draw_verse_block(Composition& composition, const model::VerseBlock& verse) {
  auto& context = *composition.context;
  const float size = context.base_size_pt();
  const Alignment alignment = verse_alignment(verse.alignment);
  for (const auto& line : verse.lines) {
    draw_aligned_line(context, line, size, d::face_italic, {}, alignment);
    // A verse line is never broken: one wider than the text block is noted on its page.
    if (context.score_recorder) {
      const float over = measure_text_width(context, {}, line, d::face_italic, size) - context.content_width_mm();
      if (over > 0) d::record_verse_overflow(*context.score_recorder, page_label(context), context.page_count, over);
    }
  }
  if (verse.attribution) {
    const std::string lead = alignment == Alignment::left ? "  \u2014 " : "\u2014 ";
    draw_line_aligned_by_word(context, lead + *verse.attribution, 0.9f * size, d::face_italic, {},
                            alignment_word(alignment));
  }
  plain_block_spacing_b(composition, 0.5f);
}

void draw_written_note(Composition& composition, const model::WrittenNote& note, bool centered) {
  auto& context = *composition.context;
  const float size = context.base_size_pt();
  // The note's own hand when a face is loaded for it; the body's italic stands in without one.
  const bool hand = face_for_slot(context, kNoteSlot, d::face_regular) != nullptr;
  ParagraphRequest request = block_paragraph_request(context, note.runs, size);
  request.slot = hand ? kNoteSlot : d::TextSlot{};
  request.indent_text = "  ";
  request.lead_face = d::face_italic;
  request.face = hand ? d::face_regular : d::face_italic;
  // Counted in characters a line holds 0.8 of a full line's.
  request.measure_mm = 0.8f * request.measure_mm;
  request.line_length_estimate = static_cast<std::uint64_t>(0.8f * static_cast<float>(request.line_length_estimate));
  plain_block_spacing_b(composition, 0.25f);
  draw_paragraph_request(composition, request, centered);
  if (note.author)
    draw_aligned_line(context, "  \u2014 " + *note.author, 0.85f * size, request.face, request.slot,
                      Alignment::left);
  plain_block_spacing_b(composition, 0.25f);
}

}  // namespace sorvel::print
