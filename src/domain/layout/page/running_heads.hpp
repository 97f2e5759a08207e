// Finishing a page when the composition stage leaves it: the footnotes at its foot, the
// flip-book frame in the outer margin, the running head and the folio with their rules, then
// the page-design items in front of the text. The composition stage keeps a PageFinishing per
// export, sets the per-page flags as it draws, and calls draw_running_heads before it opens the
// next page and once after the last one.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/style/export_settings.hpp"
#include "model/style/style_profile.hpp"
#include "src/domain/layout/drawing/layout_canvas.hpp"

namespace sorvel::domain {

// The page as it is drawn, millimetres, y growing upwards. Width and height are the whole
// page, bleed included.
struct FinishingPage {
  float width = 0;
  float height = 0;
  float top_margin = 0;
  float bottom_margin = 0;
  float inner_margin = 0;
  float outer_margin = 0;
  float left_edge = 0;     // left edge of this page's text area
  float right_margin = 0;  // of this page (inner or outer, by side)
  float bleed = 0;

  float text_width() const { return width - inner_margin - outer_margin; }
};

// One footnote as laid out: its lines, each plain text or styled spans.
struct NoteLine {
  std::string plain;
  std::optional<SpanLine> spans = std::nullopt;
};
struct PageNote {
  std::vector<NoteLine> lines;
};

// An RGBA picture (8 bits per channel) as the frame source gives it.
struct FramePicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};
// The frame picture of a flip-book preset; nothing when it cannot be had.
using FlipbookFrameSource =
    std::function<std::optional<FramePicture>(std::string_view preset, std::uint32_t frame)>;

struct PageFinishing {
  // Per page; the composition stage clears `finished` when it opens the next page.
  bool finished = false;
  bool shows_running_head = false;
  bool running_head_suppressed = false;
  bool shows_folio = false;
  bool full_page_element = false;
  bool front_or_back_matter = false;
  bool opens_chapter = false;
  std::uint32_t page_number = 1;  // PDF pages from 1; odd pages are recto

  // Folio counters; a counter of 0 draws no folio.
  std::uint32_t front_matter_counter = 0;
  std::uint32_t body_counter = 0;
  bool body_counter_active = false;

  // Copied from the print settings once per export.
  std::string left_head_text, right_head_text;
  std::string left_head_align, right_head_align;
  std::string page_number_position;
  std::string current_head_align;  // the side's alignment, set when a head is drawn
  std::optional<model::PrintFlipbookAnimation> flipbook;
  std::optional<SpanColour> flattening_colour;

  // The notes gathered on the page, consumed when it is finished.
  std::vector<PageNote> pending_notes;
  float note_size_pt = 8;
  float footnote_reserve = 0;
  float baseline = 0;  // the writer's baseline, saved and restored around the notes
  float line_spacing = 1;
  // The body's multiplier after its fallback (a style's 0 or large print), so that the note
  // lines stand as far apart as the room kept for them.
  float line_height_multiplier = 1.4f;
};

// What finishing a page draws with besides the canvas.
struct FinishingTools {
  const model::StyleProfile& profile;
  const TextMeasurer& measurer;
  FlipbookFrameSource frames = {};  // may be empty: no frames
  // Registered by the composition stage: opens and closes a page-design layer ("@header",
  // "@folio") around the drawing; may be empty.
  std::function<void(std::string_view layer)> begin_marked_content = {};
  std::function<void()> end_marked_content = {};
  // The front pass of the page-design items (draw_page_decoration_layer); may be empty.
  std::function<void()> draw_front_decoration = {};
};

void draw_running_heads(LayoutCanvas& canvas, const FinishingPage& page, PageFinishing& state,
                        const FinishingTools& tools);

// The notes at the foot of the page above the bottom margin, with a short separator above them.
void draw_page_footnotes(LayoutCanvas& canvas, const FinishingPage& page, PageFinishing& state,
                         const TextMeasurer& measurer, const std::vector<PageNote>& notes, float size_pt,
                         float line_height_multiplier);

// The 0.4 pt black rule across the text area at height y.
void draw_header_rule(LayoutCanvas& canvas, const FinishingPage& page, float y);

struct RgbBytes {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const RgbBytes&) const = default;
};
RgbBytes color_to_rgb_bytes(SpanColour colour);

// The folio of the page: the body counter (Bengali digits when the profile asks), else the
// front-matter counter in lower-case roman numerals; empty for a counter of 0.
std::string folio_text(const PageFinishing& state, const model::StyleProfile& profile);

// Which leaf's frame a page shows: ((page − 1) div 2) mod 14.
std::uint32_t flipbook_frame_index(std::uint32_t page_number);
// Whether the page shows a frame at all (preset known, placement and hiding rules).
bool page_shows_flipbook_frame(const PageFinishing& state);
// The picture shrunk to fit 256 × 256 and flattened onto the background (alpha dropped).
std::vector<std::uint8_t> flatten_frame(const FramePicture& picture, RgbBytes background,
                                        std::uint32_t& width, std::uint32_t& height);

}  // namespace sorvel::domain
