/*
 * Builds the XHTML of playlists, listening cues and QR links as strings, together with the style
 * rules for their classes. A playlist section is put together from the outside in: heading and
 * intro, then the track lists and the destination links, whose order depends on the layout. Stored
 * texts are checked for blankness and escaped here, while lookups, anchors, labels and the walk
 * over destinations come from the playlist references. Nothing is kept between calls. The ids and
 * markers must keep their exact spelling, because resolve_playlist_links later finds them in the
 * finished pages by plain text search.
 */
#include "src/export/playlist/playlist_markup.hpp"

#include <algorithm>

#include "model/story/utf.hpp"
#include "src/export/checks/listening_url.hpp"
#include "src/export/common/sections/sections.hpp"
#include "src/export/epub/asset_names.hpp"
#include "src/export/epub/xhtml_text.hpp"
#include "src/export/playlist/playlist_references.hpp"

namespace sorvel::exporting {
namespace {

// Blank as the print and the track line judge it: nothing but Unicode white space.
bool blank(const model::OptionalText& text) { return !text || model::utf::is_blank(*text); }

bool is_listed(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// An absent id and an id that no group carries both give null, so tracks_xhtml treats such a track
// as ungrouped. The pointer leads into the playlist itself, which lets the caller tell groups
// apart by address.
const model::PlaylistGroup* group_by_id(const model::PlaylistBlock& playlist, const model::OptionalText& id) {
  if (!id) return nullptr;
  for (const model::PlaylistGroup& group : playlist.groups)
    if (group.id == *id) return &group;
  return nullptr;
}

// Null when no picture in the list has the id; track_xhtml then falls back to the number tile.
const model::ImageAsset* image_by_id(const std::vector<model::ImageAsset>& images, const std::string& id) {
  for (const model::ImageAsset& image : images)
    if (image.id == id) return &image;
  return nullptr;
}

// The word is picked by the enum's numeric value, so the enumerators must stay in the order of the
// JSON words. It ends up in a class name such as playlist--classic_list, and playlist_style_rules
// spells those names by hand: a changed word needs its rules changed too.
std::string layout_name(model::PlaylistLayout layout) {
  return std::string(
      model::sorvel_json_enum(json::Exact<model::PlaylistLayout>{})->words[static_cast<std::size_t>(layout)]);
}

// `index` is the zero-based place in the whole playlist, not within the group, so the tile's
// number agrees with the list's own numbering.
std::string track_xhtml(const model::PlaylistBlock& playlist, const model::PlaylistTrack& track,
                        std::size_t index, const model::Book& book,
                        const std::vector<model::ImageAsset>& images) {
  const model::PlaylistPresentation& shown = playlist.ebook;
  const std::string anchor = playlist_anchor_id(playlist.id, &track.id);
  std::string out = "<li id=\"" + anchor + "\" class=\"playlist-track\">";
  if (shown.show_artwork) {
    const model::ImageAsset* art =
        track.artwork_asset_id ? image_by_id(images, *track.artwork_asset_id) : nullptr;
    // A track without a picture gets a tile with its number, 01 for index 0. The tile is hidden
    // from screen readers, since the ordered list already numbers the track.
    if (art)
      out += "<img class=\"playlist-artwork\" src=\"images/" +
             percent_encode_path(asset_file_name(art->filename)) + "\" alt=\"" +
             escape_playlist_xhtml(art->alt_text.value_or("")) + "\"/>";
    else
      out += "<span class=\"playlist-artwork playlist-number-tile\" aria-hidden=\"true\">" +
             playlist_track_number(index) + "</span>";
  }
  out += "<div class=\"playlist-recording\">";
  // A chapter id that leads to no chapter writes no line at all.
  if (playlist.layout == model::PlaylistLayout::chapter_score && track.chapter_id)
    if (auto chapter = track_chapter_title(book, *track.chapter_id))
      out += "<p class=\"playlist-chapter\">" + escape_playlist_xhtml(*chapter) + "</p>";
  std::string title = track.title;
  if (!blank(track.version)) title += " (" + *track.version + ")";
  // The version has already joined the title, so both are escaped together, once. This must come
  // before the link is wrapped round the title, or the link's own tags would be turned into text.
  title = escape_playlist_xhtml(title);
  // With no playlist in the walk, only the track's own destinations count; the title links to the
  // first usable one and stays plain text when there is none.
  LinkedMusicWalk own{&track, nullptr};
  // The address below can be dereferenced unchecked because the walk yields only destinations that
  // pass the same valid_listening_url test.
  if (const model::MusicDestination* destination = next_linked_music_destination(own))
    title =
        "<a href=\"" + escape_playlist_xhtml(*valid_listening_url(destination->url)) + "\">" + title + "</a>";
  out += "<p class=\"playlist-title\"><strong>" + title + "</strong></p><p class=\"playlist-artist\">" +
         escape_playlist_xhtml(track.artist) + "</p>";
  if (shown.show_notes && !blank(track.note))
    out += "<p class=\"playlist-note\">" + escape_playlist_xhtml(*track.note) + "</p>";
  // The marker must carry the same anchor as the list item's id, since the return links are stored
  // under it. It is replaced by a paragraph of links, or by nothing when no cue points here.
  return out + "<!--playlist-returns:" + anchor + "--></div></li>";
}

// The tracks in ordered lists, a new list (numbered on) wherever the group changes.
std::string tracks_xhtml(const model::PlaylistBlock& playlist, const model::Book& book,
                         const std::vector<model::ImageAsset>& images) {
  std::string out;
  // Needed beside `open_group`, where null also stands for ungrouped tracks: without it, a first
  // track with no group would be written outside any list.
  bool open = false;
  const model::PlaylistGroup* open_group = nullptr;
  for (std::size_t i = 0; i < playlist.tracks.size(); ++i) {
    const model::PlaylistTrack& track = playlist.tracks[i];
    const model::PlaylistGroup* group = group_by_id(playlist, track.group_id);
    // Only neighbouring tracks are compared, so groups in the order A, B, A give three lists and
    // show A's heading twice.
    if (!open || group != open_group) {
      if (open) out += "</ol>";
      if (group) {
        out += "<h3 class=\"playlist-group\">" + escape_playlist_xhtml(group->title) + "</h3>";
        if (playlist.ebook.show_notes && group->note)
          out += "<p class=\"playlist-group-note\">" + escape_playlist_xhtml(*group->note) + "</p>";
      }
      // Numbering runs through the whole playlist: when the first group holds two tracks, the next
      // list opens at i = 2 and starts at 3.
      out += "<ol class=\"playlist-tracks\" start=\"" + std::to_string(i + 1) + "\">";
      open = true;
      open_group = group;
    }
    out += track_xhtml(playlist, track, i, book, images);
  }
  // A playlist without tracks never opened a list, so nothing is closed and the result is empty.
  if (open) out += "</ol>";
  return out;
}

}  // namespace

// The picture is named after the address as valid_listening_url returns it, not as it is stored.
// resolve_playlist_links names the pictures it draws in the same way, so both sides must keep
// using that form for the page to refer to an existing file.
std::string playlist_qr_link_xhtml(const model::MusicDestination& destination) {
  const auto url = valid_listening_url(destination.url);
  if (!url) return "";
  return "<a class=\"playlist-qr-link\" href=\"" + escape_playlist_xhtml(*url) +
         "\"><img class=\"playlist-qr\" src=\"images/" + qr_image_name(*url) + "\" alt=\"" +
         escape_playlist_xhtml(music_destination_label(destination)) + "\"/></a>";
}

std::string write_playlist_destination_html(const model::PlaylistBlock& playlist) {
  std::string out;
  // With no track in the walk, only the playlist's own destinations are written, in their stored
  // order.
  LinkedMusicWalk walk{nullptr, &playlist};
  while (const model::MusicDestination* linked = next_linked_music_destination(walk)) {
    const model::MusicDestination& destination = *linked;
    const auto url = valid_listening_url(destination.url);
    out += "<div class=\"playlist-destination\"><p><a href=\"" + escape_playlist_xhtml(*url) + "\">" +
           escape_playlist_xhtml(music_destination_label(destination)) + "</a></p>";
    // wanted_qr_images tests the same id list when it gathers the pictures to draw, so the two
    // conditions have to change together.
    if (is_listed(playlist.ebook.qr_destination_ids, destination.id))
      out += playlist_qr_link_xhtml(destination);
    out += "</div>";
  }
  return out;
}

std::string render_playlist_xhtml(const model::PlaylistBlock& playlist, const model::Book& book,
                                  const std::vector<model::ImageAsset>& images) {
  // A hidden playlist leaves no anchor in any page either, so a cue pointing at it loses its link
  // in resolve_playlist_links and keeps its words.
  if (!playlist.ebook.visible) return "";
  const std::string anchor = playlist_anchor_id(playlist.id);
  const bool invitation = playlist.layout == model::PlaylistLayout::listening_invitation;
  std::string out =
      "<section id=\"" + anchor + "\" class=\"playlist playlist--" + layout_name(playlist.layout) + "\">";
  if (!blank(playlist.title))
    out += "<h2 class=\"playlist-heading\">" + escape_playlist_xhtml(*playlist.title) + "</h2>";
  if (!blank(playlist.intro))
    out += "<p class=\"playlist-intro\">" + escape_playlist_xhtml(*playlist.intro) + "</p>";
  // Collects the links of cues that name the playlist without a track; cues that name a track are
  // answered at that track's own marker.
  out += "<!--playlist-returns:" + anchor + "-->";
  // The invitation layout puts the places to listen before the tracks; the other layouts put them
  // after.
  if (invitation) out += write_playlist_destination_html(playlist);
  out += tracks_xhtml(playlist, book, images);
  if (!invitation) out += write_playlist_destination_html(playlist);
  return out + "</section>";
}

std::string listening_cue_xhtml(const model::ListeningCueBlock& cue, const model::Book& book) {
  const model::ListeningCuePresentation& shown = cue.ebook;
  // A book that does not set the option counts as including its cues.
  if (!book.export_settings.include_listening_cues_in_ebook.value_or(true) ||
      shown.mode == model::ListeningCueMode::hidden)
    return "";
  const std::string text =
      escape_playlist_xhtml(listening_cue_text(book, cue, shown.mode == model::ListeningCueMode::reference));
  const std::string opening = "<aside id=\"" + cue_anchor(cue.id) + "\" class=\"listening-cue\">";
  const model::PlaylistBlock* playlist = find_playlist_block(book, cue.playlist_id);
  const model::PlaylistTrack* track =
      playlist && cue.track_id ? playlist_track_by_id(*playlist, *cue.track_id) : nullptr;
  // With the playlist or the named track gone there is nothing to link to, and the text is the
  // cue's caption or the label for an unavailable reference. The aside keeps its id all the same.
  if (!playlist || (cue.track_id && !track)) return opening + "<p>" + text + "</p></aside>";
  // The resolver matches this opening tag character by character, so no attribute may be added to
  // it. When it drops a link it also removes the next closing anchor tag, which is the right one
  // because the text is escaped and holds no tag of its own.
  std::string out = opening + "<p><a href=\"playlist-target:" +
                    playlist_anchor_id(playlist->id, track ? &track->id : nullptr) + "\">" + text +
                    "</a></p>";
  if (shown.show_qr) {
    // Without a chosen id the picture is for the first usable destination, the track's before the
    // playlist's. A chosen id that no usable destination carries gives no picture.
    const std::string* wanted = shown.destination_id ? &*shown.destination_id : nullptr;
    if (const model::MusicDestination* destination = choose_music_destination(*playlist, track, wanted))
      out += playlist_qr_link_xhtml(*destination);
  }
  return out + "</aside>";
}

// The names after "playlist--" must match the words of layout_name. Inside a track, the artist,
// note, chapter and return lines need !important on their margins, because the rule for
// ".playlist-track p" is more specific and would set them to 0. The dash between title and artist
// in the classic list exists only as a style rule, not in the markup.
std::string playlist_style_rules() {
  return "\n"
         ".playlist { margin: 1.5em 0; text-align: left; }\n"
         ".playlist-heading { font-size:1.7em; font-weight:500; text-align:center; margin: 0 0 "
         ".75em; break-after: avoid; page-break-after: avoid; }\n"
         ".playlist-intro {text-align:center;}\n"
         ".playlist-intro, .playlist-group-note { text-indent: 0; margin: 0 0 1.25em; }\n"
         ".playlist-intro, .playlist-group-note, .playlist-note {font-style:italic;"
         "white-space:pre-wrap;}\n"
         ".playlist-group { margin: 1.5em 0 .6em; break-after: avoid; page-break-after: avoid; }\n"
         ".playlist-tracks { margin: 0; padding-left: 1.6em; }\n"
         ".playlist-track { margin: 0 0 1em; padding: 0 0 .5em .3em; break-inside: avoid; "
         "page-break-inside: avoid; }\n"
         ".playlist-track p, .listening-cue p, .playlist-destination p { text-indent: 0; margin: 0; "
         "orphans: 2; widows: 2; }\n"
         ".playlist-artist { font-size: .9em; margin-top: .15em !important; }\n"
         ".playlist-note { font-size: .9em; margin-top: .5em !important; }\n"
         ".playlist-chapter, .playlist-returns { font-size: .8em; margin: .3em 0 !important; }\n"
         ".playlist-artwork { display: block; max-width: 100%; width: 6em; height: auto; margin: 0 "
         "0 .6em; }\n"
         ".playlist-destination { margin: 1em 0; break-inside: avoid; page-break-inside: avoid; }\n"
         ".playlist-qr { width: 7em; max-width: 100%; height: auto; background: white; margin: .4em 0; }\n"
         ".listening-cue { margin: 1em 0; font-size: .85em; font-style: italic; break-after: avoid; "
         "page-break-after: avoid; }\n"
         ".playlist--classic_list .playlist-track { margin-bottom: .4em; padding-bottom: 0; }\n"
         ".playlist--classic_list .playlist-title, .playlist--classic_list .playlist-artist { "
         "display: inline; }\n"
         ".playlist--classic_list .playlist-artist:before { content: \" — \"; }\n"
         ".playlist--liner_notes .playlist-track {border-bottom:.04em solid currentColor;}\n"
         ".playlist--mixtape .playlist-heading {font-style:italic; text-align:left; border:.06em "
         "solid currentColor; padding:.35em;}\n"
         ".playlist--mixtape .playlist-group {border-bottom:.18em double currentColor;"
         "padding-bottom:.4em;letter-spacing:.06em;text-transform:uppercase;}\n"
         ".playlist--chapter_score .playlist-track { border-top: .06em solid currentColor; "
         "padding-top:.7em; }\n"
         ".playlist--character_duet .playlist-group {font-size:1.45em;text-align:center;"
         "font-style:italic;border-bottom:.06em solid currentColor;padding-bottom:.4em;}\n"
         ".playlist--annotated .playlist-note { border-left: .08em solid currentColor; "
         "padding-left: .8em; font-style: italic; }\n"
         ".playlist--track_cards .playlist-track { border: .06em solid currentColor; padding: 1em; "
         "margin-bottom: 1em; }\n"
         ".playlist--sleeve_gallery .playlist-tracks { list-style: decimal; }\n"
         ".playlist--sleeve_gallery .playlist-artwork { width: 9em; }\n"
         ".playlist--cinematic .playlist-heading { font-size: 2.4em; text-align: center; }\n"
         ".playlist--cinematic .playlist-title {font-size:1.3em;}\n"
         ".playlist--cinematic .playlist-track {margin:1.5em 0;text-align:center;"
         "border-bottom:.06em solid currentColor;padding-bottom:1.5em;}\n"
         ".playlist--cinematic .playlist-artwork {margin-left:auto;margin-right:auto;}\n"
         ".playlist--listening_invitation .playlist-intro { font-size: 1.2em; font-style: italic; }\n"
         ".playlist--listening_invitation .playlist-tracks { font-size: .9em; }\n"
         ".playlist--act_movements .playlist-group {border-top:.18em double currentColor;"
         "padding-top:.7em;text-align:center;font-size:1.45em;}\n"
         ".playlist--act_movements .playlist-group-note{text-align:center;font-style:italic;}\n"
         ".playlist-number-tile {border:.06em solid currentColor;text-align:center;padding:1.5em 0;"
         "box-sizing:border-box;font-variant-numeric:tabular-nums;}\n";
}

}  // namespace sorvel::exporting
