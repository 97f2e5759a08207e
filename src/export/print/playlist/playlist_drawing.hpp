// The small drawing operations the print playlist is made of: text wrapped into lines and drawn
// from the cursor down with page breaks, text at a point, rectangles and hairlines, a QR code
// that links to its address, and a track's artwork hung in its box. Millimetres, y upwards.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "model/story/parts.hpp"
#include "src/export/print/driver/composition.hpp"

namespace sorvel::print {

// One laid-out line: its text, font slot, size in points and face (0 regular, 1 bold, 2 italic).
struct PrintLine {
  std::string text;
  domain::TextSlot slot;
  float size = 0;
  std::uint8_t face = 0;
};

inline constexpr float kPlaylistHairlineMm = 0.13f;

// The measures a playlist is laid out against: text width, the height one page holds, and the
// lowest a line may end.
float playlist_text_width(const PdfWriterContext& context);
float playlist_page_room(const PdfWriterContext& context);
float playlist_bottom_limit(const PdfWriterContext& context);

float print_line_height(const PdfWriterContext& context, const PrintLine& line);
float print_lines_height(const PdfWriterContext& context, const std::vector<PrintLine>& lines);
// The slot's face width, or 0.45 em a character (code point) when no face is loaded.
float print_text_width(const PdfWriterContext& context, std::string_view text, const domain::TextSlot& slot,
                       std::uint8_t face, float size);

// Starts a new page when something `height_mm` tall would end below the bottom limit (never on a
// page still empty, where it could not fit any better).
void break_page_for(PdfWriterContext& context, float height_mm);

// Split at line feeds, wrapped to the width, and any line still too wide (a long address) cut
// between grapheme clusters.
std::vector<PrintLine> wrap_playlist_text(const PdfWriterContext& context, std::string_view text, float size,
                                          std::uint8_t face, const domain::TextSlot& slot, float width);
void draw_text_lines(PdfWriterContext& context, const std::vector<PrintLine>& lines, float x_offset, float width,
                     bool centred);
// A filled or outlined rectangle from its top-left corner.
void draw_rect(PdfWriterContext& context, float x, float y, float width, float height, bool fill);
void draw_hairline(PdfWriterContext& context, float x, float y, float width);
// Black modules on white with a four-module quiet zone, and a link to the address over it.
Result<void> draw_qr_code(PdfWriterContext& context, const std::string& url, float x, float y, float side);
// The artwork at 300 dpi scaled into the box, centred across and hanging from its top; false
// (nothing drawn) when the track has none or it cannot be read.
bool draw_track_artwork(Composition& composition, const model::PlaylistTrack& track, float x, float y, float side);

}  // namespace sorvel::print
