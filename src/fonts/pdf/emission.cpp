/*
 * Turns text into pieces of glyphs and places them on a PDF layer, at once or through the worker
 * beside the composition. emit_shaped_text shapes the text through a cache, then offers the pieces
 * to defer; if that declines, it settles the worker and draws piece by piece, moving x by each
 * advance. Faces are registered on first use and held by address, so queued runs can point at
 * them. Characters no face could show gather in one record that the worker also fills, so readers
 * settle first; the glyph checks turn it into a report for the author.
 */
#include "src/fonts/pdf/emission.hpp"

#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "pdfwriter/layer_drawing.hpp"
#include "src/fonts/faces/font_loader.hpp"
#include "src/fonts/pdf/actual_text.hpp"
#include "src/fonts/pdf/deferred_text.hpp"
#include "src/fonts/shaping/coverage_runs.hpp"
#include "src/fonts/shaping/emoji.hpp"
#include "src/fonts/shaping/emoji_image.hpp"
#include "src/fonts/shaping/graphemes.hpp"
#include "src/fonts/shaping/measuring.hpp"
#include "src/fonts/shaping/short_text_hash.hpp"

namespace sorvel::fonts {

namespace pw = pdfwriter;

DocumentFonts::DocumentFonts(pw::PdfDocument& document) : document_(document) {}

DocumentFonts::~DocumentFonts() { deferred_.reset(); }

// Gives back the reference hold took. The pointer is tested because an entry is made empty first
// and filled in afterwards.
DocumentFonts::Registered::~Registered() {
  if (run.advances) hb_font_destroy(run.advances);
}

// Entries sit in a std::map, so the returned pointer stays good while other faces are added;
// queued runs rely on that. A refusal is not remembered: the next call for the face tries again.
const DocumentFonts::Registered* DocumentFonts::registered(const LoadedFace& face) {
  if (auto found = fonts_.find(&face); found != fonts_.end()) return &found->second;
  auto font = pw::register_embedded_font(document_, *face.bytes(), face.index());
  if (!font) return nullptr;
  return &hold(face, std::move(font).value());
}

// Does nothing once the face is held, so it must come before the first use of the face to have an
// effect.
void DocumentFonts::adopt_font_ref(const LoadedFace& face, pw::PdfFontRef ref) {
  if (!fonts_.contains(&face)) hold(face, std::move(ref));
}

// The face must not be held yet, which both callers check: filling an entry twice would overwrite
// run.advances without releasing its reference. The ref is set first because the resource name and
// the glyph recorder are taken from it.
DocumentFonts::Registered& DocumentFonts::hold(const LoadedFace& face, pw::PdfFontRef ref) {
  Registered& made = fonts_.try_emplace(&face).first->second;
  made.ref = std::move(ref);
  // The face's own font and the bytes it reads, held here: a run written beside may outlive
  // the face (a chapter style's set goes before the composition's fonts do).
  made.bytes = face.bytes();
  made.run.advances = hb_font_reference(face.hb_font());
  made.run.units_per_em = face.units_per_em();
  made.run.resource_name = made.ref.resource_name;
  made.run.glyphs = pw::glyph_recorder(document_, made.ref);
  return made;
}

pw::PdfResult<pw::PdfFontRef> DocumentFonts::embedded_font_ref(const LoadedFace& face) {
  if (const Registered* found = registered(face)) return found->ref;
  // Reached only after a refusal. registered reports that as null, so registration is asked again
  // here to have the error itself to return.
  return pw::register_embedded_font(document_, *face.bytes(), face.index());
}

pw::PdfResult<pw::PdfFontRef> font_ref_for_face(DocumentFonts& fonts, const FontTable* table,
                                                const FontSlot& slot, FaceStyle face,
                                                const LoadedFace** shaped) {
  if (shaped) *shaped = nullptr;
  if (table) {
    const FontSet* set = font_set_for_slot(*table, slot);
    // A set without a regular face counts as no set, and the slot falls through to the standard
    // font.
    if (set && set->regular) {
      const LoadedFace& chosen = set->face_for(face);
      if (shaped) *shaped = &chosen;
      return fonts.embedded_font_ref(chosen);
    }
  }
  // A reference into the document's table, so the assignment further down fills the slot for later
  // callers.
  std::optional<pw::PdfFontRef>& cached = fonts.standard_font(face);
  if (cached) return *cached;
  auto standard =
      pw::add_builtin_font(fonts.document(), static_cast<pw::BuiltinFace>(static_cast<unsigned>(face) & 3));
  if (!standard) {
    throw std::logic_error("built-in font registration cannot fail on a live document: " +
                           standard.error().display_text());
  }
  cached = *standard;
  return standard;
}

// Keyed by glyph and mono alone: on a hit the png is not looked at. Pictures that fail to decode
// or convert are not kept, so they are tried again next time.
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
  // Multiplying spreads the small shaping numbers over the high bits too, so one word set in
  // several shapings gets different hashes. Shaping 0 leaves the text's own hash as it is.
  return std::hash<std::string_view>{}(t.text) ^ (t.shaping * std::size_t{0x9E3779B97F4A7C15});
}

