// Paragraph placement: a paragraph broken into lines by the layout's breaker and set line by
// line at the cursor, justified lines stretched over their word spaces, footnotes queued with
// the line that calls them, and the drop-cap paragraph drawn where its plan puts it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/story/parts.hpp"
#include "src/domain/layout/breaking/paragraph.hpp"
#include "src/domain/layout/breaking/styled_wrapping.hpp"
#include "src/export/print/blocks/paragraphs/line_break_cache.hpp"
#include "src/export/print/checks/check_recording.hpp"
#include "src/export/print/context/writer_context.hpp"

namespace sorvel::print {

// What a composition tallies about its lines (the benchmark's line-quality figure).
struct LineStatistics {
  std::uint64_t lines = 0;
  std::uint64_t justified_lines = 0;
  std::uint64_t loose_lines = 0;  // justified lines whose spaces stretch beyond 1.5× their width
  // Of those, the ones past twice their width: fewer loose lines bought with a few much looser
  // ones shows here.
  std::uint64_t very_loose_lines = 0;
  // The word space each justified line is set with, in natural spaces (1: natural spacing),
  // summed and squared over the justified lines: their mean and spread.
  double space_ratio_sum = 0;
  double space_ratio_squares = 0;
  // Justified lines whose spaces would have had to go past what a space gives: set at natural
  // spacing instead.
  std::uint64_t natural_spacing_lines = 0;

