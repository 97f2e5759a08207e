/*
 * Measures styled text spans, and wraps and converts the lines built from them. Layout widths come
 * from measure_span_text and span_advance, drawing widths from drawn_span_width and
 * drawn_space_width; both sides pick fonts by effective_slot and send small capitals through
 * measure_small_caps_width. keep_drawn_widths stores drawing widths in the spans, and
 * kept_drawn_widths hands them out only for the same width source, size and body slot.
 * wrap_spans_to_char_limit breaks lines by character count instead, without a measurer, and
 * styled_forms brings both forms of LayoutLine down to plain lists of spans.
 */
#include "src/domain/layout/spans/styled_span.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

#include "json/utf8/digit_values.hpp"
#include "model/story/utf.hpp"
#include "src/domain/layout/hyphenation/unicode_text.hpp"

namespace sorvel::domain {

// An empty answer makes synthetic_or_native_width build the small capitals from runs of capitals.
std::optional<float> TextMeasurer::native_small_caps_width(const TextSlot&, std::string_view, std::uint8_t,
                                                           float) const {
  return std::nullopt;
}

std::optional<float> TextMeasurer::small_caps_tracking_em() const { return std::nullopt; }

float CharacterCountMeasurer::text_width(const TextSlot&, std::string_view text, std::uint8_t,
                                         float size_pt) const {
  // Each character counts 0.45 em: 20 characters at 10 pt come to 90 points before the change to
  // millimetres.
  return size_pt * 0.45f * mm_per_point * static_cast<float>(count_characters(text));
}

TextSlot effective_slot(const StyledSpan& span, const TextSlot& line_slot) {
  if (span.font_override) return TextSlot{TextSlot::Kind::custom, 0, *span.font_override};
  if (span.code) return TextSlot{TextSlot::Kind::monospace, 0, {}};
  return line_slot;
}

float measure_span_text(const TextMeasurer& measurer, const StyledSpan& span, std::string_view text,
                        const TextSlot& line_slot, float size) {
  float s = span.superscript || span.subscript ? size * 0.65f : size;
  if (!span.font_override && !span.code && !span.small_caps) {
    return measurer.text_width(line_slot, text, span.face, s) * span.scale;
  }
  auto slot = effective_slot(span, line_slot);
  // Small capitals take scale inside the size, so the tracking grows with it.
  if (span.small_caps) return measure_small_caps_width(measurer, slot, text, span.face, s * span.scale);
  return measurer.text_width(slot, text, span.face, s) * span.scale;
}

float measure_span_width(const TextMeasurer& measurer, const StyledSpan& span, const TextSlot& line_slot,
                         float size) {
  return measure_span_text(measurer, span, span.text, line_slot, size);
}

// drawn is left out, as kept widths are no part of what a span says.
bool StyledSpan::operator==(const StyledSpan& other) const {
  return font_override == other.font_override && keep_whole == other.keep_whole &&
         underline == other.underline && strikethrough == other.strikethrough && small_caps == other.small_caps &&
         superscript == other.superscript && subscript == other.subscript && code == other.code &&
         text == other.text && index_ref == other.index_ref && footnote_ref == other.footnote_ref &&
         colour == other.colour && scale == other.scale && space_after == other.space_after && face == other.face;
}

// 10 pt at scale 1.2 in superscript draws at 7.8 pt. The factor applies once, and a footnote_ref
// shrinks even without superscript.
float span_draw_size(const StyledSpan& span, float size_pt) {
  float size = size_pt * span.scale;
  if (span.superscript || span.subscript || span.footnote_ref) size *= 0.65f;
  return size;
}

float drawn_span_width(const TextMeasurer& measurer, const StyledSpan& span, std::string_view text,
                       const TextSlot& line_slot, float size_pt) {
  const TextSlot slot = effective_slot(span, line_slot);
  return span.small_caps ? measure_small_caps_width(measurer, slot, text, span.face, span_draw_size(span, size_pt))
                         : measurer.text_width(slot, text, span.face, span_draw_size(span, size_pt));
}

// The blank keeps the full size even after a raised or lowered span.
float drawn_space_width(const TextMeasurer& measurer, const StyledSpan& span, const TextSlot& line_slot,
                        float size_pt) {
  return measurer.text_width(effective_slot(span, line_slot), " ", span.face, size_pt * span.scale);
}

namespace {

bool is_body_slot(const TextSlot& slot) {
  return slot.kind == TextSlot::Kind::body && slot.level == 0 && slot.family_key.empty();
}

}  // namespace

// Widths are measured in the body slot and marked with source and size. Text or face changed
// afterwards is not noticed by kept_drawn_widths, so this has to run once the spans are final.
void keep_drawn_widths(const TextMeasurer& measurer, std::vector<SpanLine>& lines, float size_pt) {
  const void* source = measurer.width_source();
  const TextSlot body{};
  for (SpanLine& line : lines) {
    // Kept lines stay for the whole export: no room is held for spans that never come.
    if (line.capacity() > line.size()) line.shrink_to_fit();
    for (StyledSpan& span : line) {
      // Small capitals take the profile's tracking, which the measurer's name does not cover.
      if (!source || span.small_caps) {
        span.drawn = {};
        continue;
      }
      span.drawn.source = source;
      span.drawn.size_pt = size_pt;
      span.drawn.text = drawn_span_width(measurer, span, span.text, body, size_pt);
      // Measured for every span: a line set in visual order may give a blank to a span that had none.
      span.drawn.space = drawn_space_width(measurer, span, body, size_pt);
    }
  }
}

// Null means the caller has to measure. Sizes are compared exactly, and the pointer is good only
// while the span stays where it is.
const DrawnWidths* kept_drawn_widths(const TextMeasurer& measurer, const StyledSpan& span,
                                     const TextSlot& line_slot, float size_pt) {
  if (!span.drawn.source || span.drawn.size_pt != size_pt || span.small_caps || !is_body_slot(line_slot) ||
      span.drawn.source != measurer.width_source())
    return nullptr;
  return &span.drawn;
}

namespace {

bool same_style(const StyledSpan& a, const StyledSpan& b) {
  return a.font_override == b.font_override && a.keep_whole == b.keep_whole && a.underline == b.underline &&
         a.strikethrough == b.strikethrough && a.small_caps == b.small_caps &&
         a.superscript == b.superscript && a.subscript == b.subscript && a.code == b.code &&
         a.colour == b.colour && a.face == b.face;
}

}  // namespace

// Adds to the width of span j the blank after it, if it has one. Between two unscaled spans of one
// style, text and blank are measured in one call, so spacing the measurer applies between them
// counts; otherwise the blank takes the style of the next span, or its own at the end of the line.
float span_advance(const TextMeasurer& measurer, const SpanLine& line, std::size_t j,
                   const TextSlot& line_slot, float size) {
  const StyledSpan& span = line[j];
  if (!span.space_after) return measure_span_width(measurer, span, line_slot, size);
  const bool last = j + 1 == line.size();
  const StyledSpan& next = last ? span : line[j + 1];
  if (!last && span.scale == 1 && next.scale == 1 && same_style(span, next))
    return measure_span_text(measurer, span, span.text + " ", line_slot, size);
  return measure_span_width(measurer, span, line_slot, size) +
         measure_span_text(measurer, next, " ", line_slot, size);
}

// "Ab c" gives "A", "B", " ", "C" with lower false, true, false, true. Neighbours of one kind
// share a run, and digits and blanks go with the capitals.
std::vector<SmallCapsRun> split_small_caps_runs(std::string_view text) {
  std::vector<SmallCapsRun> runs;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t start = i;
    char32_t c = next_character(text, i);
    bool lower =
        (c >= 'a' && c <= 'z') || (c > 0x7f && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE));
    std::string piece(text.substr(start, i - start));
    if (lower) piece = full_uppercase(piece);
    if (runs.empty() || runs.back().lower != lower) runs.push_back({std::string(), lower});
    runs.back().text += piece;
  }
  return runs;
}

