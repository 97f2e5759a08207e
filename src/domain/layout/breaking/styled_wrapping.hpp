// Paragraphs that may hold hard line breaks, and the text lines of social posts: lines filled
// word by word at a fixed measure, with no hyphenation and no look-ahead.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "src/domain/layout/breaking/paragraph.hpp"

namespace sorvel::domain {

// A paragraph's lines: plain texts when every run is plain, else styled lines. Either may hold
// empty lines (a hard break followed by another).
struct ParagraphLines {
  bool styled = false;
  std::vector<std::string> plain;
  std::vector<SpanLine> lines;
};

// Splits at line feeds and wraps each group as a styled paragraph (the prefix on the first
// group only); a paragraph of plain runs without line feeds is wrapped as plain text.
ParagraphLines layout_text_with_breaks(const TextMeasurer& measurer, const StyledParagraph& paragraph);

// The spans of a paragraph handed out to its plain lines in order: each line takes as many words
// as its text holds (words parted by Unicode white space), a word ending with the span that says
// a space follows it; what is left over ends the last line.
std::vector<SpanLine> deal_spans_to_plain_lines(const std::vector<std::string>& plain,
                                                std::vector<StyledSpan> spans);

// A ragged paragraph of the runs as `layout_text_with_breaks` takes it: the request's size,
// measure and characters per line, `lead` before the first line.
StyledParagraph ragged_paragraph(const std::vector<model::TextRun>& runs, const ParagraphBreakRequest& request,
                                 std::string lead = {});

// The lines of a paragraph the composition stage sets: ragged text with no first-line indent,
// band, small capitals or capitals through `layout_text_with_breaks` (its hard line breaks kept;
// plain lines handed back as the paragraph's spans, word by word), everything else through
// `break_paragraph_lines`.
std::vector<SpanLine> compose_paragraph_lines(const LayoutContext& context,
                                              const std::vector<model::TextRun>& runs,
                                              const ParagraphBreakRequest& request);

// One paragraph without hard breaks: the plain greedy filler in the paragraph's slot, or lines
// by character count when no body font is loaded.
std::vector<SpanLine> wrap_styled_paragraph(const TextMeasurer& measurer, const StyledParagraph& paragraph);

// Plain text by measured words (or by character count without a body font).
std::vector<std::string> wrap_plain_paragraph(const TextMeasurer& measurer, const std::string& text,
                                              std::uint64_t character_limit, float measure, std::uint8_t face,
                                              float size);

// Plain text by UTF-8 byte count, where nothing is measured: the words (split at white space)
// joined by one blank while the line stays within `limit` bytes; a longer word stands alone.
// Limit 0: the whole text as one line, none for an empty text. A text without words: no line.
std::vector<std::string> wrap_text_to_byte_limit(std::string_view text, std::uint64_t limit);

// Spans wider than the width replaced by pieces cut between grapheme clusters, measured in the
// slot; only the last piece keeps the span's space after, so the pieces stay one word.
std::vector<StyledSpan> cut_wide_spans(const TextMeasurer& measurer, std::vector<StyledSpan> spans,
                                       const TextSlot& slot, float size, float width);

// A line that is one word in several spans and wider than the width, dealt out to lines of its
// spans (no space counted between them; a span wider than the width alone on its line); any
// other line, or a width that is not positive, gives the line as it is.
std::vector<SpanLine> repack_wide_line(const TextMeasurer& measurer, SpanLine line, const TextSlot& slot,
                                       float size, float width);

// repack_wide_line over every line, in order.
void resplit_one_word_lines(const TextMeasurer& measurer, std::vector<SpanLine>& lines, const TextSlot& slot,
                            float size, float width);

// One text line of a social post: its spans, the size they are set at, and its height (mm).
struct PostTextLine {
  SpanLine spans;
  float font_size = 0;
  float line_height = 0;
};

struct PostTextRequest {
  float text_width = 1;       // mm, the measure of every line
  float max_line_height = 0;  // mm
  float font_size = 10;       // points
  std::uint8_t base_face = face_regular;
  float line_height_multiplier = 1;  // the style's
  float line_spacing = 1;            // the writer's factor
};

// Appends one line per laid-out line, in reading order. Words wider than the measure are cut
// between grapheme clusters; a hard line without text still gives one empty line.
void layout_post_text(const TextMeasurer& measurer, const PostTextRequest& request,
                      const std::vector<model::TextRun>& runs, std::vector<PostTextLine>& out);

}  // namespace sorvel::domain
