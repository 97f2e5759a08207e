// The EPUB markup of a book's music: the playlist section with its track anchors, the listening
// cue asides, and the destination links with their QR pictures. Links between a cue and its
// playlist are left as markers ("playlist-target:", "<!--playlist-returns:…-->") because the page
// that holds an anchor is known only once every page exists; `resolve_playlist_links` settles them.
#pragma once

#include <string>
#include <vector>

#include "model/book/book.hpp"

namespace sorvel::exporting {

// A linked QR picture of the destination's address ("images/playlist-qr-…png"); empty when the
// address is not usable.
std::string playlist_qr_link_xhtml(const model::MusicDestination& destination);

// The playlist's usable destinations as links, each with its QR picture when the ebook asks for it.
std::string write_playlist_destination_html(const model::PlaylistBlock& playlist);

// The playlist's section, empty when the ebook does not show it. `images` are the pictures the
// package may carry (track artwork).
std::string render_playlist_xhtml(const model::PlaylistBlock& playlist, const model::Book& book,
                                  const std::vector<model::ImageAsset>& images);

// The cue's aside, linked to its playlist or track when both exist; empty when the ebook leaves
// cues out or this one is hidden.
std::string listening_cue_xhtml(const model::ListeningCueBlock& cue, const model::Book& book);

// The style rules of the playlist and cue classes, one rule a line, opening with a line end.
std::string playlist_style_rules();

}  // namespace sorvel::exporting
