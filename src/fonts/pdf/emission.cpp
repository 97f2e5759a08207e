#include "src/fonts/pdf/emission.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "pdfwriter/layer_drawing.hpp"
#include "src/fonts/faces/font_loader.hpp"
#include "src/fonts/pdf/actual_text.hpp"
#include "src/fonts/shaping/coverage_runs.hpp"
#include "src/fonts/shaping/emoji.hpp"
#include "src/fonts/shaping/emoji_image.hpp"
#include "src/fonts/shaping/graphemes.hpp"
#include "src/fonts/shaping/measuring.hpp"

namespace sorvel::fonts {

namespace pw = pdfwriter;

pw::PdfResult<pw::PdfFontRef> DocumentFonts::font_ref_for_face(const LoadedFace& face) {
  if (auto found = fonts_.find(&face); found != fonts_.end()) return found->second;
  auto registered = pw::register_embedded_font(document_, *face.bytes(), face.index());
  if (registered) fonts_.emplace(&face, registered.value());
  return registered;
}

pw::PdfResult<pw::PdfImage> DocumentFonts::emoji_image(std::uint16_t glyph, std::string_view png, bool mono) {
  auto key = std::make_pair(glyph, mono);
  if (auto found = emoji_.find(key); found != emoji_.end()) return found->second;
  auto pixels = decode_emoji_image(png, mono);
  if (!pixels) return pw::PdfError(pixels.error());
  pw::RgbaImage image{pixels->width, pixels->height, std::move(pixels->rgba)};
  auto made = pw::image_xobject_with_alpha(image);
  if (made) emoji_.emplace(key, made.value());
  return made;
}

std::size_t DocumentFonts::ShapedTextHash::operator()(const ShapedTextView& t) const {
  return std::hash<std::string_view>{}(t.text) ^ (t.shaping * std::size_t{0x9E3779B97F4A7C15});
}

std::uint32_t DocumentFonts::shaping_of(const LoadedFace& face, std::span<const FacePtr> fallbacks,
                                        float size_pt, const ShapeOptions& options) {
  auto same = [&](const Shaping& s) {
    return s.face == &face && s.size_pt == size_pt && s.small_caps == options.small_caps &&
           s.figure_flags == options.figure_flags &&
           std::equal(s.fallbacks.begin(), s.fallbacks.end(), fallbacks.begin(), fallbacks.end(),
                      [](const LoadedFace* a, const FacePtr& b) { return a == b.get(); });
  };
  // A run of text is mostly set in one face and size: the last shaping comes first.
  if (last_shaping_ < shapings_.size() && same(shapings_[last_shaping_])) return last_shaping_;
  for (std::uint32_t i = 0; i < shapings_.size(); ++i)
    if (same(shapings_[i])) return last_shaping_ = i;
  Shaping made{&face, {}, size_pt, options.small_caps, options.figure_flags};
  for (const FacePtr& fallback : fallbacks) made.fallbacks.push_back(fallback.get());
  shapings_.push_back(std::move(made));
  return last_shaping_ = static_cast<std::uint32_t>(shapings_.size() - 1);
}

const std::vector<ShapedPiece>& DocumentFonts::shaped_pieces(const LoadedFace& face,
                                                             std::span<const FacePtr> fallbacks,
                                                             std::string_view text, float size_pt,
                                                             const ShapeOptions& options) {
  constexpr std::size_t longest_text = 64;
  if (text.size() > longest_text) {
    unshared_ = fonts::shape_pieces(face, fallbacks, text, size_pt, options);
    return unshared_;
  }
  // The faces live as long as the document: their addresses name them.
  const std::uint32_t shaping = shaping_of(face, fallbacks, size_pt, options);
  if (auto found = shaped_.find(ShapedTextView{shaping, text}); found != shaped_.end()) return found->second;
  if (shaped_.size() >= 100'000) shaped_.clear();
  return shaped_
      .emplace(ShapedText{shaping, std::string(text)}, fonts::shape_pieces(face, fallbacks, text, size_pt, options))
      .first->second;
}

namespace {

// One glyph per character throughout, in reading order: the font's ToUnicode map alone gives
// the text back. Anything else (ligatures, reordered marks) also carries its text as
// replacement text. Right-to-left runs are drawn in visual order and read back by the
// reader's own bidi step from the glyphs' texts.
bool spells_text_directly(const ShapedRun& run, std::string_view text) {
  if (run.right_to_left) return true;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++characters) next_code_point(text, i);
  if (characters != run.glyphs.size()) return false;
  std::uint32_t previous = 0;
  for (const ShapedGlyph& g : run.glyphs) {
    if (g.cluster < previous) return false;
    previous = g.cluster;
  }
  return true;
}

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

void emit_run(DocumentFonts& fonts, pw::PdfLayer& layer, const ShapedPiece& piece, std::string_view text,
              float size_pt, double x_pt, double y_pt, float character_spacing_pt) {
  auto font = fonts.font_ref_for_face(*piece.face);
  if (!font) return;
  const LoadedFace& face = *piece.face;
  std::string_view piece_text = text.substr(piece.begin, piece.end - piece.begin);
  std::optional<ActualTextGuard> guard;
  if (!spells_text_directly(piece.run, piece_text)) guard.emplace(begin_actual_text(layer, piece_text));
  // A buffer kept from word to word on this thread.
  thread_local std::vector<std::string_view> texts;
  glyph_texts(piece.run, piece_text, texts);
  double to_thousandths = 1000.0 / face.units_per_em();
  // The text object goes onto the layer written, as one operation: a long book draws a hundred
  // thousand words, and each would otherwise be several operations and the objects of their
  // operands. Pen and text position in font units; TJ adjustments move the text position to
  // each glyph's shaped place, a rise (Ts) lifts marks.
  std::string written;
  written.reserve(48 + piece.run.glyphs.size() * 6);
  written += "BT\n";
  pw::append_pdf_object(written, pw::pdf_name(font->resource_name));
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
      size_pt > 0 ? static_cast<double>(character_spacing_pt) / size_pt * face.units_per_em() : 0.0;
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
      pw::append_pdf_number(written, rise * static_cast<double>(size_pt) / face.units_per_em());
      written += " Ts\n";
    }
    std::int64_t target = pen + g.x_offset + std::llround(tracked);
    if (target != position) {
      close_string();
      open_item();
      pw::append_pdf_number(written, -static_cast<double>(target - position) * to_thousandths);
    }
    std::uint16_t glyph = static_cast<std::uint16_t>(g.glyph);
    if (glyph == 0) fonts.record_missing(texts[i]);
    pw::record_glyph_use(fonts.document(), *font, glyph, texts[i]);
    if (!string_open) {
      open_item();
      written += '<';
      string_open = true;
    }
    append_hex_glyph(written, glyph);
    position = target + face.glyph_advance(g.glyph);
    pen += g.x_advance;
  }
  flush();
  if (rise != 0) written += "0 Ts\n";
  written += "ET";
  pw::layer_add_written(layer, std::move(written));
}

}  // namespace

