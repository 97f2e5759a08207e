#include "src/domain/layout/breaking/paragraph.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "model/story/utf.hpp"
#include "src/domain/layout/hyphenation/unicode_text.hpp"
#include "src/fonts/shaping/run_clusters.hpp"

namespace sorvel::domain {

namespace {

const TextSlot body_slot{};

// Whether a grapheme cluster could run across the boundary between two runs: only when a
// character beside it is outside ASCII (an extending mark, a joiner, a prepended sign). Most
// paragraphs with several runs (an italic word) have none, and skip the cluster scan.
bool run_boundary_may_cut_cluster(const std::vector<model::TextRun>& runs) {
  for (std::size_t i = 1; i < runs.size(); ++i) {
    const std::string& before = runs[i - 1].text;
    const std::string& after = runs[i].text;
    if (before.empty() || after.empty()) return true;
    if (static_cast<unsigned char>(before.back()) >= 0x80 ||
        static_cast<unsigned char>(after.front()) >= 0x80)
      return true;
  }
  return false;
}

}  // namespace

float run_scale(const model::TextRun& run, float size) {
  if (run.size_pt && std::isfinite(*run.size_pt) && *run.size_pt > 0)
    return std::clamp(*run.size_pt, 1.0f, 200.0f) / size;
  return std::clamp(run.size_em.value_or(1.0f), 0.5f, 3.0f);
}

namespace {

enum class Filler : std::uint8_t { plain, small_capitals, banded };

// A span measured as a small-capitals paragraph measures it: plain spans in small capitals.
float filler_width(const TextMeasurer& measurer, const StyledSpan& span, std::string_view text,
                   const TextSlot& slot, float size, Filler filler) {
  if (filler == Filler::small_capitals && !span.any_style_flag() && !span.font_override) {
    return measure_small_caps_width(measurer, body_slot, text, span.face, size * span.scale);
  }
  return measure_span_text(measurer, span, text, slot, size);
}

std::vector<SpanLine> fill_greedily(const TextMeasurer& measurer, std::vector<StyledSpan> spans,
                                    const TextSlot& slot, float size, float measure, Filler filler,
                                    const NarrowBand& band, float first_line_indent = 0) {
  if (spans.empty()) return {};
  if (filler != Filler::banded && measure <= 0) return {std::move(spans)};
  return fill_words_greedily(
      std::move(spans),
      [&](const StyledSpan& span, std::string_view text) {
        return filler_width(measurer, span, text, slot, size, filler);
      },
      [&](std::size_t line) {
        float width = measure;
        if (filler == Filler::banded && band.active && line >= band.first_line &&
            line < band.first_line + band.line_count)
          width = band.width;
        return line == 0 ? width - first_line_indent : width;
      });
}

std::vector<SpanLine> break_spans(const LayoutContext& context, std::vector<StyledSpan> spans,
                                  const ParagraphBreakRequest& request);

// The first line set in capitals, filled with words measured as capitals (a word on an empty
// line always joins it), taken off the front of `spans`. Breaking the line in its own case and
// raising it afterwards would run it past the measure.
SpanLine take_capitals_first_line(const TextMeasurer& measurer, std::vector<StyledSpan>& spans, float size,
                                  float available, Filler filler) {
  SpanLine line;
  float width = 0;
  std::size_t i = 0;
  while (i < spans.size()) {
    std::size_t end = i;
    while (end + 1 < spans.size() && !spans[end].space_after) ++end;
    std::vector<StyledSpan> word(spans.begin() + static_cast<std::ptrdiff_t>(i),
                                 spans.begin() + static_cast<std::ptrdiff_t>(end) + 1);
    float word_width = 0;
    for (StyledSpan& span : word) {
      span.text = full_uppercase(span.text);
      word_width += filler_width(measurer, span, span.text, body_slot, size, filler);
    }
    const float space = line.empty() ? 0 : filler_width(measurer, word.front(), " ", body_slot, size, filler);
    if (!line.empty() && width + space + word_width > available) break;
    width += space + word_width;
    for (StyledSpan& span : word) line.push_back(std::move(span));
    i = end + 1;
  }
  spans.erase(spans.begin(), spans.begin() + static_cast<std::ptrdiff_t>(i));
  return line;
}

// The same without a Body font: words counted in capitals against the character limit.
SpanLine take_capitals_first_line_by_characters(std::vector<StyledSpan>& spans, std::uint64_t limit) {
  SpanLine line;
  std::uint64_t count = 0;
  std::size_t i = 0;
  while (i < spans.size()) {
    std::size_t end = i;
    while (end + 1 < spans.size() && !spans[end].space_after) ++end;
    std::vector<std::string> raised;
    std::uint64_t length = 0;
    for (std::size_t k = i; k <= end; ++k) {
      raised.push_back(full_uppercase(spans[k].text));
      length += count_characters(raised.back());
    }
    if (!line.empty() && count + 1 + length > limit) break;
    count += (line.empty() ? 0 : 1) + length;
    for (std::size_t k = i; k <= end; ++k) {
      spans[k].text = std::move(raised[k - i]);
      line.push_back(std::move(spans[k]));
    }
    i = end + 1;
  }
  spans.erase(spans.begin(), spans.begin() + static_cast<std::ptrdiff_t>(i));
  return line;
}

}  // namespace

std::vector<SpanLine> fill_words_greedily(
    std::vector<StyledSpan> spans, const std::function<float(const StyledSpan&, std::string_view)>& width_of,
    const std::function<float(std::size_t line)>& available) {
  std::vector<SpanLine> lines;
  SpanLine line;
  float line_width = 0;
  std::size_t i = 0;
  while (i < spans.size()) {
    std::size_t end = i;
    while (end + 1 < spans.size() && !spans[end].space_after) ++end;
    const float space = width_of(spans[i], " ");
    float word = 0;
    for (std::size_t k = i; k <= end; ++k) word += width_of(spans[k], spans[k].text);
    if (!line.empty() && line_width + space + word > available(lines.size())) {
      lines.push_back(std::move(line));
      line.clear();
      line_width = 0;
    }
    line_width += line.empty() ? word : space + word;
    for (std::size_t k = i; k <= end; ++k) line.push_back(std::move(spans[k]));
    i = end + 1;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::vector<StyledSpan> build_paragraph_spans(const StyledParagraph& paragraph) {
  std::vector<model::TextRun> runs;
  runs.reserve(paragraph.runs.size() + 1);
  if (!paragraph.prefix.empty()) {
    model::TextRun prefix;
    prefix.text = paragraph.prefix;
    runs.push_back(std::move(prefix));
  }
  runs.insert(runs.end(), paragraph.runs.begin(), paragraph.runs.end());
  // An emoji or a Bengali cluster that the runs cut is kept whole in the run where it starts, so
  // that no word breaks it between two faces.
  if (run_boundary_may_cut_cluster(runs)) runs = fonts::regroup_runs_at_clusters(runs);

  std::vector<StyledSpan> spans;
  std::optional<std::size_t> last_call;  // the span of the latest note call, footnote or endnote
  for (const auto& run : runs) {
    StyledSpan style;
    style.face =
        static_cast<std::uint8_t>((run.bold.value_or(false) ? face_bold : 0) |
                                  (run.italic.value_or(false) ? face_italic : 0) | paragraph.base_face);
    if (run.font_family) style.font_override = full_lowercase(model::utf::trim(*run.font_family));
    style.scale = run_scale(run, paragraph.font_size);
    if (run.color) style.colour = parse_hex_color(*run.color);
    style.underline = run.underline.value_or(false);
    style.strikethrough = run.strikethrough.value_or(false);
    style.small_caps = run.small_caps.value_or(false);
    style.superscript = run.superscript.value_or(false);
    style.subscript = run.subscript.value_or(false);
    style.code = run.code.value_or(false);

    const std::string& text = run.text;
    std::size_t i = 0;
    bool first_word = true;
    bool leading_space = false;
    bool trailing_space = false;
    std::size_t word_start = std::string::npos;
    auto close_word = [&](std::size_t end) {
      StyledSpan span = style;
      span.text = text.substr(word_start, end - word_start);
      if (first_word) {
        span.index_ref = run.index_ref;
        span.footnote_ref = run.footnote_ref;
        // Note calls side by side, footnote or endnote, are told apart by a comma ("2,3,4", not
        // "234").
        const bool call = run.footnote_ref || run.endnote_ref;
        if (call && !leading_space && last_call && *last_call + 1 == spans.size() &&
            !spans.back().space_after)
          span.text = "," + span.text;
        if (call) last_call = spans.size();
        first_word = false;
      }
      spans.push_back(std::move(span));
      word_start = std::string::npos;
    };
    const std::size_t spans_before = spans.size();
    while (i < text.size()) {
      std::size_t at = i;
      bool blank = model::utf::is_white_space(model::utf::next(text, i));
      if (at == 0) leading_space = blank;
      trailing_space = blank;
      if (blank) {
        if (word_start != std::string::npos) close_word(at);
        if (spans.size() > spans_before) spans.back().space_after = true;
      } else if (word_start == std::string::npos) {
        word_start = at;
      }
    }
    if (word_start != std::string::npos) close_word(text.size());
    if (leading_space && spans_before > 0) spans[spans_before - 1].space_after = true;
    if (spans.size() > spans_before) spans.back().space_after = trailing_space;
  }
  return spans;
}

std::vector<SpanLine> greedy_fill(const TextMeasurer& measurer, std::vector<StyledSpan> spans,
                                  const TextSlot& slot, float size, float measure) {
  return fill_greedily(measurer, std::move(spans), slot, size, measure, Filler::plain, {});
}

std::vector<SpanLine> break_paragraph_lines(const LayoutContext& context,
                                            const std::vector<model::TextRun>& runs,
                                            const ParagraphBreakRequest& request) {
  StyledParagraph paragraph;
  paragraph.runs = runs;
  paragraph.font_size = request.size;
  auto spans = build_paragraph_spans(paragraph);

  // A first line in capitals is filled in capitals; the rest is broken as a paragraph that
  // begins on the second line.
  std::optional<SpanLine> capitals;
  ParagraphBreakRequest rest = request;
  // Without a Body font a ragged paragraph is wrapped by characters, and so is its capital line;
  // a small-capitals paragraph measures it as its filler does.
  const bool by_characters =
      !request.justify && !request.small_capitals && !context.measurer.has_loaded_font(body_slot);
  if (request.capitals_first_line && !spans.empty() &&
      (by_characters ? request.character_limit > 0 : request.measure > 0)) {
    const bool banded = request.band.active && request.band.first_line == 0 && request.band.line_count > 0;
    const float first_width = (banded ? request.band.width : request.measure) - request.first_line_indent;
    capitals = by_characters ? take_capitals_first_line_by_characters(spans, request.character_limit)
                             : take_capitals_first_line(context.measurer, spans, request.size, first_width,
                                                        request.small_capitals ? Filler::small_capitals
                                                                               : Filler::plain);
    rest.first_line_indent = 0;
    rest.capitals_first_line = false;
    if (banded) {
      --rest.band.line_count;
    } else if (rest.band.first_line > 0) {
      --rest.band.first_line;
    }
    rest.band.active = rest.band.active && rest.band.line_count > 0;
  }
  std::vector<SpanLine> lines =
      capitals && spans.empty() ? std::vector<SpanLine>{} : break_spans(context, std::move(spans), rest);
  if (capitals) lines.insert(lines.begin(), std::move(*capitals));
  if (rest.capitals_first_line && !lines.empty()) {
    for (auto& span : lines.front()) span.text = full_uppercase(span.text);
  }
  return lines;
}

namespace {

// The spans broken into lines by the filler the request asks for.
std::vector<SpanLine> break_spans(const LayoutContext& context, std::vector<StyledSpan> spans,
                                  const ParagraphBreakRequest& request) {
  std::vector<SpanLine> lines;
  if (request.justify && request.band.active) {
    mark_exception_words(context.hyphenator, spans, "");
    auto rule = LineWidthRule::banded(request.band.width, request.band.first_line, request.band.line_count,
                                      request.measure, request.first_line_indent);
    lines = total_fit_break(std::move(spans), rule, context.hyphenator, context.measurer, request.size);
  } else if (request.justify) {
    lines = break_spans_into_lines(std::move(spans), request.measure - request.first_line_indent,
                                   request.measure, context.hyphenator, context.measurer, request.size);
  } else if (request.small_capitals) {
    // Its lines keep the full measure; with a band, the first-line indent comes off line 0 as
    // in the banded filler, so that an indented first line does not run past the margin.
    lines = fill_greedily(context.measurer, std::move(spans), body_slot, request.size, request.measure,
                          Filler::small_capitals, {}, request.band.active ? request.first_line_indent : 0.0f);
  } else if (!context.measurer.has_loaded_font(body_slot)) {
    lines = styled_forms(wrap_spans_to_char_limit(std::move(spans), request.character_limit));
  } else if (request.band.active) {
    lines = fill_greedily(context.measurer, std::move(spans), body_slot, request.size, request.measure,
                          Filler::banded, request.band, request.first_line_indent);
  } else {
    lines = fill_greedily(context.measurer, std::move(spans), body_slot, request.size, request.measure,
                          Filler::plain, {});
  }
  return lines;
}

}  // namespace

}  // namespace sorvel::domain
