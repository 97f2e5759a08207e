// What every side that shows a book's music shares: the anchors and image names that tie cues to
// their playlists, the labels of tracks, destinations and cues, and the search for the blocks.
// The print playlist, the EPUB block writers and the EPUB link step all use these, so that a
// cue and the playlist it points at always agree. No I/O; nothing here fails.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/book/book.hpp"
#include "model/story/story_text.hpp"

namespace sorvel::exporting {

// Each byte as two lower-case hexadecimal digits, so that any id is safe in an attribute.
std::string hex_text(std::string_view text);

// "playlist-<hex id>", and "-track-<hex track id>" after it when a track is named.
std::string playlist_anchor_id(std::string_view playlist_id, const std::string* track_id = nullptr);
// "listening-cue-<hex id>".
std::string cue_anchor(std::string_view cue_id);
// "playlist-qr-<sha-256 of the normalised URL>.png": equal URLs share one picture.
std::string qr_image_name(std::string_view url);

// Replaces & < > " ' by "&amp;" "&lt;" "&gt;" "&quot;" "&apos;".
std::string escape_playlist_xhtml(std::string_view text);

// The label a destination is listed under: its own, else the service its address names, else
// the address's host ("" when it has none).
std::string music_destination_label(const model::MusicDestination& destination);
using model::playlist_track_label;
// The number of the track at `index` (from 0): "01" … "99", then "100" and up.
std::string playlist_track_number(std::size_t index);

// A walk over the usable destinations of a playlist entry: the track's (when there is one), then
// the playlist's, each in stored order; a destination whose link does not pass is skipped.
struct LinkedMusicWalk {
  const model::PlaylistTrack* track = nullptr;
  const model::PlaylistBlock* playlist = nullptr;
  std::size_t track_at = 0, playlist_at = 0;
};
// The next usable destination, or none once both lists are done (and on every call after).
const model::MusicDestination* next_linked_music_destination(LinkedMusicWalk& walk);

// The track's destinations then the playlist's, only those with a usable URL: the one with
// `destination_id` (no fallback to another), or the first when no id is given.
const model::MusicDestination* choose_music_destination(const model::PlaylistBlock& playlist,
                                                        const model::PlaylistTrack* track,
                                                        const std::string* destination_id);

// The blocks in book order: front matter, chapters and back matter give theirs, parts none,
// volumes theirs at their place.
std::vector<const model::ContentNode*> collect_story_nodes(const std::vector<model::Section>& sections);
// The book's blocks, then those of each box-set book in order.
std::vector<const model::ContentNode*> collect_book_story_nodes(const model::Book& book);

// The first "Playlist" block of the book (box-set books after it) with exactly this id.
const model::PlaylistBlock* find_playlist_block(const model::Book& book, std::string_view playlist_id);
const model::PlaylistTrack* playlist_track_by_id(const model::PlaylistBlock& playlist,
                                                 std::string_view track_id);
std::optional<std::string> chapter_title_by_id(const std::vector<model::Section>& sections,
                                               const std::string& id);
// The title of the chapter a track belongs to: the book's chapters first, then each box-set book's.
std::optional<std::string> track_chapter_title(const model::Book& book, const std::string& chapter_id);

// The short texts of a listening cue in the book's language (English unless its primary
// subtag is one of the languages we carry).
struct CueLabels {
  std::string_view for_moment;
  std::string_view from_playlist;
  std::string_view unavailable;
  std::string_view return_to_passage;
};
CueLabels listening_cue_labels(const model::Book& book);

// The words a cue shows: its caption (else a label of the book's language), " · " and the name
// of the track or playlist it points at; the caption or "unavailable" when that is gone.
// `reference` asks for the wording of the reference mode.
std::string listening_cue_text(const model::Book& book, const model::ListeningCueBlock& cue, bool reference);

}  // namespace sorvel::exporting
