/*
 * Keeps the state of a print pass while pages are set: geometry, cursor, current PDF layer,
 * folios, anchors and open passages. make_writer_context builds the document with its first page,
 * start_new_page finishes one page and resets what belongs to it before opening the next, and
 * finish_last_page ends the run. Drawing calls take millimetres from the bottom left of the page
 * and write to the current layer. Aligned lines first ask ensure_line_room, which may turn the
 * page, so positions that depend on the margins must be computed after it.
 */
#include "src/export/print/context/writer_context.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "model/story/utf.hpp"
#include "src/domain/layout/headings/chapter_number.hpp"
#include "src/domain/layout/measuring/font_table_measurer.hpp"
#include "src/domain/style/artwork.hpp"
#include "src/domain/style/block_rules.hpp"
#include "src/domain/style/page_design.hpp"
#include "src/export/print/blocks/lines/length_wrap.hpp"
#include "src/fonts/pdf/text_fitting.hpp"
#include "src/fonts/shaping/measuring.hpp"

namespace sorvel::print {

namespace pw = sorvel::pdfwriter;

float PdfWriterContext::base_size_pt() const { return large_print ? 16.0f : profile_base_size_pt(); }

// A missing style and a size that is zero, negative, NaN or infinite all fall back to 11 pt, so
// that line heights and widths stay usable numbers.
float PdfWriterContext::profile_base_size_pt() const {
  float size = style ? style->typography.base_font_size_pt : 0;
  return size > 0 && std::isfinite(size) ? size : 11.0f;
}

float PdfWriterContext::line_height_multiplier() const {
  if (large_print) return 1.7f;
  float multiplier = style ? style->typography.line_height_multiplier : 0;
  return multiplier > 0 && std::isfinite(multiplier) ? multiplier : 1.4f;
}

// 11 pt at the fallback multiplier 1.4 and a line_scale of 1 comes to about 5.43 mm.
float PdfWriterContext::line_height(float size_pt) const {
  return mm_per_pt * size_pt * line_height_multiplier() * line_scale;
}

// Looked up afresh on each call, because the layer changes with the page: a reference kept across
// start_new_page does not follow to the new one.
pw::PdfLayer& PdfWriterContext::current_layer() { return *pw::layer_record(*document, layer_ref()); }

namespace {

// Copies the page number, matter and section as they stand, so it must run after these are up to
// date for the new page.
void open_page_record(PdfWriterContext& context) {
  PageRecord record;
  record.number = context.page_count;
  record.role = context.in_body_matter ? PageRole::body : PageRole::front;
  record.section_in_force = context.section_in_force;
  context.pages.push_back(std::move(record));
}

}  // namespace

std::unique_ptr<PdfWriterContext> make_writer_context(std::string title, const ContextGeometry& geometry,
                                                      const model::StyleProfile& style,
                                                      const fonts::FontTable& fonts) {
  auto context = std::make_unique<PdfWriterContext>();
  auto& c = *context;
  c.bleed_mm = geometry.bleed_mm;
  // The width gains the bleed once, as the spine edge has none, and the height gains it twice: a
  // trim of 148 by 210 mm with 3 mm bleed makes a page of 151 by 216.
  const double page_width_mm = geometry.trim_width_mm + geometry.bleed_mm;
  const double page_height_mm = geometry.trim_height_mm + 2.0 * geometry.bleed_mm;
  c.page_width_mm = static_cast<float>(page_width_mm);
  c.page_height_mm = static_cast<float>(page_height_mm);
  // Points are taken from the doubles and not from the floats just stored, so that narrowing does
  // not shift the page size.
  c.page_width_pt = page_width_mm * kExactPtPerMm;
  c.page_height_pt = page_height_mm * kExactPtPerMm;
  c.margin_top_mm = geometry.margin_top_mm + geometry.bleed_mm;
  c.margin_bottom_mm = geometry.margin_bottom_mm + geometry.bleed_mm;
  c.margin_inner_mm = geometry.margin_inside_mm;
  c.margin_outer_mm = geometry.margin_outside_mm + geometry.bleed_mm;
  // The same sides that start_new_page gives an odd page: the spine, and so the inner margin, is
  // on the left.
  c.margin_left_mm = c.margin_inner_mm;
  c.margin_right_mm = c.margin_outer_mm;
  c.cursor_y_mm = c.page_height_mm - c.margin_top_mm;
  // Style and fonts are kept as pointers, not copied, so both must outlive the context.
  c.style = &style;
  c.font_table = &fonts;
  auto made = pw::new_pdf_document(std::move(title), c.page_width_pt, c.page_height_pt, "Layer 1");
  c.document = made.document;
  c.page_index = made.layer.page;
  c.layer_index = made.layer.layer;
  pw::set_document_flag(*c.document, pw::DocumentFlag::strict_pdf_x);
  pw::set_pdf_creator(*c.document);
  c.fonts = std::make_unique<fonts::DocumentFonts>(*c.document);
  c.fonts->set_recording_table(c.font_table);
  // Needs the document, page index and bleed set above.
  set_pdf_page_boxes(c);
  open_page_record(c);
  return context;
}

namespace {

// Records the current page for every open passage that has drawn on it.
void note_open_passages(PdfWriterContext& context) {
  if (context.open_passages.empty()) return;
  const std::size_t operations = context.current_layer().operation_count();
  for (auto& open : context.open_passages) {
    // An operation count no higher than the one noted when the passage began on this page means it
    // has drawn nothing here. page_recorded keeps a passage to one anchor a page, however often
    // this runs.
    if (open.page_recorded || open.page != context.page_count || operations <= open.operations) continue;
    context.passage_anchors.push_back({open.identifier, open.page});
    open.page_recorded = open.recorded = true;
  }
}

}  // namespace

// Only identifiers listed in passage_targets are followed. The layer's operation count is kept as
// the mark against which the passage's own drawing is later told.
void open_passage(PdfWriterContext& context, const std::string& identifier) {
  if (identifier.empty() || !context.passage_targets.count(identifier)) return;
  context.open_passages.push_back(
      {identifier, context.page_count, context.current_layer().operation_count()});
}

// Passages close in the reverse order of their opening. An identifier that open_passage passed
// over does not match the last entry, so the call returns without popping another passage, and
// callers can pair the two calls without asking which ones are followed.
void close_passage(PdfWriterContext& context, const std::string& identifier) {
  if (context.open_passages.empty() || context.open_passages.back().identifier != identifier) return;
  // Has to run before `recorded` is read below, since it may set it for drawing done on the
  // current page.
  note_open_passages(context);
  const OpenPassage& open = context.open_passages.back();
  // A block that drew nothing still stands where it was met.
  if (!open.recorded) context.passage_anchors.push_back({open.identifier, context.page_count});
  context.open_passages.pop_back();
}

// The order matters. Passages and the finisher come first, while layer, margins and folio still
// belong to the old page. Then the layer, cursor, margins and folio move on and the per-page state
// is cleared. The opener runs after the new page record exists, and the passages get their new
// starting mark last.
void start_new_page(PdfWriterContext& context) {
  // Before the furniture and notes are drawn: only the passages' own drawing counts.
  note_open_passages(context);
  // The old page's furniture and notes in the book colour, not in a title's.
  if (context.text_color_override) set_fill_color(context, context.default_color);
  // Skipped when the running heads are already drawn, so a page finished earlier does not get its
  // furniture twice.
  if (context.page_finisher && !context.running_heads_drawn) context.page_finisher(context);
  auto added = pw::add_pdf_page(*context.document, context.page_width_pt, context.page_height_pt, "Layer 1");
  if (added) {
    context.page_index = added->layer.page;
    context.layer_index = added->layer.layer;
  }
  // Text wraps beside a region only on the page that holds it.
  context.text_wrap_region.side = WrapSide::none;
  context.cursor_y_mm = context.page_height_mm - context.margin_top_mm;
  std::uint32_t before = context.page_count++;
  // `before` is the old page's number, so an even one means that the new page is odd: going from 2
  // to 3 puts the inner margin on the left.
  if (before % 2 == 0) {
    context.margin_left_mm = context.margin_inner_mm;
    context.margin_right_mm = context.margin_outer_mm;
  } else {
    context.margin_left_mm = context.margin_outer_mm;
    context.margin_right_mm = context.margin_inner_mm;
  }
  set_pdf_page_boxes(context);
  // Front matter and body count their folios apart, while page_count runs through both.
  if (context.in_body_matter) {
    ++context.body_folio;
  } else {
    ++context.front_folio;
  }
  context.page_suppresses_head = false;
  context.page_opens_chapter = false;
  context.running_heads_drawn = false;
  context.page_has_art = false;
  // Left standing, the old page's reserve would make line_fits hold back room for notes that are
  // no longer there.
  context.note_reserve_mm = 0;
  context.page_notes.clear();
  context.note_line_count = 0;
  open_page_record(context);
  if (context.page_opener) context.page_opener(context);
  // A PDF page starts with a fresh graphics state, so a title's colour that runs over the page
  // turn has to be set again.
  if (context.text_color_override) set_fill_color(context, *context.text_color_override);
  // Taken after the opener and the colour, so that neither counts as content: page_is_fresh
  // compares with this number, and open passages measure their drawing from it.
  context.opening_operations = context.current_layer().operation_count();
  for (auto& open : context.open_passages) {
    open.page = context.page_count;
    open.operations = context.opening_operations;
    open.page_recorded = false;
  }
}

// The flag makes a second call do nothing. Open passages are not noted here; close_passage does
// that.
void finish_last_page(PdfWriterContext& context) {
  if (context.page_finisher && !context.running_heads_drawn) context.page_finisher(context);
  context.running_heads_drawn = true;
}

bool line_fits(const PdfWriterContext& context, float height_mm) {
  // An exact fit counts as fitting: with a margin of 20, a reserve of 5 and the cursor at 30, a
  // height of 5 still goes on the page.
  return !(context.margin_bottom_mm + context.note_reserve_mm > context.cursor_y_mm - height_mm);
}

// The page-top test stops a line taller than the page from turning page after page: it is set at
// the top even though it does not fit.
void ensure_line_room(PdfWriterContext& context, float height_mm) {
  if (!line_fits(context, height_mm) && !at_page_top(context)) start_new_page(context);
}

// Within a hundredth of a millimetre: spaces summed in floats land a hair below the top.
bool at_page_top(const PdfWriterContext& context) {
  return context.cursor_y_mm >= context.page_height_mm - context.margin_top_mm - 0.01f;
}

bool page_is_fresh(PdfWriterContext& context) {
  // Notes are tested apart, because those waiting in page_notes have not yet drawn anything on the
  // layer.
  return context.current_layer().operation_count() == context.opening_operations && context.page_notes.empty();
}

// Returns null when there is no font table, no set for the slot or no regular face in it, and
// callers must be ready for that. Only the two low bits of `face` choose the style.
const fonts::LoadedFace* face_for_font_slot(const PdfWriterContext& context, const fonts::FontSlot& slot,
                                            std::uint8_t face) {
  if (!context.font_table) return nullptr;
  const fonts::FontSet* set = font_set_for_slot(*context.font_table, slot);
  if (!set || !set->regular) return nullptr;
  return &set->face_for(static_cast<fonts::FaceStyle>(face & 3));
}

const fonts::LoadedFace* face_for_slot(const PdfWriterContext& context, const domain::TextSlot& slot,
                                       std::uint8_t face) {
  return face_for_font_slot(context, domain::font_slot_for(slot), face);
}

float measure_text_width_in(const PdfWriterContext& context, const fonts::FontSlot& slot,
                            std::string_view text, std::uint8_t face, float size_pt) {
  const fonts::LoadedFace* loaded = face_for_font_slot(context, slot, face);
  // With no face to measure, a character is taken as 0.45 of the size: ten characters at 10 pt
  // come to about 15.9 mm.
  if (!loaded) return 0.45f * size_pt * mm_per_pt * static_cast<float>(model::utf::character_count(text));
  return fonts::measure_shaped_text(*loaded, context.font_table->fallback_faces, text, size_pt, false,
                                    context.font_table->figure_flags);
}

float measure_text_width(const PdfWriterContext& context, const domain::TextSlot& slot, std::string_view text,
                         std::uint8_t face, float size_pt) {
  return measure_text_width_in(context, domain::font_slot_for(slot), text, face, size_pt);
}

// Any word other than "left" and "right", the empty one included, means centred.
Alignment alignment_from_word(std::string_view word) {
  if (word == "left") return Alignment::left;
  if (word == "right") return Alignment::right;
  return Alignment::centre;
}

std::string_view alignment_word(Alignment alignment) {
  if (alignment == Alignment::left) return "left";
  if (alignment == Alignment::right) return "right";
  return "center";
}

// A face that can be shaped goes through the shaping emitter. Otherwise the text is encoded for
// the plain font and written here as one text object, where character spacing is the only option
// that has an effect. With neither, nothing is drawn and nothing is reported.
void emit_slot_text(PdfWriterContext& context, std::string_view text, float size_pt, std::uint8_t face,
                    const fonts::FontSlot& slot, float x_mm, float y_mm, fonts::EmitOptions options) {
  if (text.empty() || !context.document || !context.fonts) return;
  const fonts::LoadedFace* shaped = nullptr;
  auto font = fonts::font_ref_for_face(*context.fonts, context.font_table, slot,
                                       static_cast<fonts::FaceStyle>(face & 3), &shaped);
  if (shaped) {
    options.figure_flags = context.font_table->figure_flags;
    fonts::emit_shaped_text(*context.fonts, context.layer_ref(), *shaped, context.font_table->fallback_faces,
                            text, size_pt, x_mm, y_mm, options);
    return;
  }
  if (!font) return;
  const float character_spacing_pt = options.character_spacing_pt;
  auto& layer = context.current_layer();
  pw::layer_add_operation(layer, "BT");
  pw::layer_add_operation(layer, "Tf", {pw::pdf_name(font->resource_name), static_cast<double>(size_pt)});
  if (character_spacing_pt != 0)
    pw::layer_add_operation(layer, "Tc", {static_cast<double>(character_spacing_pt)});
  pw::layer_add_operation(layer, "Td", {x_mm * pt_per_mm, y_mm * pt_per_mm});
  pw::layer_add_operation(layer, "Tj", {pw::encode_text_for_font(*context.document, *font, text)});
  // Character spacing is text state, which outlives the text object: later text is untracked.
  if (character_spacing_pt != 0) pw::layer_add_operation(layer, "Tc", {0.0});
  pw::layer_add_operation(layer, "ET");
}

// Given a colour, it leaves the fill at default_color, whatever was set before the call. Without
// one, the text takes the fill in force and leaves it alone.
void draw_text_at_position(PdfWriterContext& context, std::string_view text, float size_pt, std::uint8_t face,
                           const domain::TextSlot& slot, float x_mm, float y_mm,
                           const std::optional<pw::RgbColor>& color) {
  if (text.empty()) return;
  if (color) set_fill_color(context, *color);
  emit_slot_text(context, text, size_pt, face, domain::font_slot_for(slot), x_mm, y_mm);
  if (color) set_fill_color(context, context.default_color);
}

void draw_text_at(PdfWriterContext& context, std::string_view text, float size_pt, std::uint8_t face,
                  float x_mm, const std::optional<pw::RgbColor>& color) {
  draw_text_at_position(context, text, size_pt, face, {}, x_mm, context.cursor_y_mm, color);
}

void draw_aligned_line_in(PdfWriterContext& context, std::string_view text, float size_pt, std::uint8_t face,
                          const fonts::FontSlot& slot, Alignment alignment, bool tracking, float tracking_value) {
  const float tracking_em = tracking ? tracking_value : 0.0f;
  float width = 0;
  if (alignment != Alignment::left) {
    width = measure_text_width_in(context, slot, text, face, size_pt);
    if (tracking_em != 0) {
      // Tracking widens the line by each character, the last included: ten characters at 10 pt
      // with 0.1 em add 10 pt, about 3.5 mm.
      width += size_pt * tracking_em * mm_per_pt * static_cast<float>(model::utf::character_count(text));
    }
  }
  float height = context.line_height(size_pt);
  // May turn the page and swap the margins, so the left edge is read only after it.
  ensure_line_room(context, height);
  float x = context.margin_left_mm;
  if (alignment == Alignment::centre) {
    // A line wider than the content starts at the margin and runs over on the right, rather than
    // over both edges.
    x = context.margin_left_mm + std::max(0.0f, (context.content_width_mm() - width) * 0.5f);
  } else if (alignment == Alignment::right) {
    x = std::max(context.margin_left_mm, context.page_width_mm - context.margin_right_mm - width);
    if (std::isnan(x)) x = context.margin_left_mm;
  }
  fonts::EmitOptions options;
  options.character_spacing_pt = size_pt * tracking_em;
  // The cursor is the baseline of the line; it drops by a full line height only once the text is
  // out.
  emit_slot_text(context, text, size_pt, face, slot, x, context.cursor_y_mm, options);
  context.cursor_y_mm -= height;
}

void draw_aligned_line(PdfWriterContext& context, std::string_view text, float size_pt, std::uint8_t face,
                       const domain::TextSlot& slot, Alignment alignment, bool tracking, float tracking_em) {
  draw_aligned_line_in(context, text, size_pt, face, domain::font_slot_for(slot), alignment, tracking,
                       tracking_em);
}

namespace {

// The lines draw_wrapped_aligned_text sets: the text wrapped to the content width, and a text
// that wraps to nothing (empty or blank) still drawn once as it stands.
std::vector<std::string> aligned_text_lines(const PdfWriterContext& context, std::string_view text,
                                            float size_pt, std::uint8_t face, const domain::TextSlot& slot) {
  std::vector<std::string> lines;
  if (context.font_table) {
    lines =
        fonts::wrap_text_to_width(*context.font_table, text, size_pt, static_cast<fonts::FaceStyle>(face & 3),
                                  domain::font_slot_for(slot), context.content_width_mm(), false, 0);
  } else {
    // Without a font table there are no glyph widths to go by, so the lines are broken by the
    // length of the text.
    lines = wrap_to_width_by_length(text, context.content_width_mm(), size_pt);
  }
  if (lines.empty()) lines.emplace_back(text);
  return lines;
}

}  // namespace

void draw_wrapped_aligned_text(PdfWriterContext& context, std::string_view text, float size_pt,
                               std::uint8_t face, const domain::TextSlot& slot, std::string_view alignment,
                               bool tracking, float tracking_em) {
  // The text is wrapped once, before the first line is drawn. Each line then makes its own room
  // test, so a long text may run on to the next page.
  for (const auto& line : aligned_text_lines(context, text, size_pt, face, slot))
    draw_aligned_line(context, line, size_pt, face, slot, alignment_from_word(alignment), tracking, tracking_em);
}

// Counts the very lines that draw_wrapped_aligned_text sets, so the two agree as long as no page
// turns in between. A blank text still takes one line.
float wrapped_aligned_text_height(const PdfWriterContext& context, std::string_view text, float size_pt,
                                  std::uint8_t face, const domain::TextSlot& slot) {
  return static_cast<float>(aligned_text_lines(context, text, size_pt, face, slot).size()) *
         context.line_height(size_pt);
}

void set_fill_color(PdfWriterContext& context, const pw::RgbColor& color) {
  pw::layer_set_color(context.current_layer(), pw::PaintTarget::fill, color);
}

// Fonts and font table are dereferenced without a test, so the context must have both. The canvas
// refers to the current layer and should be made anew after a page turn.
domain::LayoutCanvas layout_canvas_of(PdfWriterContext& context) {
  return {*context.fonts,
          *context.font_table,
          context.layer_ref(),
          {context.default_color.red, context.default_color.green, context.default_color.blue}};
}

namespace {

// The rectangle as a closed filled shape in the colour; the fill colour goes back to the ink.
void fill_rect_polygon(PdfWriterContext& context, const pw::RgbColor& colour, float left, float bottom,
                       float width, float height) {
  set_fill_color(context, colour);
  const float right = left + width, top = bottom + height;
  pw::layer_add_polygon(context.current_layer(),
                        {{{left * pt_per_mm, bottom * pt_per_mm},
                          {right * pt_per_mm, bottom * pt_per_mm},
                          {right * pt_per_mm, top * pt_per_mm},
                          {left * pt_per_mm, top * pt_per_mm}}},
                        pw::PaintMode::fill, pw::WindingRule::non_zero);
  set_fill_color(context, context.default_color);
}

}  // namespace

void draw_filled_rect(PdfWriterContext& context, float left, float bottom, float width, float height,
                      const std::optional<pw::RgbColor>& colour) {
  // Written as negated comparisons so that a NaN size draws nothing, as zero and negative ones do.
  if (!(width > 0) || !(height > 0)) return;
  fill_rect_polygon(context, colour.value_or(context.default_color), left, bottom, width, height);
}

void fill_rect_hex_color(PdfWriterContext& context, std::string_view colour_text, float left, float bottom,
                         float width, float height) {
  const auto colour = domain::read_colour_text(colour_text);
  // A colour text that cannot be read draws no rectangle at all, rather than one in the ink
  // colour.
  if (!colour) return;
  fill_rect_polygon(context, {colour->r, colour->g, colour->b}, left, bottom, width, height);
}

void draw_rule(PdfWriterContext& context, float x1, float y1, float x2, float y2) {
  auto& layer = context.current_layer();
  // In the book colour, whatever outline an earlier drawing left set.
  pw::layer_set_color(layer, pw::PaintTarget::outline, context.default_color);
  // The stroke width is in points, about 0.14 mm.
  pw::layer_add_operation(layer, "w", {pw::PdfObject(0.4)});
  pw::layer_add_line(layer, {{x1 * pt_per_mm, y1 * pt_per_mm}, {x2 * pt_per_mm, y2 * pt_per_mm}});
}

void set_pdf_page_boxes(PdfWriterContext& context) {
  // Without bleed the page itself is the trim, and no further boxes are written.
  if (!(context.bleed_mm > 0)) return;
  // In points and in double, from the page box, so that the trim stands exactly on the named size.
  const double bleed = context.bleed_mm * kExactPtPerMm;
  // The bleed is on the outer edge, so the trim starts at 0 on an odd page and at the bleed on an
  // even one. In millimetres, a 151 wide page with 3 bleed has its trim from 0 to 148 or from 3 to
  // 151.
  const double x0 = context.page_count % 2 == 1 ? 0.0 : bleed;
  auto box = [](double l, double b, double r, double t) {
    pw::PdfArray array;
    array.items.reserve(4);
    for (double v : {l, b, r, t}) array.items.emplace_back(v);
    return array;
  };
  pw::PdfDictionary extra;
  extra.entries.reserve(2);
  extra.entries.emplace_back(
      "TrimBox", box(x0, bleed, context.page_width_pt - bleed + x0, context.page_height_pt - bleed));
  extra.entries.emplace_back("BleedBox", box(0, 0, context.page_width_pt, context.page_height_pt));
  (void)pw::set_page_extra_dictionary(*context.document, pw::PdfPageRef{context.page_index},
                                      std::move(extra));
}

// Body pages use the style's numeral system when there is a style, and otherwise format the folio
// with none named. Front matter has lower-case roman numerals from its own counter, whatever the
// style says.
std::string page_label(const PdfWriterContext& context) {
  if (context.in_body_matter && context.style) return page_label(context, *context.style);
  if (context.in_body_matter) return domain::format_number_for_script(context.body_folio, std::nullopt);
  return domain::to_roman_lower(context.front_folio);
}

std::string page_label(const PdfWriterContext& context, const model::StyleProfile& style) {
  if (context.in_body_matter) {
    const auto& furniture = style.page_furniture;
    return domain::format_number_for_script(context.body_folio,
                                            furniture ? furniture->page_number_numeral_system : std::nullopt);
  }
  return domain::to_roman_lower(context.front_folio);
}

void record_anchor_pages(PdfWriterContext& context, const std::vector<PlacedItem>& items) {
  const auto has_anchor = [](const PlacedItem& item) { return item.anchor.has_value(); };
  if (std::none_of(items.begin(), items.end(), has_anchor)) return;
  const std::string label = page_label(context);
  for (const auto& item : items) {
    if (!item.anchor) continue;
    // try_emplace keeps the first page and label an anchor gets; drawing it again later, as when a
    // block runs over a page, does not move it.
    context.anchor_labels.try_emplace(*item.anchor, label);
    context.anchor_pages.try_emplace(*item.anchor, context.page_count);
  }
}

void record_anchor_page(PdfWriterContext& context, const std::string& anchor) {
  if (anchor.empty()) return;
  record_anchor_pages(context, {PlacedItem{anchor}});
}

// Recording at once could name the wrong page, as the next line may still move to a new one. The
// anchor is held until record_waiting_anchors runs.
void anchor_at_next_line(PdfWriterContext& context, const std::string& anchor) {
  if (!anchor.empty()) context.anchors_waiting.push_back(PlacedItem{anchor});
}

void record_waiting_anchors(PdfWriterContext& context) {
  if (context.anchors_waiting.empty()) return;
  // The exchange empties the waiting list as it hands it over, so no later line records the same
  // anchors again.
  record_anchor_pages(context, std::exchange(context.anchors_waiting, {}));
}

namespace {
// Index marks share the anchor maps with other anchors and are told apart by this prefix alone.
constexpr std::string_view kIndexMarkPrefix = "index-mark:";
}  // namespace

std::string index_mark_anchor(const std::string& mark_id) { return std::string(kIndexMarkPrefix) + mark_id; }

// Picks the index marks out of both anchor maps and strips the prefix, so "index-mark:a7" is found
// under "a7". Other anchors are left out.
IndexPageMaps index_page_maps_of(const std::map<std::string, std::string>& anchor_labels,
                                 const std::map<std::string, std::uint32_t>& anchor_pages) {
  IndexPageMaps maps;
  for (const auto& [anchor, label] : anchor_labels)
    if (anchor.starts_with(kIndexMarkPrefix)) maps.labels.emplace(anchor.substr(kIndexMarkPrefix.size()), label);
  for (const auto& [anchor, page] : anchor_pages)
    if (anchor.starts_with(kIndexMarkPrefix))
      maps.page_numbers.emplace(anchor.substr(kIndexMarkPrefix.size()), page);
  return maps;
}

void record_index_mark(PdfWriterContext& context, const std::string& mark_id) {
  if (!mark_id.empty()) record_anchor_page(context, index_mark_anchor(mark_id));
}

}  // namespace sorvel::print