void DocumentFonts::record_missing(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = next_code_point(text, i);
    if (is_coverage_ignorable(c)) continue;
    missing_.insert(c);
    missing_by_table_[recording_].insert(c);
  }
}

const std::set<char32_t>& DocumentFonts::missing_characters_of(const FontTable& table) const {
  static const std::set<char32_t> none;
  const auto found = missing_by_table_.find(&table);
  return found == missing_by_table_.end() ? none : found->second;
}

namespace {

// "Gelasio", "Gelasio Bold Italic": a face-file record as the author knows the face.
std::string face_label(const ExportFontFace& face) {
  std::string label = face.family;
  if (face.weight == "bold") label += " Bold";
  if (face.style == "italic") label += " Italic";
  return label;
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

// What the faces of the table tell the author about a failed guard: the faces searched, each
// file once.
std::string searched_faces_note(const FontTable& table) {
  std::vector<ExportFontFace> distinct;
  for (ExportFontFace& face : face_files_of_sets(table))
    if (std::find(distinct.begin(), distinct.end(), face) == distinct.end()) distinct.push_back(std::move(face));
  std::vector<std::string> labels;
  for (const ExportFontFace& face : distinct) {
    std::string label = face_label(face);
    if (std::find(labels.begin(), labels.end(), label) == labels.end()) labels.push_back(std::move(label));
  }
  std::string note;
  if (!labels.empty()) note += " Faces searched: " + joined(labels) + ".";
  return note;
}

}  // namespace

namespace {

std::optional<std::string> glyph_report(const std::set<char32_t>& missing, const FontTable* table) {
  if (missing.empty()) return std::nullopt;
  std::string report = "The book's fonts cannot show these characters: ";
  std::size_t listed = 0;
  for (char32_t c : missing) {
    if (listed == 20) {
      report += ", and " + std::to_string(missing.size() - listed) + " more";
      break;
    }
    if (listed++ > 0) report += ", ";
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    report += "\"";
    append_utf8(report, c);
    report += "\" (" + std::string(code) + ")";
  }
  report += ".";
  if (table) report += searched_faces_note(*table);
  return report + " Choose a font that has them, or install one that does.";
}

}  // namespace

std::optional<std::string> check_text_glyphs(const DocumentFonts& fonts, const FontTable* table) {
  return glyph_report(fonts.missing_characters(), table);
}

std::optional<std::string> check_set_glyphs(const DocumentFonts& fonts, const FontTable& table) {
  return glyph_report(fonts.missing_characters_of(table), &table);
}

void emit_shaped_text(DocumentFonts& fonts, pw::PdfLayerRef layer_ref, const LoadedFace& face,
                      std::span<const FacePtr> fallbacks, std::string_view text, float size_pt, float x_mm,
                      float y_mm, const EmitOptions& options) {
  pw::PdfLayer* layer = pw::layer_record(fonts.document(), layer_ref);
  if (layer == nullptr || text.empty()) return;
  double x_pt = pw::mm_to_pt(x_mm), y_pt = pw::mm_to_pt(y_mm);
  for (const ShapedPiece& piece :
       fonts.shaped_pieces(face, fallbacks, text, size_pt, {options.small_caps, options.figure_flags})) {
    std::string_view piece_text = text.substr(piece.begin, piece.end - piece.begin);
    if (piece.emoji) {
      auto image = fonts.emoji_image(piece.emoji->glyph, *piece.emoji->png, options.mono_emoji);
      if (image && image->width() > 0) {
        // The picture fills the glyph's advance; its foot sits a little below the baseline.
        double scale = piece.advance_pt / image->width();
        pw::ImagePlacement placement{x_pt, y_pt - 0.12 * size_pt, scale, scale, 72};
        auto guard = begin_actual_text(*layer, piece_text);
        (void)pw::add_image_to_layer(fonts.document(), layer_ref, *image, placement);
      }
    } else {
      emit_run(fonts, *layer, piece, text, size_pt, x_pt, y_pt, options.character_spacing_pt);
    }
    x_pt += piece.advance_pt + count_spacing_units(piece_text) * options.character_spacing_pt;
  }
}

}  // namespace sorvel::fonts
