// The one mutable record a print composition runs through: page geometry, the text cursor,
// the current page and layer of the PDF document, the page counters, the font table and the
// registries later steps read. Every composer moves the cursor and breaks pages only through
// the operations declared here, so the fit rule and the page frame live in one place.
//
// Lengths are millimetres with y growing upwards from the bottom edge (bleed included); sizes
// are points.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/story/parts.hpp"
#include "model/style/style_profile.hpp"
#include "pdfwriter/pdfwriter.hpp"
#include "src/domain/layout/drawing/layout_canvas.hpp"
#include "src/domain/layout/page/running_heads.hpp"
#include "src/domain/layout/spans/styled_span.hpp"
#include "src/export/print/checks/facing_pages.hpp"
#include "src/export/print/checks/print_risk_recorder.hpp"
#include "src/export/print/context/block_records.hpp"
#include "src/fonts/faces/font_set.hpp"
#include "src/fonts/pdf/emission.hpp"

namespace sorvel::domain {
struct PageScoreCollector;
}  // namespace sorvel::domain

namespace sorvel::print {

struct PrintPageObjects;
struct PageArtPair;

inline constexpr float mm_per_pt = 0.35277778f;
inline constexpr double pt_per_mm = 2.834646;
// The page box alone is reckoned with the exact ratio: drawing keeps the rounded one above.
inline constexpr double kExactPtPerMm = 72.0 / 25.4;

// Where a page belongs in the book; the print checks read it from the page records.
enum class PageRole : std::uint8_t { front, body, back };

// What the composition learnt about one physical page, in page order.
struct PageRecord {
  std::uint32_t number = 0;  // physical, from 1
  std::string label;         // the folio text ("iv", "12"); may be empty when none is printed
  PageRole role = PageRole::front;
  std::string section_id;  // the section whose content the page starts with
  bool opens_section = false;
  bool blank = false;            // a page left empty (to reach the side a section asks for, a plate's back)
  bool keeps_furniture = false;  // a blank page that still carries its folio and running head
  // A page left empty so that the section named opens on the side it asks for: it carries
  // that section's art for blank pages.
  std::string left_empty_for_section;
  // The section being set when the page started: a section that ran on below another on a
  // page is the section of the pages after it.
  std::string section_in_force;
  bool folio_printed = false;
};

// A page a passage (a block that page objects are anchored to) was set on.
struct PassageAnchor {
  std::string identifier;  // the block's id
  std::uint32_t page = 0;
  bool operator==(const PassageAnchor&) const = default;
};

// A passage being set: the page and the drawing it had reached when it was last recorded.
struct OpenPassage {
  std::string identifier;
  std::uint32_t page = 0;
  std::size_t operations = 0;
  bool page_recorded = false;  // this page is in the list already
  bool recorded = false;       // some page is
};

// One block placed on the current page, as the anchor registry sees it.
struct PlacedItem {
  std::optional<std::string> anchor;
};

// A footnote as the book holds it: the marker printed before it and its text.
struct NoteEntry {
  std::string marker;
  std::vector<model::TextRun> runs;
};

// A note queued for the foot of the current page.
struct QueuedNote {
  std::string marker;  // the label the note was queued with
  // The note's lines as laid out for this page (its lead included); a part carried over from an
  // earlier page has no marker. Each line keeps its spans, so a note prints with its marks.
  std::vector<domain::NoteLine> lines;
};

// The room a wrapped picture keeps free of text (mm, y upwards): the lines of the paragraphs
// that follow it stand beside it until the clear line. Open while the side is not none; it
// belongs to the page it was opened on.
enum class WrapSide : std::uint8_t { left = 0, centre = 1, right = 2, none = 3 };
struct TextWrapRegion {
  float left = 0, right = 0, top = 0, bottom = 0, clear_line = 0;
  WrapSide side = WrapSide::none;
  std::uint32_t page = 0;
};

struct PdfWriterContext {
  // Geometry.
  float page_width_mm = 0;
  float page_height_mm = 0;
  // The page box in points, worked out in double from the trim: a named size's box is exact
  // (612 × 792 for US Letter), where the layout's single-precision millimetres drift.
  double page_width_pt = 0;
  double page_height_pt = 0;
  float margin_top_mm = 0;
  float margin_bottom_mm = 0;
  float margin_inner_mm = 0;
  float margin_outer_mm = 0;
  float margin_left_mm = 0;
  float margin_right_mm = 0;
  float bleed_mm = 0;
  float cursor_y_mm = 0;