// Gives the number of a face, fallbacks, size and options taken together, adding a new one if none
// matches. Fallbacks must agree in order as well as in content. Shapings are never removed, so a
// number stays valid in the cache keys.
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

// Looks in three places: texts over 64 bytes are shaped afresh into unshared_, texts up to 24
// bytes try a slot of recent_ first, and the rest go to shaped_. A 30-byte text therefore skips
// recent_ but is still kept.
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
  RecentShaped* recent = nullptr;
  if (text.size() <= sizeof(RecentShaped::text)) {
    if (!recent_) recent_ = std::make_unique<RecentShaped[]>(recent_slots);
    // Each text has one possible slot, and a later text with the same index replaces it. The hash
    // only picks the slot, so shaping, length and bytes are compared before the pieces are
    // trusted.
    recent = &recent_[recent_index(shaping, text)];
    if (recent->pieces && recent->shaping == shaping && recent->length == text.size() &&
        std::memcmp(recent->text, text.data(), text.size()) == 0)
      return *recent->pieces;
  }
  auto found = shaped_.find(ShapedTextView{shaping, text});
  if (found == shaped_.end()) {
    if (shaped_.size() >= 100'000) {
      // Text waiting to be written beside may be reading pieces kept here.
      settle();
      // The slots of recent_ point at pieces owned by shaped_, so both are emptied together; a
      // slot left filled would point at freed pieces.
      shaped_.clear();
      if (recent_) std::fill_n(recent_.get(), recent_slots, RecentShaped{});
    }
    // An unordered_map keeps its elements in place when it grows, so pointers held by recent_ and
    // by queued texts survive this insertion. Only the clearing above ends them.
    found = shaped_
                .emplace(ShapedText{shaping, std::string(text)},
                         fonts::shape_pieces(face, fallbacks, text, size_pt, options))
                .first;
  }
  if (recent) {
    recent->shaping = shaping;
    recent->length = static_cast<std::uint32_t>(text.size());
    std::memcpy(recent->text, text.data(), text.size());
    recent->pieces = &found->second;
  }
  return found->second;
}

// Found as the word widths are: the texts are mostly words.
std::size_t DocumentFonts::recent_index(std::uint32_t shaping, std::string_view text) {
  return short_text_hash(shaping, text) % recent_slots;
}

// The worker writes into missing_ while text is pending, so this and the two readers below settle
// before touching it.
const std::set<char32_t>& DocumentFonts::missing_characters() const {
  settle();
  return missing_.all;
}

const std::map<char32_t, std::string>& DocumentFonts::missing_contexts() const {
  settle();
  return missing_.contexts;
}

const std::set<char32_t>& DocumentFonts::missing_characters_of(const FontTable& table) const {
  settle();
  // Shared empty answer, so that a table with nothing missing can still be answered by reference.
  static const std::set<char32_t> none;
  const auto found = missing_.by_table.find(&table);
  return found == missing_.by_table.end() ? none : found->second;
}

