/*
 * Lays out a playlist and draws it down the page: title, intro, tracks under their group headings,
 * and rows of listening addresses with optional QR codes. Drawing shares the context's cursor,
 * whose y falls as the page fills, so a step notes its top, draws its columns from there and then
 * sets the cursor below the tallest. Heights are measured from wrapped lines before a step is
 * drawn, so that page breaks come ahead of it. Each track goes through the annotated form or the
 * general one, and a track too tall for either is drawn line by line.
 */
#include "src/export/print/playlist/playlist_block.hpp"

#include <algorithm>

#include "model/story/utf.hpp"
#include "src/domain/layout/hyphenation/unicode_text.hpp"
#include "src/export/checks/listening_url.hpp"
#include "src/export/common/sections/sections.hpp"
#include "src/export/playlist/playlist_references.hpp"
#include "src/export/print/sections/verification_qr.hpp"

namespace sorvel::print {

namespace d = sorvel::domain;

namespace {

constexpr std::uint8_t kRegular = d::face_regular, kBold = d::face_bold, kItalic = d::face_italic;
const d::TextSlot kTextSlot{d::TextSlot::Kind::body, 0, {}};
const d::TextSlot kDisplaySlot{d::TextSlot::Kind::heading, 0, {}};

constexpr const char* kAddressTooLong =
    "The listening address is too long to print readably. Choose a shorter author-controlled URL.";
constexpr const char* kQrTooWide =
    "The playlist QR is wider than this edition. Choose a shorter listening URL or disable its QR.";

// Blank as the track line judges it: absent, or nothing but Unicode white space.
bool blank(const model::OptionalText& text) { return !text || model::utf::is_blank(*text); }

bool is_listed(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool two_column_layout(model::PlaylistLayout layout) {
  return layout == model::PlaylistLayout::two_columns || layout == model::PlaylistLayout::character_duet ||
         layout == model::PlaylistLayout::sleeve_gallery;
}

// Zero for the two layouts in which playlist_track_lines writes the number as a line of its own; a
// width here as well would print the number twice.
float number_column(model::PlaylistLayout layout) {
  return layout == model::PlaylistLayout::sleeve_gallery || layout == model::PlaylistLayout::cinematic ? 0.0f
                                                                                                       : 6.5f;
}

// The space left under a track, in millimetres, before the next one.
float track_gap(model::PlaylistLayout layout) {
  if (layout == model::PlaylistLayout::classic_list || layout == model::PlaylistLayout::listening_invitation)
    return 2;
  return layout == model::PlaylistLayout::cinematic ? 9.0f : 5.0f;
}

// Null both for a track without a group and for one whose group id matches no group of the
// playlist, so the latter is drawn without a heading.
const model::PlaylistGroup* group_of(const model::PlaylistBlock& playlist,
                                     const model::PlaylistTrack& track) {
  if (!track.group_id) return nullptr;
  for (const model::PlaylistGroup& group : playlist.groups)
    if (group.id == *track.group_id) return &group;
  return nullptr;
}

void draw_number_at(PdfWriterContext& context, std::size_t index, float size, float x, float y) {
  draw_text_at_position(context, playlist_track_number(index), size, kRegular, kTextSlot, x, y);
}

// Draws the group's heading (and its note) and keeps room for what follows it.
void draw_playlist_group_heading(PdfWriterContext& context, bool show_notes, model::PlaylistLayout layout,
                                 const model::PlaylistGroup* group, float f, float keep, float extra) {
  // `keep` is the height that must stand under the heading on the same page, and `extra` is what
  // should follow if it fits, in practice the address rows after the last track.
  const float room = playlist_page_room(context);
  const float width = playlist_text_width(context);
  // Dropping `extra` lets the address rows move to a later page instead of asking for more than a
  // page holds: with room 150, keep 100 and extra 70, just the 100 is asked for.
  if (keep + extra > room) extra = 0;
  if (group) {
    const bool large =
        layout == model::PlaylistLayout::character_duet || layout == model::PlaylistLayout::act_movements;
    const std::string title =
        layout == model::PlaylistLayout::mixtape ? d::full_uppercase(group->title) : group->title;
    const auto heading = wrap_playlist_text(context, title, (large ? 1.45f : 1.05f) * f,
                                            layout == model::PlaylistLayout::character_duet ? kItalic : kBold,
                                            kDisplaySlot, width);
    const auto note = show_notes && group->note
                          ? wrap_playlist_text(context, *group->note, 0.86f * f, kItalic, kTextSlot, width)
                          : std::vector<PrintLine>{};
    // The 9 covers the 4 taken above the heading and the 3 below the note, with 2 to spare; the
    // two additions below match the further steps these layouts take for their rules.
    float height = print_lines_height(context, heading) + print_lines_height(context, note) + 9 + keep;
    if (layout == model::PlaylistLayout::act_movements) height += 4;
    if (layout == model::PlaylistLayout::mixtape || layout == model::PlaylistLayout::character_duet)
      height += 2.5f;
    // Tested again because the heading itself may use up the room that `keep` and `extra` had on
    // their own.
    if (extra + height > room) extra = 0;
    break_page_for(context, height + extra);
    context.cursor_y_mm -= 4;
    if (layout == model::PlaylistLayout::act_movements) {
      draw_hairline(context, context.margin_left_mm, context.cursor_y_mm + 3, width);
      draw_hairline(context, context.margin_left_mm, context.cursor_y_mm + 2, width);
      context.cursor_y_mm -= 4;
    }
    draw_text_lines(context, heading, 0, width, large);
    if (layout == model::PlaylistLayout::character_duet || layout == model::PlaylistLayout::mixtape) {
      draw_hairline(context, context.margin_left_mm, context.cursor_y_mm + 1, width);
      if (layout == model::PlaylistLayout::mixtape)
        draw_hairline(context, context.margin_left_mm, context.cursor_y_mm + 0.4f, width);
      context.cursor_y_mm -= 2.5f;
    }
    draw_text_lines(context, note, 0, width, layout == model::PlaylistLayout::act_movements);
    context.cursor_y_mm -= 3;
  }
  // This is the break that counts when there is no heading; after one, the room was already asked
  // for above.
  break_page_for(context, keep + extra);
}

// Worked out once in draw_playlist_block and the same for every track: `f` is the block's text
// size, `ts` the size track text is scaled from, and the measures on the last line are
// millimetres.
struct TrackSettings {
  model::PlaylistLayout layout = model::PlaylistLayout::liner_notes;
  float f = 0, ts = 0;
  bool show_notes = false;
  bool show_artwork = false;
  float inset = 0, number_column = 0, gap = 0, extra_gap = 0;
};

// A track (or pair) too tall for most of a page: its lines one after another.
void draw_tracks_line_by_line(Composition& composition, const model::PlaylistBlock& playlist,
                              std::size_t first, std::size_t count, const model::PlaylistGroup* heading,
                              const TrackSettings& s) {
  auto& context = *composition.context;
  const float width = playlist_text_width(context);
  // The tracks of a pair are wrapped afresh at the full width less the number column, so their
  // lines differ from those measured for the side-by-side form.
  for (std::size_t i = first; i < first + count; ++i) {
    const auto lines = playlist_track_lines(context, s.show_notes, s.layout, composition.book,
                                            playlist.tracks[i], i, width - s.number_column, s.ts);
    // The heading is kept with up to three lines of the first track, not with the whole track,
    // which may be taller than a page. No `extra` is passed, so the address rows are not held to a
    // track drawn this way.
    if (i == first) {
      float keep = 0;
      for (std::size_t l = 0; l < std::min<std::size_t>(3, lines.size()); ++l)
        keep += print_line_height(context, lines[l]);
      draw_playlist_group_heading(context, s.show_notes, s.layout, heading, s.f, keep, 0);
    }
    if (s.number_column > 0)
      draw_number_at(context, i, 0.75f * s.ts, context.margin_left_mm, context.cursor_y_mm);
    draw_text_lines(context, lines, s.number_column, width - s.number_column, false);
    context.cursor_y_mm -= 3;
  }
}

// The notes beside the track in a column of their own, behind a thin vertical rule. False when
// the track is too tall for it and must be drawn the general way.
bool draw_annotated_track(Composition& composition, const model::PlaylistBlock& playlist, std::size_t i,
                          const model::PlaylistGroup* heading, float extra, const TrackSettings& s) {
  auto& context = *composition.context;
  const float width = playlist_text_width(context);
  const model::PlaylistTrack& track = playlist.tracks[i];
  // At a width of 100 the left column is 46 and the right 47, with 7 between them; the left text
  // gets 39.5 after its 6.5 for the number.
  const float left_width = 0.46f * width;
  const float right_width = width - left_width - 7;
  // Asked for without notes, since the note is set in the right column and would otherwise appear
  // twice.
  const auto left = playlist_track_lines(context, false, model::PlaylistLayout::annotated, composition.book,
                                         track, i, left_width - 6.5f, s.ts);
  const auto right =
      track.note ? wrap_playlist_text(context, *track.note, 0.9f * s.ts, kItalic, kTextSlot, right_width)
                 : std::vector<PrintLine>{};
  const float tallest = std::max(print_lines_height(context, left), print_lines_height(context, right));
  // Nothing has been drawn yet, heading included, so the caller can hand the same track and
  // heading to draw_track_step. On a page with room for 200 the limit is 180.
  if (!(tallest < 0.9f * playlist_page_room(context))) return false;
  draw_playlist_group_heading(context, true, s.layout, heading, s.f, tallest + 5, extra);
  // Read after the heading, which moves the cursor and may start a new page; a top taken earlier
  // would place the track wrongly.
  const float top = context.cursor_y_mm;
  draw_number_at(context, i, 0.75f * s.ts, context.margin_left_mm, top);
  draw_text_lines(context, left, 6.5f, left_width - 6.5f, false);
  // Back to the top, so that the note starts level with the title and not under it.
  context.cursor_y_mm = top;
  draw_text_lines(context, right, left_width + 7, right_width, false);
  draw_rect(context, context.margin_left_mm + left_width + 3, top + 1, 0.12f, tallest, true);
  // Set from the taller column, because the cursor now stands under the note, which may be the
  // shorter; the 5 is the same as was reserved with the heading.
  context.cursor_y_mm = top - tallest - 5;
  return true;
}

// One track or a side-by-side pair, in the layout's columns with its ornaments.
void draw_track_step(Composition& composition, const model::PlaylistBlock& playlist, std::size_t first,
                     std::size_t count, const model::PlaylistGroup* heading, float extra,
                     const TrackSettings& s) {
  auto& context = *composition.context;
  const float width = playlist_text_width(context);
  const int columns = two_column_layout(s.layout) ? 2 : 1;
  // Two columns stand 7 apart, so a width of 100 gives 46.5 each; a single column takes the whole
  // width.
  const float column = (width - 7.0f * static_cast<float>(columns - 1)) / static_cast<float>(columns);
  float art = 0;
  if (s.show_artwork)
    art = s.layout == model::PlaylistLayout::sleeve_gallery ? std::min(column, 32.0f) : 19.0f;
  // Where the artwork stands above the text it costs height, and otherwise width, so at most one
  // of the two reserves below is above zero.
  const bool above = s.layout == model::PlaylistLayout::sleeve_gallery ||
                     s.layout == model::PlaylistLayout::cinematic || columns == 2;
  const float reserve_above = above && art > 0 ? art + 5 : 0;
  const float reserve_beside = !above && art > 0 ? art + 4 : 0;
  const float text_width = column - 2 * s.inset - reserve_beside - s.number_column;

  std::vector<std::vector<PrintLine>> lines;
  float text_height = 0;
  // Both tracks of a pair are measured and the taller sets the height, so that their frames and
  // closing rules line up.
  for (std::size_t i = first; i < first + count; ++i) {
    lines.push_back(playlist_track_lines(context, s.show_notes, s.layout, composition.book,
                                         playlist.tracks[i], i, text_width, s.ts));
    text_height = std::max(text_height, print_lines_height(context, lines.back()));
  }
  // With artwork of 19 and text of 12, standing above gives 24 + 12 = 36, and standing beside
  // gives 19, the taller of the two.
  const float box = above ? reserve_above + text_height : std::max(text_height, art);
  const float box_height = box + 2 * s.inset;
  // Decided before the heading is drawn; draw_tracks_line_by_line draws it instead, so it appears
  // once on either path.
  if (box_height > 0.9f * playlist_page_room(context)) {
    draw_tracks_line_by_line(composition, playlist, first, count, heading, s);
    return;
  }
  draw_playlist_group_heading(context, s.show_notes, s.layout, heading, s.f, box_height + s.extra_gap, extra);
  const float top = context.cursor_y_mm;
  for (std::size_t j = 0; j < count; ++j) {
    const std::size_t i = first + j;
    const float x0 = context.margin_left_mm + static_cast<float>(j) * (column + 7);
    // The frame begins 2 above the text and is 2 taller than the box, so its lower edge falls at
    // the foot of the box.
    if (s.layout == model::PlaylistLayout::track_cards)
      draw_rect(context, x0, top + 2, column, box_height + 2, false);
    // The small square goes round the track number; it ends 4.7 from the column's left edge,
    // inside the 6.5 kept for the number.
    if (s.layout == model::PlaylistLayout::chapter_score) {
      draw_hairline(context, x0, top + 3, column);
      draw_rect(context, x0 - 0.6f, top + 2, 5.3f, 5.3f, false);
    }
    if (s.layout == model::PlaylistLayout::sleeve_gallery) draw_hairline(context, x0, top + 3, column);
    // Lowered by the room for artwork above, which puts the number level with the first line of
    // text.
    if (s.number_column > 0)
      draw_number_at(context, i, 0.75f * s.ts, x0 + s.inset, top - s.inset - reserve_above);
    if (art > 0) {
      const float ax = s.layout == model::PlaylistLayout::cinematic ? x0 + (column - art) / 2
                                                                    : x0 + s.inset + s.number_column;
      const float ay = top - s.inset;
      // Without artwork to draw, an outlined square of the same size holds the track's number, so
      // the text beside or below it keeps its place.
      if (!draw_track_artwork(composition, playlist.tracks[i], ax, ay, art)) {
        draw_rect(context, ax, ay, art, art, false);
        const float size = 1.3f * s.ts;
        const std::string number = playlist_track_number(i);
        const float number_width = print_text_width(context, number, kTextSlot, kRegular, size);
        draw_text_at_position(context, number, size, kRegular, kTextSlot, ax + (art - number_width) / 2,
                              ay - 0.58f * art);
      }
    }
    // Each column starts again from the shared top, since the one before has moved the cursor
    // down.
    context.cursor_y_mm = top - s.inset - reserve_above;
    for (const PrintLine& line : lines[j]) {
      const float height = print_line_height(context, line);
      break_page_for(context, height);
      float x = x0 + s.inset + s.number_column + reserve_beside;
      // Cinematic lines are centred in the text width; the floor of zero keeps a line measured
      // wider than that from starting left of the column.
      if (s.layout == model::PlaylistLayout::cinematic)
        x += std::max(
            0.0f, (text_width - print_text_width(context, line.text, line.slot, line.face, line.size)) / 2);
      draw_text_at_position(context, line.text, line.size, line.face, line.slot, x, context.cursor_y_mm);
      context.cursor_y_mm -= height;
    }
    if (s.layout == model::PlaylistLayout::cinematic || s.layout == model::PlaylistLayout::liner_notes)
      draw_hairline(context, x0, top - box_height - 1, column);
  }
  // Counted from the top and the shared box height, so the next step does not depend on which
  // column was drawn last or how long it was.
  context.cursor_y_mm = top - box_height - s.gap;
}

}  // namespace

// The side is 0.4 mm a module over the width plus 8, and never under 27 mm: 25 modules would give
// 13.2 and so take 27, while 61 give 27.6.
float playlist_qr_side(std::uint32_t modules) {
  return std::max(0.4f * static_cast<float>(modules + 8), 27.0f);
}

// The same lines serve for measuring and for drawing, so a caller must use one width and size for
// both or the height it reserved will not hold.
std::vector<PrintLine> playlist_track_lines(const PdfWriterContext& context, bool show_notes,
                                            model::PlaylistLayout layout, const model::Book& book,
                                            const model::PlaylistTrack& track, std::size_t index, float width,
                                            float ts) {
  std::vector<PrintLine> lines;
  auto add = [&](const std::string& text, float size, std::uint8_t face) {
    auto wrapped = wrap_playlist_text(context, text, size, face, kTextSlot, width);
    lines.insert(lines.end(), wrapped.begin(), wrapped.end());
  };
  // These are the layouts with no number column, so the number comes first among the lines.
  if (layout == model::PlaylistLayout::sleeve_gallery || layout == model::PlaylistLayout::cinematic)
    add(playlist_track_number(index), 0.75f * ts, kRegular);
  // A chapter for which no title is found simply adds no line.
  if (layout == model::PlaylistLayout::chapter_score && track.chapter_id) {
    if (auto title = exporting::track_chapter_title(book, *track.chapter_id)) add(*title, 0.8f * ts, kItalic);
  }
  std::string title = track.title;
  // The classic list sets the track's label as its one heading line, in place of title and
  // version, and so skips the artist line further down.
  if (layout == model::PlaylistLayout::classic_list)
    title = playlist_track_label(track);
  else if (!blank(track.version))
    title += " (" + *track.version + ")";
  add(title, layout == model::PlaylistLayout::cinematic ? 1.3f * ts : ts, kBold);
  if (layout != model::PlaylistLayout::classic_list && !track.artist.empty())
    add(track.artist, 0.9f * ts, kRegular);
  if (show_notes && !blank(track.note)) add(*track.note, 0.85f * ts, kItalic);
  return lines;
}

// Measures one destination for a column without drawing. The QR grid is built here for its width
// in modules, and its failure is passed on; draw_destination_rows later draws the code from the
// address wherever `qr_side` is above zero.
Result<DestinationItem> layout_destination_item(const PdfWriterContext& context,
                                                const model::MusicDestination& destination,
                                                const std::string& url, const model::PlaylistBlock& playlist,
                                                float f, float column_width) {
  DestinationItem item;
  item.url = url;
  if (is_listed(playlist.print.qr_destination_ids, destination.id)) {
    auto grid = build_verification_qr(url);
    if (!grid) return make_error(grid.error());
    item.qr_side = playlist_qr_side(grid->width);
  }
  // draw_playlist_block gives a destination the full width when its code does not fit half of it,
  // so for that caller this means even the full width is too narrow.
  if (item.qr_side > column_width) return make_error(kQrTooWide);
  item.label_lines = wrap_playlist_text(context, music_destination_label(destination), 0.85f * f, kBold,
                                        kTextSlot, column_width);
  item.url_lines = wrap_playlist_text(context, url, 0.67f * f, kRegular, kTextSlot, column_width);
  return item;
}

// Expects rows already measured against the page: it breaks before a row and never inside one. A
// code that fails to draw ends the work, leaving the earlier rows drawn.
Result<void> draw_destination_rows(PdfWriterContext& context, const std::vector<DestinationRow>& rows) {
  for (const DestinationRow& row : rows) {
    break_page_for(context, row.height);
    const float top = context.cursor_y_mm;
    for (std::size_t j = 0; j < row.items.size(); ++j) {
      const DestinationItem& item = row.items[j];
      // The second item starts level with the first, whose lines and code have moved the cursor
      // down.
      context.cursor_y_mm = top;
      const float offset = static_cast<float>(j) * (row.column_width + 8);
      draw_text_lines(context, item.label_lines, offset, row.column_width, true);
      if (item.qr_side > 0) {
        const float x = context.margin_left_mm + offset + (row.column_width - item.qr_side) / 2;
        if (auto drawn = draw_qr_code(context, item.url, x, context.cursor_y_mm, item.qr_side); !drawn)
          return drawn;
        context.cursor_y_mm -= item.qr_side + 2;
      }
      draw_text_lines(context, item.url_lines, offset, row.column_width, true);
    }
    context.cursor_y_mm = top - row.height;
  }
  return {};
}

Result<void> draw_playlist_block(Composition& composition, const model::PlaylistBlock& playlist, float f) {
  const model::PlaylistPresentation& shown = playlist.print;
  // A playlist hidden in print is a success that draws nothing, and its addresses are not checked
  // either.
  if (!shown.visible) return {};
  auto& context = *composition.context;
  const float width = playlist_text_width(context);
  const float room = playlist_page_room(context);
  const model::PlaylistLayout layout = playlist.layout;

  // Every row is laid out before anything is drawn, so an address that cannot be printed leaves
  // the page untouched.
  std::vector<std::pair<const model::MusicDestination*, std::string>> destinations;
  // The address is dereferenced without a test, which relies on the walk giving just those
  // destinations whose address valid_listening_url accepts.
  exporting::LinkedMusicWalk walk{nullptr, &playlist};
  while (const model::MusicDestination* destination = exporting::next_linked_music_destination(walk))
    destinations.emplace_back(destination, *exporting::valid_listening_url(destination->url));
  std::vector<DestinationRow> rows;
  for (std::size_t at = 0; at < destinations.size();) {
    // Two destinations share a row above a width of 78: at 100 each gets 46, with 8 between them.
    // The last of an odd number has the full width.
    bool shared = destinations.size() - at >= 2 && width > 78;
    float column = shared ? (width - 8) / 2 : width;
    // One code too wide for half the width gives the first destination a row of its own; the
    // second is then considered again with the one after it.
    for (std::size_t j = 0; shared && j < 2; ++j) {
      const auto& [destination, url] = destinations[at + j];
      if (!is_listed(shown.qr_destination_ids, destination->id)) continue;
      // A grid that cannot be built is passed over here, because layout_destination_item builds it
      // again and returns the error.
      auto grid = build_verification_qr(url);
      if (grid && playlist_qr_side(grid->width) > column) {
        shared = false;
        column = width;
      }
    }
    DestinationRow row;
    row.column_width = column;
    // The row's items are laid out first; only then is the tallest measured against the page.
    for (std::size_t j = 0; j < (shared ? 2u : 1u); ++j) {
      auto item = layout_destination_item(context, *destinations[at + j].first, destinations[at + j].second,
                                          playlist, f, column);
      if (!item) return make_error(item.error());
      row.items.push_back(std::move(*item));
    }
    float tallest = 0;
    for (const DestinationItem& item : row.items)
      tallest = std::max(tallest, print_lines_height(context, item.label_lines) +
                                      print_lines_height(context, item.url_lines) + item.qr_side + 5);
    if (tallest > room) return make_error(kAddressTooLong);
    row.height = tallest + 5;
    // Advances by what the row really took, one or two.
    at += row.items.size();
    rows.push_back(std::move(row));
  }
  // Handed to the last track step as `extra`, to keep the address rows with that track where they
  // fit. It stays zero for the listening invitation, whose rows are drawn before the tracks.
  float rows_height = 0;
  if (layout != model::PlaylistLayout::listening_invitation)
    for (const DestinationRow& row : rows) rows_height += row.height;

  const bool has_title = !blank(playlist.title);
  const auto title = has_title
                         ? wrap_playlist_text(context, *playlist.title,
                                              (layout == model::PlaylistLayout::cinematic ? 2.4f : 1.7f) * f,
                                              layout == model::PlaylistLayout::mixtape ? kItalic : kRegular,
                                              kDisplaySlot, width)
                         : std::vector<PrintLine>{};
  const float title_height = print_lines_height(context, title);
  // Asks for five lines of text beyond the title, so that a title is not left alone at the foot of
  // a page.
  break_page_for(context, title_height + 5 * context.line_height(f));
  if (has_title) {
    if (layout == model::PlaylistLayout::mixtape)
      draw_rect(context, context.margin_left_mm - 2, context.cursor_y_mm + 6, width + 4, title_height + 2,
                false);
    draw_text_lines(context, title, 0, width, layout != model::PlaylistLayout::mixtape);
    context.cursor_y_mm -= 3;
  }
  if (playlist.intro) {
    const auto intro = wrap_playlist_text(
        context, *playlist.intro, (layout == model::PlaylistLayout::listening_invitation ? 1.2f : 0.95f) * f,
        kItalic, kTextSlot, width);
    draw_text_lines(context, intro, 0, width, true);
    context.cursor_y_mm -= 4;
  }
  if (layout == model::PlaylistLayout::listening_invitation)
    if (auto drawn = draw_destination_rows(context, rows); !drawn) return drawn;

  TrackSettings s;
  s.layout = layout;
  s.f = f;
  s.ts = layout == model::PlaylistLayout::listening_invitation ? 0.85f * f : f;
  s.show_notes = shown.show_notes;
  // Without notes the annotated layout has nothing for its second column, so its tracks go through
  // draw_track_step. With them artwork is off, even for a track too tall for the two columns.
  const bool annotated = layout == model::PlaylistLayout::annotated && shown.show_notes;
  s.show_artwork = shown.show_artwork && !annotated;
  s.inset = layout == model::PlaylistLayout::track_cards ? 3.0f : 0.0f;
  s.number_column = number_column(layout);
  s.gap = track_gap(layout);
  // Reserved under a track when the page break is decided, not the distance moved: the classic
  // list moves 2 but asks for 5.
  s.extra_gap = std::max(s.gap, 5.0f);
  // At the least width for pairs, 85, each column is 39.
  const bool pairing = two_column_layout(layout) && width >= 85;

  const std::size_t count = playlist.tracks.size();
  for (std::size_t i = 0; i < count;) {
    const model::PlaylistTrack& track = playlist.tracks[i];
    std::size_t take = 1;
    // Two tracks stand side by side when their group ids are equal, or both absent, so a heading
    // never has to fall between the two.
    if (pairing && i + 1 < count && track.group_id == playlist.tracks[i + 1].group_id) take = 2;
    const model::PlaylistGroup* group = group_of(playlist, track);
    // Compared with the track just before, so a group taken up again later gets its heading again:
    // tracks in groups A, A, B, A draw three headings.
    const bool starts_group = group && (i == 0 || group_of(playlist, playlist.tracks[i - 1]) != group);
    const model::PlaylistGroup* heading = starts_group ? group : nullptr;
    const float extra = i + take == count ? rows_height : 0;
    // The annotated form draws one track, which agrees with `take`, since that layout is not among
    // the paired ones. When it returns false the general form takes over with the same heading and
    // `extra`.
    if (!(annotated && draw_annotated_track(composition, playlist, i, heading, extra, s)))
      draw_track_step(composition, playlist, i, take, heading, extra, s);
    i += take;
  }

  // The invitation's rows already stand above its tracks; for the other layouts they close the
  // block, also when the playlist has no tracks.
  if (layout != model::PlaylistLayout::listening_invitation)
    if (auto drawn = draw_destination_rows(context, rows); !drawn) return drawn;
  return {};
}

}  // namespace sorvel::print