  // Notes set in the outer margin so far (a listening cue beside its passage): the page and the
  // band each took, so that a later one on the same page does not overlap it.
  struct MarginNote {
    std::uint32_t page = 0;
    float bottom_mm = 0, top_mm = 0;
  };
  std::vector<MarginNote> margin_notes;

  // Notes at the foot of the current page.
  float note_reserve_mm = 0;
  float note_size_pt = 0;
  std::vector<QueuedNote> page_notes;
  std::uint64_t note_line_count = 0;  // note lines queued on the current page
  // The book's footnotes by id, filled by the document builder; each prints once, at its first
  // reference.
  std::map<std::string, NoteEntry> note_table;
  std::set<std::string> placed_note_ids;
  // Note lines that did not fit at the foot of their page: the next page begins with them.
  std::vector<domain::NoteLine> carried_note_lines;

  // Counters and per-page state.
  std::uint32_t page_count = 1;
  std::uint32_t front_folio = 1;
  std::uint32_t body_folio = 0;
  bool in_body_matter = false;
  bool show_folio = true;
  bool show_running_heads = false;
  bool running_heads_drawn = false;
  bool page_suppresses_head = false;
  bool page_opens_chapter = false;
  bool in_matter_section = false;  // the pages of front or back matter, the contents included
  bool plate_page = false;  // a map plate's pages: no folio, no running head; kept until the block after it
  // A pass that only learns where things fall: body lines take their place on the page but are
  // not shaped into glyphs (the document is dropped).
  bool draft = false;
  // A Large Print edition sets its body at 16 pt on a 1.7 leading, whatever the style asks.
  bool large_print = false;
  std::string running_head_left;   // verso (even pages)
  std::string running_head_right;  // recto (odd pages)
  // The running heads' and folios' state across pages (alignments and folio position from the
  // print settings); the finisher fills the per-page flags from the fields above.
  domain::PageFinishing finishing;

  // Text.
  pdfwriter::RgbColor default_color{0, 0, 0};
  // The book's own ink, which a page without a background colour of its own goes back to.
  pdfwriter::RgbColor book_ink{0, 0, 0};
  // Whether the pages started now belong to a chapter: a background of the chapter scope colours
  // only those.
  bool chapter_pages = false;
  // The current page's background colour, when the page decoration gives it one; artwork is
  // flattened onto it.
  std::optional<pdfwriter::RgbColor> page_color;
  // The ink the current page's text starts in (its colour's, else the book's), set under
  // everything on the page as it is finished.
  pdfwriter::RgbColor page_ink{0, 0, 0};
  // The recto/verso background art in force for every new page, and the art for the next new
  // page only (taken by it, preferred to the first); whether the current page carries art.
  std::shared_ptr<const PageArtPair> page_art;
  std::shared_ptr<const PageArtPair> next_page_art;
  bool page_has_art = false;
  // A colour in force for the text being set (a coloured chapter title): a page break sets the
  // old page back to the book colour before its furniture and gives the new page this colour.
  std::optional<pdfwriter::RgbColor> text_color_override;
  float line_scale = 1;
  const model::StyleProfile* style = nullptr;
  const fonts::FontTable* font_table = nullptr;
  const domain::TextMeasurer* measurer = nullptr;