void DocumentFonts::write_text_beside() {
  if (deferred_ || beside_checked_) return;
  // Set before the environment is read, so the choice is made once per document and later calls
  // return at the top.
  beside_checked_ = true;
  // Tests compare the file written either way.
  const char* wanted = std::getenv("SORVEL_TEXT_BESIDE");
  if (wanted && std::string_view(wanted) == "0") return;
  deferred_ = std::make_unique<DeferredText>(document_, missing_);
}

// Writes to missing_ from the calling thread, so the worker must be idle: emit_shaped_text settles
// before its drawing loop.
void DocumentFonts::draw_run(pw::PdfLayer& layer, const Registered& font, const ShapedPiece& piece,
                             std::string_view text, float size_pt, double x_pt, double y_pt,
                             float character_spacing_pt) {
  std::string written;
  written.reserve(written_run_size_estimate(piece));
  write_run(written, font.run, piece, text, size_pt, x_pt, y_pt, character_spacing_pt, missing_, recording_);
  pw::layer_add_written(layer, std::move(written));
}

void DocumentFonts::settle() const {
  if (deferred_) deferred_->settle();
}

namespace {

// The piece's advance and the tracking after its clusters, which are counted only when there is
// tracking: most text has none.
float tracked_advance(const ShapedPiece& piece, std::string_view text, float spacing_pt) {
  // For example, an advance of 30 pt with 5 spacing units at 0.5 pt gives 32.5 pt.
  return piece.advance_pt +
         (spacing_pt == 0 ? 0.0f : static_cast<float>(count_spacing_units(text)) * spacing_pt);
}

}  // namespace

// Both refusals come before anything is queued, so a false return leaves the whole text to be
// drawn in place, never half of it.
bool DocumentFonts::defer(pw::PdfLayer& layer, const std::vector<ShapedPiece>& pieces, std::string_view text,
                          float size_pt, double x_pt, double y_pt, const EmitOptions& options) {
  if (!deferred_) return false;
  for (const ShapedPiece& piece : pieces)
    if (piece.emoji) return false;
  // Pieces kept in the cache stay as they are until it is cleared, which settles first; the
  // pieces of a long text are reused by the next one.
  const bool kept = &pieces != &unshared_;
  // Exactly one of the two pointers is non-null. The runs below name their pieces by index into
  // that vector.
  deferred_->begin_text(kept ? &pieces : nullptr, kept ? nullptr : &pieces, text, size_pt, y_pt,
                        options.character_spacing_pt, recording_);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const ShapedPiece& piece = pieces[i];
    std::string_view piece_text = text.substr(piece.begin, piece.end - piece.begin);
    if (const Registered* font = registered(*piece.face)) {
      // Lives to the end of this block, so the run's operation is added to the layer while the
      // guard is held.
      std::optional<ActualTextGuard> guard;
      if (!piece.spells_text) guard.emplace(begin_actual_text(layer, piece_text));
      deferred_->add_run(static_cast<std::uint32_t>(i), font->run, x_pt, layer);
    }
    // Moves on even when the face was refused, leaving a gap of the piece's width so later pieces
    // keep their places.
    x_pt += tracked_advance(piece, piece_text, options.character_spacing_pt);
  }
  deferred_->end_text();
  return true;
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
    if (std::find(distinct.begin(), distinct.end(), face) == distinct.end())
      distinct.push_back(std::move(face));
  std::vector<std::string> labels;
  // Only "bold" and "italic" show in a label, so distinct files can share one; the labels are made
  // unique again here.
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

