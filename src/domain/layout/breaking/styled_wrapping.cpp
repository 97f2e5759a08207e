#include "src/domain/layout/breaking/styled_wrapping.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "model/story/utf.hpp"
#include "src/domain/layout/frames/text_frame.hpp"
#include "src/domain/layout/hyphenation/unicode_text.hpp"

namespace sorvel::domain {

namespace {

const TextSlot body_slot{};

bool is_plain_run(const model::TextRun& run) {
  auto on = [](const std::optional<bool>& flag) { return flag.value_or(false); };
  return !on(run.bold) && !on(run.italic) && !on(run.underline) && !on(run.strikethrough) &&
         !on(run.small_caps) && !on(run.superscript) && !on(run.subscript) && !on(run.code) &&
         !run.font_family && !run.pro_style && !run.size_pt && (!run.size_em || *run.size_em == 1.0f) &&
         (!run.color || run.color->empty()) &&
         // A note call is raised and told apart from the call beside it, as only styled lines do.
         !run.footnote_ref && !run.endnote_ref;
}

bool has_line_feed(const std::vector<model::TextRun>& runs) {
  return std::any_of(runs.begin(), runs.end(),
                     [](const auto& run) { return run.text.find('\n') != std::string::npos; });
}

}  // namespace

std::vector<StyledSpan> cut_wide_spans(const TextMeasurer& measurer, std::vector<StyledSpan> spans,
                                       const TextSlot& slot, float size, float width) {
  std::vector<StyledSpan> out;
  auto width_of = [&](const StyledSpan& span, std::string_view text) {
    return measure_span_text(measurer, span, text, slot, size);
  };
  for (StyledSpan& span : spans) {
    if (width_of(span, span.text) <= width) {
      out.push_back(std::move(span));
      continue;
    }
    std::string piece;
    const std::string text = span.text;
    std::vector<std::size_t> offsets;
    for (std::size_t i = 1; i < text.size(); ++i) offsets.push_back(i);
    offsets = cluster_boundaries_only(text, std::move(offsets));
    offsets.push_back(text.size());
    std::size_t start = 0;
    for (std::size_t end : offsets) {
      std::string cluster = text.substr(start, end - start);
      start = end;
      if (piece.empty()) {
        piece = std::move(cluster);
      } else if (width_of(span, piece + cluster) > width) {
        StyledSpan cut = span;
        cut.text = std::move(piece);
        cut.space_after = false;
        out.push_back(std::move(cut));
        piece = std::move(cluster);
      } else {
        piece += cluster;
      }
    }
    span.text = std::move(piece);
    out.push_back(std::move(span));
  }
  return out;
}

std::vector<SpanLine> repack_wide_line(const TextMeasurer& measurer, SpanLine line, const TextSlot& slot,
                                       float size, float width) {
  std::vector<SpanLine> out;
  const bool one_word =
      line.size() >= 2 && width > 0 &&
      std::none_of(line.begin(), line.end() - 1, [](const StyledSpan& s) { return s.space_after; });
  std::vector<float> widths;
  float sum = 0;
  if (one_word) {
    for (const auto& span : line) {
      widths.push_back(measure_span_width(measurer, span, slot, size));
      sum += widths.back();
    }
  }
  if (!one_word || !(sum > width)) {
    out.push_back(std::move(line));
    return out;
  }
  SpanLine sub;
  float sub_width = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (!sub.empty() && sub_width + widths[i] > width) {
      out.push_back(std::move(sub));
      sub.clear();
      sub_width = 0;
    }
    sub_width += widths[i];
    sub.push_back(std::move(line[i]));
  }
  out.push_back(std::move(sub));
  return out;
}

void resplit_one_word_lines(const TextMeasurer& measurer, std::vector<SpanLine>& lines, const TextSlot& slot,
                            float size, float width) {
  std::vector<SpanLine> out;
  for (SpanLine& line : lines) {
    for (auto& repacked : repack_wide_line(measurer, std::move(line), slot, size, width))
      out.push_back(std::move(repacked));
  }
  lines = std::move(out);
}