  // Document and registries.
  pdfwriter::SharedPdfDocument document;
  std::unique_ptr<fonts::DocumentFonts> fonts;
  // The built-in symbol faces registered with this document for scene-break marks, by index.
  std::map<std::size_t, fonts::FacePtr> symbol_faces;
  // The current page and the layer all drawing goes to.
  std::uint64_t page_index = 0;
  std::uint64_t layer_index = 0;
  pdfwriter::PdfLayerRef layer_ref() const { return {page_index, layer_index}; }
  std::map<std::string, std::string> anchor_labels;
  std::map<std::string, std::uint32_t> anchor_pages;
  std::vector<PlacedItem> anchors_waiting;  // for the next line set
  // The block ids page objects are anchored to as passages, every page each of those blocks was
  // set on in the order met, and the ones being set now.
  std::set<std::string> passage_targets;
  std::vector<PassageAnchor> passage_anchors;
  std::vector<OpenPassage> open_passages;
  std::vector<PageRecord> pages;
  std::string section_in_force;      // the section opened last; each new page's record notes it
  std::vector<LoggedLine> line_log;  // every body line set, for the facing-page check
  // The print checks' recorders for this pass: the print-risk recorder when the pass's request
  // asks for the risks, the page-score one when a check installed it (see check_recording).
  PrintRiskRecorder* risk_recorder = nullptr;
  domain::PageScoreCollector* score_recorder = nullptr;

  TextWrapRegion text_wrap_region;

  // Blocks the page design sets in boxes of their own, by block id.
  std::map<std::string, domain::PageTextFrame> placed_blocks;
  // The block being drawn, while its marked content is open.
  std::optional<std::string> current_block_id;
  // Present exactly when the layers are tagged as editable regions: every block's pages are
  // recorded here as it is drawn.
  std::optional<std::vector<BlockPageSpan>> editable_regions;

  // Draws the furniture and queued notes of the page being finished; set by the builder.
  std::function<void(PdfWriterContext&)> page_finisher;
  // Prepares each new page (its colour, the author's objects behind the text); set by the builder.
  std::function<void(PdfWriterContext&)> page_opener;
  // The author's objects and layer adjustments by page.
  std::shared_ptr<PrintPageObjects> page_objects;
  // A decorative layer open across a page break: closed before the page ends, opened again on
  // the next one.
  std::optional<std::string> open_layer_name;
  // What the page's opening drew (its colour, objects behind the text): a page holding no more
  // is still fresh.
  std::size_t opening_operations = 0;