// 2 becomes 1, -0.2 becomes -0.05 and 0.1234 becomes 0.123. NaN would pass through, so
// measure_small_caps_width tests isfinite first.
float clamp_tracking_em(float tracking) {
  return std::round(std::clamp(tracking, -0.05f, 1.0f) * 1000.0f) / 1000.0f;
}

namespace {

float synthetic_or_native_width(const TextMeasurer& measurer, const TextSlot& slot, std::string_view text,
                                std::uint8_t face, float size) {
  if (auto native = measurer.native_small_caps_width(slot, text, face, size)) return *native;
  return sum_run_widths(
      split_small_caps_runs(text),
      [&](std::string_view run, float run_size) { return measurer.text_width(slot, run, face, run_size); },
      size, 0.8f * size);
}

}  // namespace

float measure_small_caps_width(const TextMeasurer& measurer, const TextSlot& slot, std::string_view text,
                               std::uint8_t face, float size) {
  float width = synthetic_or_native_width(measurer, slot, text, face, size);
  if (auto tracking = measurer.small_caps_tracking_em(); tracking && std::isfinite(*tracking)) {
    float t = clamp_tracking_em(*tracking);
    // Counted on the text as given, before capitals are formed: 8 characters at 10 pt and 0.05 em
    // add 4 points.
    if (t != 0) width += size * t * mm_per_point * static_cast<float>(count_characters(text));
  }
  return width;
}