std::vector<std::string> wrap_plain_paragraph(const TextMeasurer& measurer, const std::string& text,
                                              std::uint64_t character_limit, float measure, std::uint8_t face,
                                              float size) {
  StyledParagraph paragraph;
  paragraph.runs = {model::TextRun{}};
  paragraph.runs[0].text = text;
  paragraph.font_size = size;
  paragraph.base_face = face;
  paragraph.plain_face = face;
  std::vector<SpanLine> lines =
      measurer.has_loaded_font(body_slot)
          ? greedy_fill(measurer, build_paragraph_spans(paragraph), body_slot, size, measure)
          : styled_forms(wrap_spans_to_char_limit(build_paragraph_spans(paragraph), character_limit));
  std::vector<std::string> out;
  for (const SpanLine& line : lines) {
    std::string joined;
    for (std::size_t i = 0; i < line.size(); ++i) {
      joined += line[i].text;
      if (line[i].space_after && i + 1 < line.size()) joined += ' ';
    }
    out.push_back(std::move(joined));
  }
  return out;
}

std::vector<std::string> wrap_text_to_byte_limit(std::string_view text, std::uint64_t limit) {
  std::vector<std::string> lines;
  if (limit == 0) {
    if (!text.empty()) lines.emplace_back(text);
    return lines;
  }
  std::string line;
  bool open = false;
  std::size_t word_start = std::string_view::npos;
  const auto close_word = [&](std::size_t end) {
    if (word_start == std::string_view::npos) return;
    const std::string_view word = text.substr(word_start, end - word_start);
    word_start = std::string_view::npos;
    if (open && line.size() + 1 + word.size() <= limit) {
      line += ' ';
      line += word;
      return;
    }
    if (open) lines.push_back(std::move(line));
    line.assign(word);
    open = true;
  };
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    if (model::utf::is_white_space(model::utf::next(text, i))) {
      close_word(at);
    } else if (word_start == std::string_view::npos) {
      word_start = at;
    }
  }
  close_word(text.size());
  if (open) lines.push_back(std::move(line));
  return lines;
}

std::vector<SpanLine> wrap_styled_paragraph(const TextMeasurer& measurer, const StyledParagraph& paragraph) {
  std::vector<StyledSpan> spans = build_paragraph_spans(paragraph);
  if (!measurer.has_loaded_font(body_slot))
    return styled_forms(wrap_spans_to_char_limit(std::move(spans), paragraph.character_limit));
  return greedy_fill(measurer, std::move(spans), paragraph.slot, paragraph.font_size, paragraph.measure);
}

ParagraphLines layout_text_with_breaks(const TextMeasurer& measurer, const StyledParagraph& paragraph) {
  ParagraphLines out;
  if (has_line_feed(paragraph.runs)) {
    out.styled = true;
    bool first = true;
    for (auto& group : split_text_lines(paragraph.runs)) {
      StyledParagraph part = paragraph;
      part.runs = std::move(group);
      if (!first) part.prefix.clear();
      first = false;
      auto lines = wrap_styled_paragraph(measurer, part);
      if (lines.empty()) lines.emplace_back();
      for (auto& line : lines) out.lines.push_back(std::move(line));
    }
    return out;
  }
  if (std::all_of(paragraph.runs.begin(), paragraph.runs.end(), is_plain_run)) {
    std::string text = paragraph.prefix;
    for (const auto& run : paragraph.runs) text += run.text;
    out.plain = wrap_plain_paragraph(measurer, text, paragraph.character_limit, paragraph.measure,
                                     paragraph.plain_face, paragraph.font_size);
    return out;
  }
  out.styled = true;
  out.lines = wrap_styled_paragraph(measurer, paragraph);
  return out;
}