  // The measure: the page's text width, the same on every page.
  float content_width_mm() const { return page_width_mm - margin_inner_mm - margin_outer_mm; }
  // The body size: 16 pt under Large Print, else the profile's base size.
  float base_size_pt() const;
  // The profile's base size whatever the edition: the unit of the spacing between blocks.
  float profile_base_size_pt() const;
  float line_height_multiplier() const;
  // The height of one line of the size: 0.35277778 × size × line-height multiplier × line scale.
  float line_height(float size_pt) const;
  pdfwriter::PdfLayer& current_layer();
  PageRecord& current_page() { return pages.back(); }
};

struct ContextGeometry {
  double trim_width_mm = 0, trim_height_mm = 0;
  float margin_top_mm = 0, margin_bottom_mm = 0, margin_inside_mm = 0, margin_outside_mm = 0;
  float bleed_mm = 0;
};

// The context with its document and first page (TrimBox and BleedBox set).
std::unique_ptr<PdfWriterContext> make_writer_context(std::string title, const ContextGeometry& geometry,
                                                      const model::StyleProfile& style,
                                                      const fonts::FontTable& fonts);

// Finishes the current page (colour, furniture, notes) and opens the next.
void start_new_page(PdfWriterContext& context);
// Draws the furniture of the last page; call once when the composition ends.
void finish_last_page(PdfWriterContext& context);

// The fit rule: a new page when the line of height h would end below the bottom margin plus the
// note reserve (strictly: a line ending exactly on the limit still fits).
bool line_fits(const PdfWriterContext& context, float height_mm);
void ensure_line_room(PdfWriterContext& context, float height_mm);
// Whether nothing has been set on the page yet.
bool at_page_top(const PdfWriterContext& context);
// A page is fresh while nothing is drawn on it beyond what opened it and no notes wait for its
// foot. What was drawn decides, not where the cursor stands: a picture that moves no cursor (a
// blank chapter's opener background) keeps its page, and space that draws nothing (an empty
// paragraph after a page break) leaves the page to the section after it, not empty.
bool page_is_fresh(PdfWriterContext& context);

// The face a set offers for the face bits (bold 1, italic 2), falling back as the set does.
const fonts::LoadedFace* face_for_slot(const PdfWriterContext& context, const domain::TextSlot& slot,
                                       std::uint8_t face);
float measure_text_width(const PdfWriterContext& context, const domain::TextSlot& slot, std::string_view text,
                         std::uint8_t face, float size_pt);
// The same for a slot of the font table itself (chapter title and number slots have no text slot).
const fonts::LoadedFace* face_for_font_slot(const PdfWriterContext& context, const fonts::FontSlot& slot,
                                            std::uint8_t face);
float measure_text_width_in(const PdfWriterContext& context, const fonts::FontSlot& slot,
                            std::string_view text, std::uint8_t face, float size_pt);

enum class Alignment : std::uint8_t { left = 0, centre = 1, right = 2 };
// "left" and "right" name their sides; any other word centres.
Alignment alignment_from_word(std::string_view word);
std::string_view alignment_word(Alignment alignment);

// One line at the cursor, after the fit rule; lowers the cursor by the line height. With tracking
// on, every character is followed by `tracking_em` of the size.
void draw_aligned_line(PdfWriterContext& context, std::string_view text, float size_pt, std::uint8_t face,
                       const domain::TextSlot& slot, Alignment alignment, bool tracking = false,
                       float tracking_em = 0);
// Text at (x, y) in the slot's font as font_ref_for_face gives it: the face the slot's loaded set
// picks, shaped with the table's fallbacks and figures, else the standard Times face of the face
// bits, unshaped. The options' character spacing tracks either.
void emit_slot_text(PdfWriterContext& context, std::string_view text, float size_pt, std::uint8_t face,
                    const fonts::FontSlot& slot, float x_mm, float y_mm, fonts::EmitOptions options = {});
void draw_aligned_line_in(PdfWriterContext& context, std::string_view text, float size_pt, std::uint8_t face,
                          const fonts::FontSlot& slot, Alignment alignment, bool tracking = false,
                          float tracking_em = 0);
// The text wrapped to the content width, each line drawn with draw_aligned_line by the alignment
// word, tracked by `tracking_em` when tracking is on.
void draw_wrapped_aligned_text(PdfWriterContext& context, std::string_view text, float size_pt,
                               std::uint8_t face, const domain::TextSlot& slot, std::string_view alignment,
                               bool tracking = false, float tracking_em = 0);
// How tall draw_wrapped_aligned_text sets the text: its lines at the size's line height.
float wrapped_aligned_text_height(const PdfWriterContext& context, std::string_view text, float size_pt,
                                  std::uint8_t face, const domain::TextSlot& slot);
// Text at (x, y) in the slot, without the fit rule and without moving the cursor; in `color`
// when one is given, the book colour set again afterwards.
void draw_text_at_position(PdfWriterContext& context, std::string_view text, float size_pt, std::uint8_t face,
                           const domain::TextSlot& slot, float x_mm, float y_mm,
                           const std::optional<pdfwriter::RgbColor>& color = std::nullopt);
// The same in the body slot at x on the cursor's line.
void draw_text_at(PdfWriterContext& context, std::string_view text, float size_pt, std::uint8_t face,
                  float x_mm, const std::optional<pdfwriter::RgbColor>& color = std::nullopt);
void set_fill_color(PdfWriterContext& context, const pdfwriter::RgbColor& color);
// Draws with the colour in force as the text colour, across page breaks too; without a colour,
// just draws. Afterwards the colour in force before (or the book colour) is set again.
template <typename Draw>
void with_text_color(PdfWriterContext& context, const std::optional<pdfwriter::RgbColor>& color,
                     Draw&& draw) {
  if (!color) {
    draw();
    return;
  }
  const auto saved = context.text_color_override;
  context.text_color_override = color;
  set_fill_color(context, *color);
  draw();
  context.text_color_override = saved;
  set_fill_color(context, saved ? *saved : context.default_color);
}
// Fills the rectangle in the colour (the ink colour when none is given) and leaves the fill
// colour on the ink; a rectangle without width or height draws nothing.
void draw_filled_rect(PdfWriterContext& context, float left, float bottom, float width, float height,
                      const std::optional<pdfwriter::RgbColor>& colour = std::nullopt);
// Fills the rectangle in the colour a colour text gives ("#rgb" or "#rrggbb", blanks around and
// any leading "#" allowed) and leaves the fill colour on the ink; a text that gives no colour
// draws nothing. The rectangle is drawn as it is given, whatever its size.
void fill_rect_hex_color(PdfWriterContext& context, std::string_view colour_text, float left, float bottom,
                         float width, float height);
// The layout's canvas over the current layer, in the current default colour.
domain::LayoutCanvas layout_canvas_of(PdfWriterContext& context);
// A 0.4 pt line from (x1, y1) to (x2, y2) in the book colour.
void draw_rule(PdfWriterContext& context, float x1, float y1, float x2, float y2);

// The TrimBox and BleedBox of the current page; nothing without bleed.
void set_pdf_page_boxes(PdfWriterContext& context);

// The label of the current page: the folio in the style's numeral system in the main matter,
// lower-case roman before it.
std::string page_label(const PdfWriterContext& context);
// The same in the numeral system of `style` (a section's, before it is put in force).
std::string page_label(const PdfWriterContext& context, const model::StyleProfile& style);
// Records every item's anchor on the current page, its label computed once; an anchor recorded
// before keeps its page and label (the first placement wins).
void record_anchor_pages(PdfWriterContext& context, const std::vector<PlacedItem>& items);
// The same for one anchor; an empty one is none.
void record_anchor_page(PdfWriterContext& context, const std::string& anchor);
// A block's anchor that its first line records, on the page that line is set on: a block the
// keep rules move to the next page is recorded there, not on the page it was asked for on.
void anchor_at_next_line(PdfWriterContext& context, const std::string& anchor);
// Records the anchors waiting for a line on the current page; the line drawers call it once the
// line's page is settled.
void record_waiting_anchors(PdfWriterContext& context);
// Brackets the drawing of a block: when page objects are anchored to its id, every page it sets
// something on is recorded (and its page at the end when it set nothing at all).
void open_passage(PdfWriterContext& context, const std::string& identifier);
void close_passage(PdfWriterContext& context, const std::string& identifier);
// The anchor an index mark is recorded under, apart from block ids; the index reads its page.
std::string index_mark_anchor(const std::string& mark_id);
void record_index_mark(PdfWriterContext& context, const std::string& mark_id);

// The page label and page number of each index mark, by the mark's own id: what the index
// prints its locators from.
struct IndexPageMaps {
  std::map<std::string, std::string> labels;
  std::map<std::string, std::uint32_t> page_numbers;
};
// The index marks among recorded anchors (see index_mark_anchor).
IndexPageMaps index_page_maps_of(const std::map<std::string, std::string>& anchor_labels,
                                 const std::map<std::string, std::uint32_t>& anchor_pages);

}  // namespace sorvel::print