// Returns nothing when no character is missing. Otherwise it lists them in code point order, which
// is the order of the set.
std::optional<std::string> glyph_report(const std::set<char32_t>& missing,
                                        const std::map<char32_t, std::string>& contexts,
                                        const FontTable* table) {
  if (missing.empty()) return std::nullopt;
  std::string report = "The book's fonts cannot show these characters: ";
  std::size_t listed = 0;
  for (char32_t c : missing) {
    // With 23 missing, 20 are listed and the report goes on with ", and 3 more".
    if (listed == 20) {
      report += ", and " + std::to_string(missing.size() - listed) + " more";
      break;
    }
    if (listed++ > 0) report += ", ";
    char code[16];
    // Pads to four digits and uses more when needed: U+00E9, U+1F600. Even eight digits fit in the
    // buffer.
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    report += "\"";
    append_utf8(report, c);
    report += "\" (" + std::string(code) + ")";
    if (auto context = contexts.find(c); context != contexts.end()) report += " in “" + context->second + "”";
  }
  report += ".";
  if (table) report += searched_faces_note(*table);
  return report + " Choose a font that has them, or install one that does.";
}

}  // namespace

std::optional<std::string> check_text_glyphs(const DocumentFonts& fonts, const FontTable* table) {
  return glyph_report(fonts.missing_characters(), fonts.missing_contexts(), table);
}

// The characters are those of this table, but the contexts are the document's: the quoted place is
// where the character was first missing, which may have been under another table.
std::optional<std::string> check_set_glyphs(const DocumentFonts& fonts, const FontTable& table) {
  return glyph_report(fonts.missing_characters_of(table), fonts.missing_contexts(), &table);
}

void emit_shaped_text(DocumentFonts& fonts, pw::PdfLayerRef layer_ref, const LoadedFace& face,
                      std::span<const FacePtr> fallbacks, std::string_view text, float size_pt, float x_mm,
                      float y_mm, const EmitOptions& options) {
  pw::PdfLayer* layer = pw::layer_record(fonts.document(), layer_ref);
  if (layer == nullptr || text.empty()) return;
  // Switches the whole document over: later texts are queued too, even if their own options leave
  // beside unset.
  if (options.beside) fonts.write_text_beside();
  double x_pt = pw::mm_to_pt(x_mm), y_pt = pw::mm_to_pt(y_mm);
  // The reference holds only until the next shaped_pieces call, and nothing below makes one.
  const std::vector<ShapedPiece>& pieces =
      fonts.shaped_pieces(face, fallbacks, text, size_pt, {options.small_caps, options.figure_flags});
  if (fonts.defer(*layer, pieces, text, size_pt, x_pt, y_pt, options)) return;
  // Drawn in place: what was given to be written beside comes first.
  fonts.settle();
  for (const ShapedPiece& piece : pieces) {
    std::string_view piece_text = text.substr(piece.begin, piece.end - piece.begin);
    if (piece.emoji) {
      auto image = fonts.emoji_image(piece.emoji->glyph, *piece.emoji->png, options.mono_emoji);
      // A picture that could not be made is skipped, though x still advances. The width test also
      // keeps the division below from dividing by zero.
      if (image && image->width() > 0) {
        // The picture fills the glyph's advance; its foot sits a little below the baseline.
        double scale = piece.advance_pt / image->width();
        // At a size of 12 pt the foot lies 1.44 pt below the baseline. One scale serves both
        // directions, so the picture keeps its proportions.
        pw::ImagePlacement placement{x_pt, y_pt - 0.12 * size_pt, scale, scale, 72};
        auto guard = begin_actual_text(*layer, piece_text);
        (void)pw::add_image_to_layer(fonts.document(), layer_ref, *image, placement);
      }
    } else if (const DocumentFonts::Registered* font = fonts.registered(*piece.face)) {
      std::optional<ActualTextGuard> guard;
      if (!piece.spells_text) guard.emplace(begin_actual_text(*layer, piece_text));
      // Passes the whole text rather than piece_text, because the piece's begin and end count from
      // the start of the whole.
      fonts.draw_run(*layer, *font, piece, text, size_pt, x_pt, y_pt, options.character_spacing_pt);
    }
    x_pt += tracked_advance(piece, piece_text, options.character_spacing_pt);
  }
}

}  // namespace sorvel::fonts
