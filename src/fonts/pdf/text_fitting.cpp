/*
 * Measures short strings with the shaper and makes them fit, by breaking at white space, cutting
 * with an ellipsis or lowering the type size. The two wrappers share one word splitter and fill
 * lines greedily: one asks a callback for the width of the whole line, the other adds up word
 * widths. Spine layout picks a size, shortens what is still too long, then places the result, and
 * the emitter turns such a place into one rotated text object. Widths are in millimetres, type
 * sizes in points and spine positions in inches, so the conversion factors matter at each
 * crossing.
 */
#include "src/fonts/pdf/text_fitting.hpp"

#include <algorithm>

#include "model/story/utf.hpp"
#include "pdfwriter/layer_drawing.hpp"
#include "src/fonts/shaping/measuring.hpp"

namespace sorvel::fonts {

namespace {

// The word that starts at `i` (empty when a white space stands there), `i` moved past it and the
// one white space after it.
std::string_view next_word(std::string_view text, std::size_t& i) {
  const std::size_t start = i;
  while (i < text.size()) {
    // Decoding moves a copy, so the white space that ends the word stays outside it. For "a", two
    // spaces and "b" the calls give "a", an empty word, then "b".
    std::size_t at = i;
    if (model::utf::is_white_space(model::utf::next(text, at))) break;
    i = at;
  }
  const std::string_view word = text.substr(start, i - start);
  if (i < text.size()) model::utf::next(text, i);
  return word;
}

}  // namespace

float measure_text_width_in_table(const FontTable& table, const FontSlot& slot, FaceStyle face,
                                  std::string_view text, float size_pt) {
  const FontSet* set = font_set_for_slot(table, slot);
  if (set == nullptr)
    return size_pt * 0.45f * kMmPerPoint * static_cast<float>(model::utf::character_count(text));
  return measure_shaped_text(set->face_for(face), table.fallback_faces, text, size_pt, false, table.figure_flags);
}

std::vector<std::string> wrap_styled_text_lines(std::string_view text, float width_mm,
                                                const std::function<float(std::string_view)>& measure) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  if (width_mm <= 0) {
    lines.emplace_back(text);
    return lines;
  }
  std::string line;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::string_view word = next_word(text, i);
    if (word.empty()) continue;
    // The first word of a line is taken unmeasured, so a word wider than the limit gets a line to
    // itself and is not split.
    if (line.empty()) {
      line = word;
      continue;
    }
    // The joined line is measured afresh, since the callback's width for a whole line need not be
    // the sum of its words.
    std::string longer = line + ' ' + std::string(word);
    if (measure(longer) <= width_mm) {
      line = std::move(longer);
    } else {
      lines.push_back(std::move(line));
      line = word;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::vector<std::string> wrap_text_to_width(const FontTable& table, std::string_view text, float size_pt,
                                            FaceStyle face, const FontSlot& slot, float width_mm,
                                            bool apply_tracking, float tracking_em) {
  std::vector<std::string> lines;
  if (width_mm <= 0) {
    if (!text.empty()) lines.emplace_back(text);
    return lines;
  }
  // Tracking in millimetres per character: 0.1 em at 10 points is 1 point, about 0.35 mm.
  float k = apply_tracking ? tracking_em * size_pt * kMmPerPoint : 0;
  float space = font_set_for_slot(table, slot) ? measure_text_width_in_table(table, slot, face, " ", size_pt)
                                               : 0.45f * size_pt * kMmPerPoint;
  space += k;
  std::string line;
  float line_width = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::string_view word = next_word(text, i);
    if (word.empty()) continue;
    // Every character carries its tracking, the last one too, and the space had its own added
    // above. Widths can therefore simply be summed as the line grows.
    float w =
        measure_text_width_in_table(table, slot, face, word, size_pt) + k * model::utf::character_count(word);
    if (line.empty()) {
      line = word;
      line_width = w;
    } else if (width_mm >= line_width + space + w) {
      line += ' ';
      line += word;
      line_width += space + w;
    } else {
      lines.push_back(std::move(line));
      line = word;
      line_width = w;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::string fit_text_with_ellipsis(const FontTable& table, const FontSlot& slot, FaceStyle face,
                                   std::string_view text, float size_pt, float max_mm) {
  // A limit of 0 or less means no limit here, and the text comes back whole.
  if (max_mm <= 0 || measure_text_width_in_table(table, slot, face, text, size_pt) <= max_mm)
    return std::string(text);
  std::vector<std::size_t> ends;  // byte offset after each character
  for (std::size_t i = 0; i < text.size();) {
    model::utf::next(text, i);
    ends.push_back(i);
  }
  // Starts at one character fewer than the whole, which is already known to be too wide. "abc"
  // tries "ab…", "a…" and at last "…" alone.
  for (std::size_t n = ends.size(); n-- > 0;) {
    // The first n characters, trailing white space removed.
    std::string_view prefix = text.substr(0, n == 0 ? 0 : ends[n - 1]);
    std::size_t keep = prefix.size();
    // Steps back a whole character at a time, over UTF-8 continuation bytes, so that the cut never
    // falls inside one.
    while (keep > 0) {
      std::size_t back = keep - 1;
      while (back > 0 && (static_cast<unsigned char>(prefix[back]) & 0xC0) == 0x80) --back;
      std::size_t at = back;
      if (!model::utf::is_white_space(model::utf::next(prefix, at))) break;
      keep = back;
    }
    std::string candidate = std::string(prefix.substr(0, keep)) + "\u2026";
    if (measure_text_width_in_table(table, slot, face, candidate, size_pt) <= max_mm) return candidate;
  }
  return {};
}

std::vector<SpineTextItem> layout_spine_text(const FontTable& table, double x_in, double y_in, double w_in,
                                             double h_in, std::string_view title, std::string_view author) {
  std::vector<SpineTextItem> items;
  if (w_in - 0.125 <= 0) return items;
  // The starting size follows the spine's width less 0.125 inch: 0.25 inch gives about 8.6 points,
  // and a wide spine stops at 20.
  float start = std::clamp(static_cast<float>(((w_in - 0.125) * 25.4) / 0.37041664), 7.0f, 20.0f);
  float title_limit = static_cast<float>(0.55 * h_in * 25.4),
        author_limit = static_cast<float>(0.25 * h_in * 25.4);
  const FontSlot heading{SlotKind::Heading}, body{SlotKind::Body};
  // Goes down in half points until the text fits or 7 points is reached. A step may land below 7,
  // as from 7.3 to 6.8, so the result is raised to 7 again; text still too wide there is left to
  // the ellipsis.
  auto shrink = [&](std::string_view text, const FontSlot& slot, FaceStyle face, float limit) {
    float size = start;
    if (!text.empty() && size > 7) {
      while (measure_text_width_in_table(table, slot, face, text, size) > limit) {
        size -= 0.5f;
        if (size <= 7) break;
      }
    }
    return std::max(size, 7.0f);
  };
  float title_size = shrink(title, heading, FaceStyle::Bold, title_limit);
  float author_size = shrink(author, body, FaceStyle::Regular, author_limit);
  if (!title.empty()) {
    SpineTextItem item{
        "title", fit_text_with_ellipsis(table, heading, FaceStyle::Bold, title, title_size, title_limit),
        true, title_size};
    // Measured after shortening, so the length is that of the text really drawn.
    item.length_in =
        measure_text_width_in_table(table, heading, FaceStyle::Bold, item.text, title_size) / 25.4;
    item.center_x_in = x_in + w_in / 2;
    item.start_y_in = y_in + h_in - 0.35;
    items.push_back(std::move(item));
  }
  if (!author.empty()) {
    // The author stays at no more than 0.8 of the title's size: a 12 point title caps it at 9.6.
    // With no title, title_size is still the starting size and the cap comes from that.
    float size = std::max(std::min(0.8f * title_size, author_size), 7.0f);
    SpineTextItem item{"author",
                       fit_text_with_ellipsis(table, body, FaceStyle::Regular, author, size, author_limit),
                       false, size};
    item.length_in = measure_text_width_in_table(table, body, FaceStyle::Regular, item.text, size) / 25.4;
    item.center_x_in = x_in + w_in / 2;
    // Text runs downwards from its start, so starting one text length above the lower 0.35 inch
    // margin makes it end on that margin. The minimum keeps a long author from starting above the
    // upper margin.
    item.start_y_in = std::min(y_in + h_in - 0.35, y_in + 0.35 + item.length_in);
    items.push_back(std::move(item));
  }
  return items;
}

void emit_spine_text(DocumentFonts& fonts, pdfwriter::PdfLayerRef layer_ref, const FontTable& table,
                     const FontSlot& slot, bool bold, std::string_view text, float size_pt,
                     double center_x_in, double start_y_in) {
  namespace pw = pdfwriter;
  pw::PdfLayer* layer = pw::layer_record(fonts.document(), layer_ref);
  if (layer == nullptr) return;
  auto font = font_ref_for_face(fonts, &table, slot, bold ? FaceStyle::Bold : FaceStyle::Regular);
  // Both early returns come before "BT", so a failed lookup leaves no open text object on the
  // layer.
  if (!font) return;
  // Inches become points (25.4 / 0.35277778 is 72). After the rotation the letters' tops point to
  // the right, so the baseline goes left of the centre line by 0.275 of the size, 2.75 points at
  // size 10.
  double x = center_x_in * 25.4 / 0.35277778 - 0.275 * size_pt;
  double y = start_y_in * 25.4 / 0.35277778;
  pw::layer_add_operation(*layer, "BT");
  pw::layer_add_operation(*layer, "Tf", {pw::pdf_name(font->resource_name), static_cast<double>(size_pt)});
  pw::layer_add_operation(*layer, "Tm", {0.0, -1.0, 1.0, 0.0, x, y});  // rotated by 270 degrees
  pw::layer_add_operation(*layer, "Tj", {pw::encode_text_for_font(fonts.document(), *font, text)});
  pw::layer_add_operation(*layer, "ET");
}

}  // namespace sorvel::fonts
