/*
 * Turns a text part's runs into a flat list of rows, with index ranges marking the rows that a
 * page break should not part. Runs are first split at hard breaks and packed into lines, then
 * lines still too wide are dealt out again, and each final line becomes a row of one shared
 * height. Side-by-side text is written as a left row of zero height followed by a right row, or a
 * spacer, that carries the height. Groups index into the same list, so they hold only while rows
 * are appended and never inserted or removed earlier.
 */
#include "src/export/print/blocks/cards/styled_text_rows.hpp"

#include <algorithm>
#include <cmath>

#include "src/domain/layout/breaking/paragraph.hpp"
#include "src/domain/layout/breaking/styled_wrapping.hpp"
#include "src/domain/layout/frames/text_frame.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;

namespace {

// Type sizes are in points and row heights in millimetres: 10 pt gives about 3.53 mm before the
// line-height factors.
constexpr float kMmPerPt = 0.35277778f;

// The final lines of every hard line: packed, re-packed, and one empty line for a blank one.
struct PartLines {
  std::vector<d::SpanLine> lines;
  // Starts at 1, so a part made only of smaller runs keeps the height of its base size.
  float largest_scale = 1;
};

PartLines part_lines(const d::TextMeasurer& measurer, const std::vector<model::TextRun>& runs, float size_pt,
                     std::uint8_t face, const d::TextSlot& slot, float width, bool keep_blank_lines) {
  PartLines out;
  for (auto& hard : first_pass_lines(measurer, runs, size_pt, face, slot, width)) {
    // An empty line stands in for the blank one, so it still becomes a row and takes up its
    // height.
    if (hard.empty() && keep_blank_lines) out.lines.emplace_back();
    for (auto& line : hard) {
      for (auto& repacked : d::repack_wide_line(measurer, std::move(line), slot, size_pt, width))
        out.lines.push_back(std::move(repacked));
    }
  }
  // The lines are as tall as the part's largest run, even one that sets no word (a NaN never wins).
  for (const auto& run : runs) {
    const float scale = d::run_scale(run, size_pt);
    if (scale > out.largest_scale) out.largest_scale = scale;
  }
  return out;
}

StyledBlockRow text_row(d::SpanLine spans, std::string_view role, float size_pt, float height, float x_offset) {
  StyledBlockRow row;
  row.kind = StyledRowKind::text;
  row.spans = std::move(spans);
  row.role = std::string(role);
  row.size_pt = size_pt;
  row.height = height;
  row.x_offset = x_offset;
  return row;
}

bool keeps_with_next(std::string_view role) {
  return role == "title" || role == "label" || role == "masthead" || role == "sender" || role == "sender-right" ||
         role == "comment-author";
}

bool is_message(std::string_view role) { return role == "message" || role == "message-right"; }

}  // namespace

std::vector<std::vector<d::SpanLine>> first_pass_lines(const d::TextMeasurer& measurer,
                                                       const std::vector<model::TextRun>& runs, float size_pt,
                                                       std::uint8_t face, const d::TextSlot& slot, float width) {
  std::vector<std::vector<d::SpanLine>> out;
  for (auto& hard : d::split_text_lines(runs)) {
    d::StyledParagraph paragraph;
    paragraph.runs = std::move(hard);
    paragraph.font_size = size_pt;
    paragraph.plain_face = paragraph.base_face = face;
    paragraph.slot = slot;
    // Words wider than the whole line are cut before packing, since the packing below breaks
    // between words.
    auto spans = d::cut_wide_spans(measurer, d::build_paragraph_spans(paragraph), slot, size_pt, width);
    auto& lines = out.emplace_back();
    // The empty entry stays in the result, which is how part_lines recognises a blank hard line.
    if (spans.empty()) continue;
    if (width <= 0) {
      lines.push_back(std::move(spans));
      continue;
    }
    lines = d::fill_words_greedily(
        std::move(spans),
        [&](const d::StyledSpan& span, std::string_view text) {
          return d::measure_span_text(measurer, span, text, slot, size_pt);
        },
        [&](std::size_t) { return width; });
  }
  return out;
}