  double mean_space_ratio() const;
  double space_ratio_spread() const;  // the standard deviation
};

// Where centred lines of a paragraph stand: centred in the band from `left_mm`, `width_mm` wide.
struct AlignmentBand {
  float left_mm = 0;
  float width_mm = 0;
};

struct ParagraphStyle {
  float size_pt = 11;
  float first_line_indent_mm = 0;
  float left_indent_mm = 0;
  float right_indent_mm = 0;
  Alignment alignment = Alignment::left;
  bool justify = false;
  std::uint8_t base_face = domain::face_regular;
  domain::TextSlot slot;
  bool capitals_first_line = false;  // the first line in capitals (a chapter's first paragraph)
  // Page-break rules of a body paragraph: all its lines on one page when they and the room kept
  // after them (a line of what follows when kept with the next, or the reserve) fit on one.
  bool keep_together = false;
  bool keep_with_next = false;
  // Room kept below the last line for what follows (a scene break), when more than a line.
  float reserve_after_mm = 0;
  // No keep decision: the lines go over wherever the fit rule sends them (the caller has decided
  // for the whole paragraph).
  bool keep_rule_off = false;
  // A body paragraph: where its lines pass to the next page is planned so that neither its first
  // nor its last line stands alone, in place of the keep decision (with a body font loaded).
  bool plan_breaks = false;
  // With the plan: a paragraph that would move whole starts here when two of its lines fit.
  bool relax_breaks = false;
  // A body paragraph that opens with a drop capital or has no body font to measure it: it moves
  // whole when fewer than two of its lines fit here, or when it would leave one line alone on
  // the next page; then each line goes over when it does not fit.
  bool simple_breaks = false;
  // The line advance in lines of the size: a run set larger than the paragraph opens every line
  // of it as far as that run needs (1: the size's own line).
  float advance_factor = 1;
  // Spans in visual order on every line, right to left; a justified first line keeps its indent
  // on the right.
  bool right_to_left = false;
  // Set in a centred block: each line is centred with the word space after its last span counted.
  bool centred_block = false;
  // Set in small capitals throughout (a first paragraph's look): a line left at natural spacing
  // takes one space and the small-caps tracking after each span a word gap follows.
  bool small_caps = false;
  // A wrapped picture's region on the left or the right (taken from the writer by the caller):
  // the lines beside it narrow, a flush-left or justified paragraph's only, and only while the
  // paragraph stays on that page. Else the paragraph starts below the region's clear line.
  std::optional<TextWrapRegion> beside;
  // A redacted passage: runs of U+2588 in the text print as bars, not glyphs.
  bool redaction = false;
  // Set before the first line, as a run of no marks of its own (a list's bullet or number).
  std::string first_line_marker;
  // The most characters on a line when no body font is loaded; 0: as many as the measure holds
  // at 0.45 em each.
  std::uint64_t line_length_estimate = 0;
  // Running text outside the body's paragraphs (a story block's text, a quotation, an epigraph):
  // lines the layout gives as plain texts are set each as one line of text, the lead text first,
  // or centred in the band; styled lines span by span as any paragraph's.
  bool plain_line_drawing = false;
  // Before every plain line (its width is the left indent of styled lines).
  std::string lead_text;
  // Plain lines centred in this band (left x and width, mm) rather than set flush left.
  std::optional<AlignmentBand> band;
};

// The composition-wide services a paragraph needs besides the context.
struct ParagraphServices {
  const domain::LayoutContext& layout;
  LineStatistics& statistics;
  // Lines broken in an earlier pass of the same export, when the driver keeps them.
  LineBreakCache* line_breaks = nullptr;
};

// Sets the runs at the cursor; lines move to a new page by the fit rule. A paragraph whose
// lines beside a region would not all stay on its page is set below the region instead.
void draw_paragraph(PdfWriterContext& context, const ParagraphServices& services,
                    const std::vector<model::TextRun>& runs, const ParagraphStyle& style);

// Draws lines the layout has broken from the cursor, each on a new page when it does not fit
// where it stands, with no keep decision for the paragraph; answers the baseline of the last line
// drawn (the cursor at entry when there is none).
float draw_paragraph_lines(PdfWriterContext& context, const ParagraphServices& services,
                           const std::vector<domain::SpanLine>& lines, const ParagraphStyle& style);

// Draws the lines the line layout gave for the paragraph (`laid_out` was laid out from it): styled
// lines as the overload above draws them; plain lines each as one text, after the spans that
// carry the line's anchors and notes are recorded and queued. Answers the baseline of the last
// line drawn (the cursor at entry when there is none).
float draw_paragraph_lines(PdfWriterContext& context, const ParagraphServices& services,
                           const domain::ParagraphLines& laid_out, const domain::StyledParagraph& paragraph,
                           const ParagraphStyle& style);

// One plain line of text holding U+2588, flush left at the margin in the slot, face and size:
// after the fit rule, each run of U+2588 a bar as wide as those characters in the current fill
// colour, the rest as text; lowers the cursor by the line's advance.
void draw_redacted_plain_line(PdfWriterContext& context, std::string_view text, const domain::TextSlot& slot,
                              std::uint8_t face, float size_pt, float advance_mm);

// Sets lines [first, end) of the paragraph at the cursor without the fit rule: the caller has
// made room for them (a card's rows on their page).
void place_paragraph_lines(PdfWriterContext& context, const ParagraphServices& services,
                           const std::vector<model::TextRun>& runs, const ParagraphStyle& style,
                           std::size_t first, std::size_t end);

// The advance of one line of the paragraph: the size's line times the style's advance factor.
float paragraph_line_advance(const PdfWriterContext& context, const ParagraphStyle& style);

// The advance factor of runs set in a paragraph of `size_pt`: the largest of 1 and each run's
// size against it (its points, at least 1 and at most 200, else its em within 0.5 to 3).
float runs_advance_factor(const std::vector<model::TextRun>& runs, float size_pt);

// The height the runs take when set with the style (one line at least), without setting them.
float paragraph_height(const PdfWriterContext& context, const ParagraphServices& services,
                       const std::vector<model::TextRun>& runs, const ParagraphStyle& style);

// Sets a paragraph that opens with a drop capital; false (nothing drawn) when the plan refuses
// one, and the caller sets it as a plain paragraph. `alignment` is the paragraph's own, which
// decides over the book's whether the lines are justified.
bool draw_drop_cap_paragraph(PdfWriterContext& context, const ParagraphServices& services,
                             const std::vector<model::TextRun>& runs, const ParagraphStyle& style,
                             const std::optional<model::ParagraphLayout>& layout,
                             const std::optional<model::TextAlignment>& alignment);

// Sets a paragraph that opens with a drop capital where no body font is loaded: the initial in
// capitals, bold, as deep as its lines, in the standard face, and the lines beside it moved past
// it. False (nothing drawn) when the paragraph has no first line to open.
bool place_plain_drop_cap_paragraph(PdfWriterContext& context, const ParagraphServices& services,
                                    const std::vector<model::TextRun>& runs, const ParagraphStyle& style,
                                    const std::optional<model::ParagraphLayout>& layout);

// The height a note takes at the foot of the page: its lines at 0.85 of the calling line's size
// (0: of the base size), and the separator when it is the page's first.
float note_height(const PdfWriterContext& context, const std::vector<model::TextRun>& runs,
                  float line_size_pt = 0);
// Reserves room at the foot of the current page for as many of the lines as fit below the calling
// line (its height given), the notes of a page taking at most half its text block; the rest waits
// for the next page. When none fits: with a page break allowed, the note goes to a new page (one
// line at least); without, all the lines wait.
void queue_note_lines(PdfWriterContext& context, const std::string& label,
                      std::vector<domain::NoteLine> lines, float size_pt, float calling_line_mm,
                      bool page_break_allowed);
// Queues a note, laid out with its marker's lead, once: a note already placed is skipped.
void queue_note(PdfWriterContext& context, const std::string& id, const NoteEntry& note, float line_size_pt,
                float calling_line_mm);

// The lines of a note as its page prints them: "[marker] " and its text, at the notes' size.
std::vector<domain::NoteLine> note_text_lines(const PdfWriterContext& context, const std::string& marker,
                                              const std::vector<model::TextRun>& runs,
                                              float line_size_pt = 0);
// Queues the note lines an earlier page had no room for below a line of `calling_line_mm`
// (negative: a base-size line), with no page break. Each line of running text calls it first, so
// a page without running text (a plate, a heading alone) takes none.
void place_carried_notes(PdfWriterContext& context, float calling_line_mm = -1);

// Queues the notes of the context's note table that the line's spans call, for the foot of the
// current page, after the lines carried over from earlier pages. `advance_mm` is the advance of
// the line about to be drawn, `size_pt` the size of its text.
void place_line_footnotes(PdfWriterContext& context, const domain::SpanLine& line, float advance_mm,
                          float size_pt);

// The width of the span at `index` with the word space after it, when it has one: measured as
// one text with the space when the next span is set alike (same scale, flags and family), else
// its own width and a space in the next span's style.
float measure_span_with_space(const domain::TextMeasurer& measurer, const domain::SpanLine& spans,
                              std::size_t index, float size_pt, const domain::TextSlot& slot);

// Draws the text in small capitals at (x, baseline) in the slot, face and size, with the
// typography's small-caps tracking: the face's own small capitals when it has them, else the
// lower-case letters as capitals at 0.8 of the size. In the colour when one is given, the fill
// colour set back to the ink after. Answers the x where the text ends.
float draw_small_caps_span(PdfWriterContext& context, std::string_view text, std::uint8_t face,
                           const fonts::FontSlot& slot, float size_pt, float x_mm, float baseline_mm,
                           const std::optional<pdfwriter::RgbColor>& colour = std::nullopt);

// One laid-out line as its caller hands it over: its place in its paragraph, the width it is to
// fill (mm), its left edge (mm) and size (pt), whether it is justified (the paragraph is and this
// is not its last line) and whether its paragraph is ragged.
struct LineDrawRequest {
  std::uint64_t line_index = 0;
  std::uint64_t line_count = 1;
  float target_width = 0;
  float start_x = 0;
  float size = 0;
  bool justify = false;
  bool ragged_paragraph = false;
};

// Draws the spans of one line with its baseline at y spread over its word gaps, when it is to be
// justified and its gaps come to three quarters of a space at least; answers whether it did. A
// line it does not spread is left undrawn, for the caller to set at natural spacing. A line of a
// paragraph is recorded for the page score when the writer carries a recorder. With redaction
// on, runs of U+2588 print as bars.
bool draw_span_list(PdfWriterContext& context, const domain::TextMeasurer& measurer,
                    const domain::SpanLine& line, const LineDrawRequest& request,
                    const domain::TextSlot& slot, float y, LineStatistics* statistics, bool paragraph_line,
                    bool redaction = false);

// Draws the spans of one line from the request's start x with the word spaces they are set with.
void draw_spans_at_natural_spacing(PdfWriterContext& context, const domain::TextMeasurer& measurer,
                                   const domain::SpanLine& line, const LineDrawRequest& request,
                                   const domain::TextSlot& slot, float y, bool redaction = false);

// Records the current page under the anchors of a line's spans (their index marks) and under the
// block anchors waiting for the next line; draws nothing.
void record_anchor_page_labels(PdfWriterContext& context, const domain::SpanLine& line);

// One span of a laid-out line at x on the cursor's baseline, in its own look (a raised or lowered
// span at its share of the size); nothing is recorded.
void draw_span_at(PdfWriterContext& context, const domain::TextMeasurer& measurer,
                  const domain::StyledSpan& span, const domain::TextSlot& slot, float size_pt, float x_mm);

// One line of spans onto the page: its anchors recorded and its place logged, spread by
// draw_span_list where it can be, else set at natural spacing. Answers whether it was spread.
bool set_span_line(PdfWriterContext& context, const domain::TextMeasurer& measurer,
                   const domain::SpanLine& line, const LineDrawRequest& request, const domain::TextSlot& slot,
                   float y, LineStatistics* statistics, bool paragraph_line, bool redaction = false);

std::string joined_text(const std::vector<model::TextRun>& runs);
model::TextRun plain_run(std::string text);

}  // namespace sorvel::print
