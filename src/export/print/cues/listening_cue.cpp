#include "src/export/print/cues/listening_cue.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "src/export/print/playlist/playlist_block.hpp"
#include "src/export/print/playlist/playlist_drawing.hpp"
#include "src/export/print/sections/verification_qr.hpp"
#include "src/export/checks/listening_url.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;

namespace {

const char* const kQrTooWide = "This listening-cue QR is too wide. Choose a shorter URL or turn its QR off.";
const d::TextSlot kBodySlot{};  // the body face

// The address the cue's QR code opens: the chosen destination of its track (or of the playlist
// when it names no track), only when it is a complete https address. Nothing when the playlist
// or the track is gone.
std::optional<std::string> cue_qr_url(const model::Book& book, const model::ListeningCueBlock& cue) {
  const auto* playlist = exporting::find_playlist_block(book, cue.playlist_id);
  if (!playlist) return std::nullopt;
  const model::PlaylistTrack* track = nullptr;
  if (cue.track_id) {
    track = exporting::playlist_track_by_id(*playlist, *cue.track_id);
    if (!track) return std::nullopt;
  }
  const std::string* wanted = cue.print.destination_id ? &*cue.print.destination_id : nullptr;
  const auto* destination = exporting::choose_music_destination(*playlist, track, wanted);
  if (!destination) return std::nullopt;
  return exporting::valid_listening_url(destination->url);
}

struct CueLayout {
  std::string text;
  std::optional<std::string> url;
  float qr = 0;        // side of the QR code, 0 without one
  float size = 0;      // text size in points
  float body_line = 0; // one line of the body text
};

float usable_height(const PdfWriterContext& c) {
  return c.page_height_mm - c.margin_top_mm - c.margin_bottom_mm - c.note_reserve_mm;
}

void new_page_unless_empty(PdfWriterContext& c) {
  if (!at_page_top(c)) start_new_page(c);
}

// Beside the passage in the outer margin, the body text going on next to it. False when the
// margin is too narrow, the note too tall or another note is in the way: it is then set inline.
Result<bool> place_in_margin(PdfWriterContext& c, const CueLayout& cue) {
  const float width = c.margin_outer_mm - c.bleed_mm - 8;
  if (width < cue.qr || width < 20) return false;
  const auto lines = wrap_playlist_text(c, cue.text, cue.size, d::face_italic, kBodySlot, width);
  const float height = print_lines_height(c, lines) + (cue.url ? 2 + cue.qr : 0);
  if (height >= 0.5f * usable_height(c)) return false;
  if (c.cursor_y_mm - std::max(height, 2 * cue.body_line) < playlist_bottom_limit(c)) new_page_unless_empty(c);
  const float top = c.cursor_y_mm, bottom = top - height;
  for (const auto& note : c.margin_notes) {
    if (note.page == c.page_count && note.bottom_mm < top + 3 && note.top_mm > bottom - 3) return false;
  }
  // A right-hand page has an odd page count and its outer margin on the right.
  const float x = c.page_count % 2 == 1 ? c.page_width_mm - c.margin_right_mm + 3 : c.bleed_mm + 5;
  float y = top;
  for (const PrintLine& line : lines) {
    draw_text_at_position(c, line.text, line.size, line.face, line.slot, x, y);
    y -= print_line_height(c, line);
  }
  if (cue.url) {
    y -= 2;
    if (auto drawn = draw_qr_code(c, *cue.url, x, y, cue.qr); !drawn) return make_error(drawn.error());
  }
  c.margin_notes.push_back({c.page_count, bottom, top});
  return true;
}

// Between the paragraphs, across the text column.
Result<void> place_inline(PdfWriterContext& c, const CueLayout& cue) {
  const float width = c.page_width_mm - c.margin_inner_mm - c.margin_outer_mm;
  const auto lines = wrap_playlist_text(c, cue.text, cue.size, d::face_italic, kBodySlot, width);
  if (cue.qr > width) return make_error(kQrTooWide);
  const float bottom = playlist_bottom_limit(c);
  const float wanted =
      std::min(0.8f * usable_height(c), 2 * cue.body_line + print_lines_height(c, lines) + cue.qr + 4);
  if (c.cursor_y_mm - wanted < bottom) new_page_unless_empty(c);
  draw_text_lines(c, lines, 0, width, false);
  if (cue.url) {
    if (c.cursor_y_mm - (2 * cue.body_line + cue.qr + 2) < bottom) new_page_unless_empty(c);
    if (auto drawn = draw_qr_code(c, *cue.url, c.margin_left_mm, c.cursor_y_mm, cue.qr); !drawn) return drawn;
    c.cursor_y_mm -= cue.qr + 2;
  }
  c.cursor_y_mm -= 2;
  return {};
}

}  // namespace

Result<float> listening_cue_qr_size(const std::string& url) {
  auto grid = build_verification_qr(url);
  if (!grid) return make_error(grid.error());
  return playlist_qr_side(grid->width);
}

Result<void> draw_listening_cue(Composition& composition, const model::ListeningCueBlock& cue, float body_size_pt) {
  const auto& book = composition.book;
  if (!book.export_settings.include_listening_cues_in_print.value_or(true) ||
      cue.print.mode == model::ListeningCueMode::hidden)
    return {};
  auto& c = *composition.context;
  CueLayout layout;
  layout.text =
      exporting::listening_cue_text(book, cue, cue.print.mode == model::ListeningCueMode::reference);
  if (cue.print.show_qr) {
    layout.url = cue_qr_url(book, cue);
    if (layout.url) {
      auto side = listening_cue_qr_size(*layout.url);
      if (!side) return make_error(side.error());
      layout.qr = *side;
    }
  }
  layout.size = std::max(0.75f * body_size_pt, 8.0f);
  layout.body_line = c.line_height(body_size_pt);
  if (cue.print.mode == model::ListeningCueMode::margin) {
    auto placed = place_in_margin(c, layout);
    if (!placed) return make_error(placed.error());
    if (*placed) return {};
  }
  return place_inline(c, layout);
}

}  // namespace sorvel::print
