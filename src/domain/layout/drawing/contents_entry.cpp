/*
 * Breaks a contents title into lines and draws them down the page, with the page number and its
 * dots on the last one. Room for the number is set aside before the title is broken, so the two
 * cannot meet. Widths are in millimetres and font sizes in points. Drawing goes through the page
 * flow, whose baseline is both the starting point and the result, so entries follow one another by
 * being drawn in order.
 */
#include "src/domain/layout/drawing/contents_entry.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

#include "model/story/utf.hpp"
#include "src/domain/layout/hyphenation/unicode_text.hpp"
#include "src/fonts/shaping/graphemes.hpp"
#include "src/fonts/shaping/measuring.hpp"

namespace sorvel::domain {

namespace {

const fonts::FontSlot body_slot{fonts::SlotKind::Body, 0, 0};

// Words split at white space (ASCII and the Unicode blanks a title may hold), empties dropped.
std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  std::size_t i = 0;
  while (i < text.size()) {
    // Kept because reading a character moves i past it; the bytes from start to i are then copied
    // whole.
    std::size_t start = i;
    char32_t cp = model::utf::next(text, i);
    if (u_isUWhiteSpace(static_cast<UChar32>(cp))) {
      if (!word.empty()) words.push_back(std::move(word));
      // The word has just been moved from, so it is cleared before it is used again.
      word.clear();
    } else {
      word.append(text.substr(start, i - start));
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

}  // namespace

std::vector<std::string> contents_title_lines(const fonts::FontTable& table, std::string_view title,
                                              float size_pt, std::uint8_t face, float available) {
  auto width = [&](std::string_view text) {
    return text_width_in_slot(table, body_slot, face, text, size_pt);
  };
  // The pieces of a word cut between clusters are measured in the body's own faces: bold for
  // bold, italic for italic and for bold italic, each else the regular face.
  auto piece_width = [&](std::string_view text) {
    const fonts::FontSet* set = font_set_for_slot(table, body_slot);
    // Without a loaded font a character is taken as 0.45 of the size, the same estimate
    // text_width_in_slot makes.
    if (set == nullptr) return size_pt * 0.45f * mm_per_point * static_cast<float>(count_characters(text));
    const fonts::FaceStyle style = static_cast<fonts::FaceStyle>(face & 3);
    const fonts::FacePtr& chosen = style == fonts::FaceStyle::Bold ? set->bold
                                   : style == fonts::FaceStyle::Regular ? set->regular
                                                                        : set->italic;
    // A set without the wanted face falls back to its regular one, which must therefore be
    // present.
    return fonts::measure_shaped_text(chosen ? *chosen : *set->regular, table.fallback_faces, text, size_pt, false,
                                      table.figure_flags);
  };
  // A title that fits is returned as written, inner spacing included; a wrapped one is rebuilt
  // with single spaces.
  if (width(title) <= available) return {std::string(title)};
  std::vector<std::string> lines;
  std::string line;
  for (const std::string& word : split_words(title)) {
    std::string joined = line.empty() ? word : line + " " + word;
    if (width(joined) <= available) {
      line = std::move(joined);
      continue;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    line.clear();
    // Too wide even alone: set cluster by cluster, closing the line before a cluster that would
    // overflow it.
    for (const fonts::ClusterRange& cluster : fonts::grapheme_clusters(word)) {
      // A word that fits alone but not behind the current line also comes through here, and its
      // clusters gather on the fresh line. A line takes at least one cluster, however narrow the
      // space. If four clusters fit, "abcdefg" gives "abcd" and "efg", and the next word may still
      // join "efg".
      std::string_view piece = std::string_view(word).substr(cluster.begin, cluster.end - cluster.begin);
      if (!line.empty() && piece_width(line + std::string(piece)) > available) {
        lines.push_back(std::move(line));
        line.clear();
      }
      line += piece;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

void draw_contents_entry(PageFlow& flow, std::string_view title, std::string_view number, float size_pt,
                         std::uint8_t face, float indent, float line_height_multiplier) {
  const fonts::FontTable& table = flow.canvas().table;
  auto regular_width = [&](std::string_view text) {
    return text_width_in_slot(table, body_slot, face_regular, text, size_pt);
  };
  const float m = regular_width(number);
  const float d = regular_width(". ");
  const float r = regular_width("mmmdccclxxxviii");
  const float e = regular_width("8888888888");
  // Taking the widest of the three keeps the title's line breaks independent of the actual number
  // unless that number is wider than both samples.
  const float reserve = number.empty() ? 0.0f : 2 * d + std::max({m, r, e});
  // The floor of 1 mm keeps the width positive under deep indents.
  const float available = std::max(flow.page().text_width() - indent - reserve, 1.0f);

  const std::vector<std::string> lines = contents_title_lines(table, title, size_pt, face, available);
  const float h = size_pt * mm_per_point * line_height_multiplier * flow.line_spacing();
  const float block = static_cast<float>(lines.size()) * h;
  auto bottom_limit = [&] { return flow.page().bottom_margin + flow.footnote_reserve(); };

  // An empty page holds no notes yet: its bottom limit is the bottom margin alone.
  const bool fits_empty_page =
      flow.page().height - flow.page().top_margin - flow.page().bottom_margin >= block;
  // With the baseline at 30, a limit of 20 and a block of 15, the entry would end at 15, so it
  // moves to a new page whole. A block taller than an empty page starts where it is and is split
  // by the test in the loop.
  if (fits_empty_page && bottom_limit() > flow.baseline() - block) flow.start_new_page();

  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (bottom_limit() > flow.baseline() - h) flow.start_new_page();
    // Fetched for each line, since a new page may just have begun.
    LayoutCanvas& canvas = flow.canvas();
    const FinishingPage& page = flow.page();
    const float x = page.left_edge + indent;
    const float y = flow.baseline();
    draw_text_at(canvas, body_slot, face, lines[i], size_pt, x, y);
    if (i + 1 == lines.size() && !number.empty()) {
      // Uses the number's real width, not the reserve, so numbers of different lengths end at the
      // same right edge.
      const float number_x = page.width - page.right_margin - m;
      draw_text_at(canvas, body_slot, face_regular, number, size_pt, number_x, y);
      if (d > 0) {
        const float start = x + text_width_in_slot(table, body_slot, face, lines[i], size_pt) + d;
        // One dot width stays free on each side of the leader. With the number at 100, start at 40
        // and d at 2, (100 - 2 - 40) / 2 gives 29 dots. The test on d avoids dividing by zero.
        const auto count = static_cast<std::size_t>(std::floor(std::max(number_x - d - start, 0.0f) / d));
        if (count >= 1) {
          std::string leader;
          for (std::size_t k = 0; k < count; ++k) leader += ". ";
          draw_text_at(canvas, body_slot, face_regular, leader, size_pt, start, y);
        }
      }
    }
    flow.set_baseline(y - h);
  }
}

}  // namespace sorvel::domain
