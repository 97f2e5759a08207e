// A playlist typeset in the flow of its chapter: title, introduction, the tracks in one of twelve
// layouts with group headings, numbers, artwork and notes, and the listening addresses with
// their QR codes. The print presentation decides what is shown. An address or QR code that
// cannot be printed legibly stops the export before anything of the playlist is drawn.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "model/story/story.hpp"
#include "src/export/print/playlist/playlist_drawing.hpp"
#include "src/export/playlist/playlist_references.hpp"

namespace sorvel::print {

// The labels and numbers the ebook shows too.
using exporting::music_destination_label;
using exporting::playlist_track_label;
using exporting::playlist_track_number;

struct DestinationItem {
  std::vector<PrintLine> label_lines;
  std::vector<PrintLine> url_lines;
  std::string url;  // normalised
  float qr_side = 0;  // 0 when no QR code is printed
};

struct DestinationRow {
  std::vector<DestinationItem> items;  // one or two
  float column_width = 0;
  float height = 0;
};

// `text_size` is the size of the surrounding running text.
Result<void> draw_playlist_block(Composition& composition, const model::PlaylistBlock& playlist, float text_size);

Result<DestinationItem> layout_destination_item(const PdfWriterContext& context,
                                                const model::MusicDestination& destination, const std::string& url,
                                                const model::PlaylistBlock& playlist, float text_size,
                                                float column_width);
Result<void> draw_destination_rows(PdfWriterContext& context, const std::vector<DestinationRow>& rows);
std::vector<PrintLine> playlist_track_lines(const PdfWriterContext& context, bool show_notes,
                                            model::PlaylistLayout layout, const model::Book& book,
                                            const model::PlaylistTrack& track, std::size_t index, float width,
                                            float track_size);

// The side of a QR code of `modules` modules a side: 0.4 mm a module with the quiet zone, never
// under 27 mm.
float playlist_qr_side(std::uint32_t modules);

}  // namespace sorvel::print
