#include "src/fonts/pdf/run_writing.hpp"

#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "model/story/utf.hpp"
#include "pdfwriter/objects/pdf_objects.hpp"
#include "src/domain/style/exporter_steps.hpp"
#include "src/fonts/shaping/coverage_runs.hpp"
#include "src/fonts/shaping/emoji.hpp"
#include "src/fonts/shaping/graphemes.hpp"

namespace sorvel::fonts {

namespace pw = pdfwriter;

namespace {

constexpr std::size_t kContextBefore = 30;
constexpr std::size_t kContextLength = 80;

std::string context_at(std::string_view text, std::size_t at) {
  std::size_t start = at;
  for (std::size_t back = 0; back < kContextBefore && start > 0; ++back) {
    do --start;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xc0) == 0x80);
  }
  std::string context;
  domain::push_chars_limited(text.substr(start), kContextLength, context);
  return context;
}

}  // namespace

void MissingCharacters::record(std::string_view text, std::string_view part, const FontTable* table) {
  if (part.empty()) return;
  const std::size_t offset = static_cast<std::size_t>(part.data() - text.data());
  for (std::size_t i = 0; i < part.size();) {
    const std::size_t at = offset + i;
    const char32_t c = model::utf::next(part, i);
    if (is_coverage_ignorable(c)) continue;
    if (all.insert(c).second) contexts.emplace(c, context_at(text, at));
    by_table[table].insert(c);
  }
}

namespace {

// The text each glyph stands for: its cluster's text on the cluster's first glyph, written
// into `texts` (a buffer the caller keeps from word to word).
void glyph_texts(const ShapedRun& run, std::string_view text, std::vector<std::string_view>& texts) {
  texts.assign(run.glyphs.size(), std::string_view());
  // Clusters in reading order (all left-to-right text): each runs to the next glyph's cluster.
  const auto& glyphs = run.glyphs;
  if (std::is_sorted(glyphs.begin(), glyphs.end(),
                     [](const ShapedGlyph& a, const ShapedGlyph& b) { return a.cluster < b.cluster; })) {
    for (std::size_t i = 0; i < glyphs.size();) {
      std::size_t next = i + 1;
      while (next < glyphs.size() && glyphs[next].cluster == glyphs[i].cluster) ++next;
      const std::size_t end = next < glyphs.size() ? glyphs[next].cluster : text.size();
      texts[i] = text.substr(glyphs[i].cluster, end - glyphs[i].cluster);
      i = next;
    }
    return;
  }
  std::vector<std::uint32_t> starts;
  for (const ShapedGlyph& g : run.glyphs) starts.push_back(g.cluster);
  std::vector<std::uint32_t> sorted = starts;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  std::vector<bool> seen(sorted.size(), false);
  for (std::size_t i = 0; i < run.glyphs.size(); ++i) {
    auto at = std::lower_bound(sorted.begin(), sorted.end(), starts[i]) - sorted.begin();
    if (seen[at]) continue;
    seen[at] = true;
    std::size_t end = at + 1 < static_cast<std::ptrdiff_t>(sorted.size()) ? sorted[at + 1] : text.size();
    texts[i] = text.substr(starts[i], end - starts[i]);
  }
}

void append_hex_glyph(std::string& out, std::uint16_t glyph) {
  static constexpr char hex[] = "0123456789ABCDEF";
  const char digits[4] = {hex[glyph >> 12], hex[(glyph >> 8) & 15], hex[(glyph >> 4) & 15], hex[glyph & 15]};
  out.append(digits, 4);
}

}  // namespace

std::size_t written_run_size_estimate(const ShapedPiece& piece) { return 56 + 5 * piece.run.glyphs.size(); }

void write_run(std::string& written, const RunFont& font, const ShapedPiece& piece, std::string_view text,
               float size_pt, double x_pt, double y_pt, float character_spacing_pt,
               MissingCharacters& missing, const FontTable* table) {
  std::string_view piece_text = text.substr(piece.begin, piece.end - piece.begin);
  // A buffer kept from word to word on this thread.
  thread_local std::vector<std::string_view> texts;
  glyph_texts(piece.run, piece_text, texts);
  const unsigned units_per_em = font.units_per_em;
  double to_thousandths = 1000.0 / units_per_em;
  // The text object goes onto the layer written, as one operation: a long book draws a hundred
  // thousand words, and each would otherwise be several operations and the objects of their
  // operands. Pen and text position in font units; TJ adjustments move the text position to
  // each glyph's shaped place, a rise (Ts) lifts marks.
  written += "BT\n";
  pw::append_pdf_object(written, pw::pdf_name(std::string(font.resource_name)));
  written += ' ';
  pw::append_pdf_number(written, size_pt);
  written += " Tf\n1 0 0 1 ";
  pw::append_pdf_number(written, x_pt);
  written += ' ';
  pw::append_pdf_number(written, y_pt);
  written += " Tm\n";
  std::int64_t pen = 0, position = 0;
  std::int32_t rise = 0;
  bool array_open = false, string_open = false;
  auto close_string = [&] {
    if (string_open) written += '>';
    string_open = false;
  };
  auto flush = [&] {
    close_string();
    if (array_open) written += "] TJ\n";
    array_open = false;
  };
  // Items of the array are set apart by a blank, as the writer writes an array.
  auto open_item = [&] {
    if (!array_open) {
      written += '[';
      array_open = true;
    } else {
      written += ' ';
    }
  };
  // Tracking goes between clusters, never between a letter and its marks: each cluster is
  // followed by the spacing of its spacing units, as the measure counts them.
  const double spacing_units =
      size_pt > 0 ? static_cast<double>(character_spacing_pt) / size_pt * units_per_em : 0.0;
  double tracked = 0;
  std::string_view cluster_text;
  for (std::size_t i = 0; i < piece.run.glyphs.size(); ++i) {
    const ShapedGlyph& g = piece.run.glyphs[i];
    if (spacing_units != 0) {
      if (i > 0 && g.cluster != piece.run.glyphs[i - 1].cluster)
        tracked += spacing_units * static_cast<double>(count_spacing_units(cluster_text));
      if (!texts[i].empty()) cluster_text = texts[i];
    }
    if (g.y_offset != rise) {
      flush();
      rise = g.y_offset;
      pw::append_pdf_number(written, rise * static_cast<double>(size_pt) / units_per_em);
      written += " Ts\n";
    }
    std::int64_t target = pen + g.x_offset + std::llround(tracked);
    if (target != position) {
      close_string();
      open_item();
      pw::append_pdf_number(written, -static_cast<double>(target - position) * to_thousandths);
    }
    std::uint16_t glyph = static_cast<std::uint16_t>(g.glyph);
    if (glyph == 0) missing.record(text, texts[i], table);
    font.glyphs.record(glyph, texts[i]);
    if (!string_open) {
      open_item();
      written += '<';
      string_open = true;
    }
    append_hex_glyph(written, glyph);
    position = target + hb_font_get_glyph_h_advance(font.advances, g.glyph);
    pen += g.x_advance;
  }
  flush();
  if (rise != 0) written += "0 Ts\n";
  written += "ET";
}

}  // namespace sorvel::fonts