// tracking_em is used as given, without the clamp of measure_small_caps_width, and the measurer's
// own tracking is not asked for.
float small_caps_text_width(const TextMeasurer& measurer, std::string_view text, float size,
                            std::uint8_t face, const TextSlot& slot, bool apply_tracking, float tracking_em) {
  float width = synthetic_or_native_width(measurer, slot, text, face, size);
  if (apply_tracking) width += size * tracking_em * mm_per_point * static_cast<float>(count_characters(text));
  return width;
}

std::optional<SpanColour> parse_hex_color(std::string_view text) {
  auto trimmed = model::utf::trim(text);
  if (trimmed.empty() || trimmed.front() != '#') return std::nullopt;
  auto digits = trimmed.substr(1);
  for (char c : digits) {
    if (json::hex_digit(c) < 0) return std::nullopt;
  }
  int r, g, b;
  if (digits.size() == 6) {
    r = json::hex_digit(digits[0]) * 16 + json::hex_digit(digits[1]);
    g = json::hex_digit(digits[2]) * 16 + json::hex_digit(digits[3]);
    b = json::hex_digit(digits[4]) * 16 + json::hex_digit(digits[5]);
  } else if (digits.size() == 3) {
    // Times 17 doubles the digit: "#f80" gives 255, 136, 0, the same as "#ff8800".
    r = json::hex_digit(digits[0]) * 17;
    g = json::hex_digit(digits[1]) * 17;
    b = json::hex_digit(digits[2]) * 17;
  } else {
    return std::nullopt;
  }
  return SpanColour{static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                    static_cast<float>(b) / 255.0f};
}

std::vector<LayoutLine> wrap_spans_to_char_limit(std::vector<StyledSpan> spans, std::uint64_t limit) {
  std::vector<LayoutLine> lines;
  if (spans.empty()) return lines;
  // A limit of 0 means no limit, and the spans stay on one line.
  if (limit == 0) {
    lines.push_back(LayoutLine::styled(std::move(spans)));
    return lines;
  }
  SpanLine line;
  std::uint64_t count = 0;
  std::size_t i = 0;
  while (i < spans.size()) {
    // Spans up to one with space_after form a word, which is never broken across lines.
    std::size_t end = i;
    while (end + 1 < spans.size() && !spans[end].space_after) ++end;
    std::uint64_t length = 0;
    for (std::size_t k = i; k <= end; ++k) length += count_characters(spans[k].text);
    // With limit 10 and 6 characters on the line, a word of 3 fits (6 + 1 + 3 = 10) and one of 4
    // starts a new line. A word longer than the limit is still placed whole, since an empty line
    // takes anything.
    if (!line.empty() && count + 1 + length > limit) {
      lines.push_back(LayoutLine::styled(std::move(line)));
      line.clear();
      count = 0;
    }
    // Has to come before the spans are added, since an empty line counts no blank.
    count += (line.empty() ? 0 : 1) + length;
    for (std::size_t k = i; k <= end; ++k) line.push_back(std::move(spans[k]));
    i = end + 1;
  }
  if (!line.empty()) lines.push_back(LayoutLine::styled(std::move(line)));
  return lines;
}

// Gives one line out for each line in, in the same order. A plain line becomes a single span, and
// of its slot only a custom font is carried over, as font_override.
std::vector<SpanLine> styled_forms(std::vector<LayoutLine> lines) {
  std::vector<SpanLine> out;
  out.reserve(lines.size());
  for (LayoutLine& line : lines) {
    if (auto* spans = std::get_if<SpanLine>(&line.form)) {
      out.push_back(std::move(*spans));
      continue;
    }
    auto& plain = std::get<LayoutLine::Plain>(line.form);
    StyledSpan span;
    span.text = std::move(plain.text);
    span.face = plain.face;
    if (plain.slot.kind == TextSlot::Kind::custom) span.font_override = plain.slot.family_key;
    out.push_back(SpanLine{std::move(span)});
  }
  return out;
}

StyledSpan bold_span_style(const StyledSpan& span) {
  StyledSpan bold = span;
  // Only the bold bit is added, so the other face bits stay as they were.
  bold.face = static_cast<std::uint8_t>(span.face | face_bold);
  return bold;
}

}  // namespace sorvel::domain