namespace {

std::size_t words_in(std::string_view text) {
  std::size_t words = 0;
  bool in_word = false;
  for (std::size_t i = 0; i < text.size();) {
    const bool blank = model::utf::is_white_space(model::utf::next(text, i));
    if (!blank && !in_word) ++words;
    in_word = !blank;
  }
  return words;
}

}  // namespace

std::vector<SpanLine> deal_spans_to_plain_lines(const std::vector<std::string>& plain,
                                                std::vector<StyledSpan> spans) {
  std::vector<SpanLine> lines;
  std::size_t next = 0;
  for (const auto& text : plain) {
    SpanLine line;
    for (std::size_t words = words_in(text); words > 0 && next < spans.size();) {
      if (spans[next].space_after || next + 1 == spans.size()) --words;
      line.push_back(std::move(spans[next++]));
    }
    lines.push_back(std::move(line));
  }
  // Whatever the count left over (none, as the plain wrapper keeps every word) ends the last line.
  if (!lines.empty()) {
    while (next < spans.size()) lines.back().push_back(std::move(spans[next++]));
  }
  return lines;
}

StyledParagraph ragged_paragraph(const std::vector<model::TextRun>& runs,
                                 const ParagraphBreakRequest& request, std::string lead) {
  StyledParagraph paragraph;
  paragraph.runs = runs;
  paragraph.prefix = std::move(lead);
  paragraph.font_size = request.size;
  paragraph.measure = request.measure;
  paragraph.character_limit = request.character_limit;
  return paragraph;
}

std::vector<SpanLine> compose_paragraph_lines(const LayoutContext& context,
                                              const std::vector<model::TextRun>& runs,
                                              const ParagraphBreakRequest& request) {
  const bool plain_filler = !request.justify && !request.band.active && !request.small_capitals &&
                            !request.capitals_first_line && !(request.first_line_indent > 0);
  std::vector<SpanLine> lines;
  if (!plain_filler) {
    lines = break_paragraph_lines(context, runs, request);
  } else {
    const StyledParagraph paragraph = ragged_paragraph(runs, request);
    ParagraphLines laid = layout_text_with_breaks(context.measurer, paragraph);
    lines = laid.styled ? std::move(laid.lines)
                        : deal_spans_to_plain_lines(laid.plain, build_paragraph_spans(paragraph));
  }
  // Measured here for the drawing, which sets these lines in every pass: on the thread that
  // broke them, with the words' widths still at hand.
  keep_drawn_widths(context.measurer, lines, request.size);
  return lines;
}

void layout_post_text(const TextMeasurer& measurer, const PostTextRequest& request,
                      const std::vector<model::TextRun>& runs, std::vector<PostTextLine>& out) {
  for (const auto& hard : split_text_lines(runs)) {
    StyledParagraph paragraph;
    paragraph.runs = hard;
    paragraph.font_size = request.font_size;
    paragraph.measure = request.text_width;
    paragraph.plain_face = paragraph.base_face = request.base_face;
    std::vector<StyledSpan> spans = cut_wide_spans(measurer, build_paragraph_spans(paragraph), body_slot,
                                                   request.font_size, request.text_width);
    std::vector<SpanLine> lines =
        greedy_fill(measurer, std::move(spans), body_slot, request.font_size, request.text_width);
    resplit_one_word_lines(measurer, lines, body_slot, request.font_size, request.text_width);
    if (lines.empty()) lines.emplace_back();

    float m = 1;
    for (const auto& run : hard) m = std::max(m, run_scale(run, request.font_size));
    const float natural =
        request.line_height_multiplier * (request.font_size * mm_per_point) * request.line_spacing * m;
    const float height =
        std::isnan(natural) ? request.max_line_height : std::min(request.max_line_height, natural);
    for (auto& line : lines) out.push_back(PostTextLine{std::move(line), request.font_size, height});
  }
}

}  // namespace sorvel::domain