void emit_text_part_rows(StyledRowList& out, const d::TextMeasurer& measurer, std::string_view role,
                         const std::vector<model::TextRun>& runs, const StyledPartFrame& frame,
                         const StyledBlockMeasures& m, const TextRowSetting& setting) {
  const std::size_t start = out.rows.size();
  if (frame.space_before > 0) out.rows.push_back(StyledBlockRow::space_row(frame.space_before));
  const PartLines lines = part_lines(measurer, runs, frame.size_pt, frame.face, frame.slot, frame.width, true);
  const float natural =
      frame.size_pt * kMmPerPt * setting.line_height_multiplier * setting.leading_scale * lines.largest_scale;
  // No row is taller than a page's room, and a height that is not a number falls back to that
  // room.
  const float h = std::isnan(natural) ? m.page_room : std::min(m.page_room, natural);

  if (!frame.two_columns) {
    for (const auto& line : lines.lines) out.rows.push_back(text_row(line, role, frame.size_pt, h, frame.x_offset));
  } else {
    // Left column first, then the right, chunk by chunk: a chunk fills what the page has left
    // only when three lines fit there.
    const float space = setting.room_left - out.height();
    // With rows 5 mm high, 15 mm left starts the chunk here, while 14 mm sizes it for a full page.
    const bool first = 3 * h <= space;
    const std::size_t n = lines.lines.size();
    std::size_t i = 0;
    while (i < n) {
      const float room = first && i == 0 ? space : m.page_room;
      // A chunk never holds more than the part's lines, however tiny the line height: a quotient
      // past the range of a count must not wrap round to an empty chunk.
      const float quotient = room / h;
      // Lines per column: 100 mm of room at 8 mm a line gives 12. A zero, negative or NaN quotient
      // gives 1, so the loop always advances.
      const std::size_t k = !(quotient > 0) ? 1
                            : quotient >= static_cast<float>(n)
                                ? n
                                : std::max<std::size_t>(1, static_cast<std::size_t>(quotient));
      // With 30 lines and k = 12, the first chunk takes 24 and the second the remaining 6.
      const std::size_t c = std::min(i + 2 * k, n) - i;
      // An odd count puts the extra line on the left: 5 lines split 3 and 2.
      const std::size_t half = (c + 1) / 2;
      const std::size_t before = out.rows.size();
      for (std::size_t j = 0; j < half; ++j) {
        // Zero height lets the row pushed next start at the same level; that row moves the
        // position down.
        out.rows.push_back(text_row(lines.lines[i + j], role, frame.size_pt, 0, 0));
        if (j + half < c)
          out.rows.push_back(text_row(lines.lines[i + j + half], role, frame.size_pt, h, m.column_pitch));
        else
          out.rows.push_back(StyledBlockRow::space_row(h));
      }
      out.groups.push_back({before, out.rows.size()});
      i += c;
    }
  }

  // The end counts one row beyond those present, taking in the closing space appended below, so
  // that push must follow. Other roles tie only their last two rows together, which keeps a last
  // line from standing alone.
  if (keeps_with_next(role)) out.groups.push_back({start, out.rows.size() + 1});
  else if (out.rows.size() > start + 1) out.groups.push_back({out.rows.size() - 2, out.rows.size()});
  out.rows.push_back(StyledBlockRow::space_row((is_message(role) ? 0.9f : 0.35f) * m.padding));
}

void layout_parallel_lanes(StyledRowList& out, const d::TextMeasurer& measurer,
                           const std::vector<model::TextRun>& lanes, const d::TextSlot& slot,
                           const StyledBlockMeasures& m, const TextRowSetting& setting) {
  const float size = 0.92f * m.size_pt;
  const float h = size * kMmPerPt * setting.line_height_multiplier * setting.leading_scale;
  // Two columns: a third run has no place to go.
  std::vector<std::vector<d::SpanLine>> lane_lines;
  for (std::size_t i = 0; i < lanes.size() && i < 2; ++i)
    lane_lines.push_back(part_lines(measurer, {lanes[i]}, size, d::face_regular, slot, m.column_width, false).lines);
  // Without lanes, one empty lane keeps the index 0 below valid, and only the divider is appended.
  if (lane_lines.empty()) lane_lines.emplace_back();
  std::size_t n = 0;
  for (const auto& lines : lane_lines) n = std::max(n, lines.size());
  // The longer lane sets the count: lanes of 3 and 5 lines give 5 steps, the last two with nothing
  // on the left.
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t s = out.rows.size();
    if (i < lane_lines[0].size()) out.rows.push_back(text_row(lane_lines[0][i], "body", size, 0, 0));
    if (lane_lines.size() >= 2 && i < lane_lines[1].size())
      out.rows.push_back(text_row(lane_lines[1][i], "body", size, h, m.column_pitch));
    else
      out.rows.push_back(StyledBlockRow::space_row(h));
    // Holds the zero-height left row with the row that carries its height, so a page break cannot
    // fall between them.
    out.groups.push_back({s, out.rows.size()});
  }
  out.rows.push_back(StyledBlockRow::divider_row(0.8f * m.padding));
}

}  // namespace sorvel::print
