#include "src/export/playlist/playlist_links.hpp"

#include <algorithm>
#include <map>
#include <string_view>

#include "model/story/utf.hpp"
#include "src/export/checks/listening_url.hpp"
#include "src/export/common/sections/sections.hpp"
#include "src/export/playlist/playlist_references.hpp"

namespace sorvel::exporting {
namespace {

constexpr std::string_view kTargetMarker = "<a href=\"playlist-target:";
constexpr std::string_view kReturnsMarker = "<!--playlist-returns:";

using Places = std::map<std::string, std::string>;  // anchor, file name of the page holding it

// Every anchor the blocks may have written, with the first page that holds it.
Places anchor_places(const std::vector<const model::ContentNode*>& nodes, const DocumentTexts& pages) {
  Places places;
  const auto place = [&](const std::string& anchor) {
    const std::string attribute = "id=\"" + anchor + "\"";
    for (const auto& [name, text] : pages) {
      if (text.find(attribute) == std::string::npos) continue;
      places[anchor] = name;
      return;
    }
  };
  for (const model::ContentNode* node : nodes) {
    if (const auto* playlist = std::get_if<model::PlaylistBlock>(node)) {
      place(playlist_anchor_id(playlist->id));
      for (const model::PlaylistTrack& track : playlist->tracks)
        place(playlist_anchor_id(playlist->id, &track.id));
    } else if (const auto* cue = std::get_if<model::ListeningCueBlock>(node)) {
      place(cue_anchor(cue->id));
    }
  }
  return places;
}

const std::string* place_of(const Places& places, const std::string& anchor) {
  const auto found = places.find(anchor);
  return found == places.end() ? nullptr : &found->second;
}

// For each playlist or track anchor, the links back to the passages of the cues pointing at it,
// in book order.
std::map<std::string, std::vector<std::string>> return_links(
    const model::Book& book, const std::vector<const model::ContentNode*>& nodes, const Places& places) {
  std::map<std::string, std::vector<std::string>> returns;
  const CueLabels labels = listening_cue_labels(book);
  for (const model::ContentNode* node : nodes) {
    const auto* cue = std::get_if<model::ListeningCueBlock>(node);
    if (!cue) continue;
    const std::string anchor = cue_anchor(cue->id);
    const std::string* cue_page = place_of(places, anchor);
    const model::PlaylistBlock* playlist = find_playlist_block(book, cue->playlist_id);
    if (!playlist || !cue_page) continue;
    std::string target;
    if (cue->track_id) {
      const model::PlaylistTrack* track = playlist_track_by_id(*playlist, *cue->track_id);
      if (!track) continue;
      target = playlist_anchor_id(playlist->id, &track->id);
    } else {
      target = playlist_anchor_id(playlist->id);
    }
    if (!place_of(places, target)) continue;
    // A caption of nothing but white space, in any script's sense, gives the passage label.
    const std::string text = cue->caption && !model::utf::is_blank(*cue->caption)
                                 ? *cue->caption
                                 : std::string(labels.return_to_passage);
    returns[target].push_back("<a href=\"" + escape_playlist_xhtml(*cue_page) + "#" + anchor + "\">" +
                              escape_playlist_xhtml(text) + "</a>");
  }
  return returns;
}

// Where the search for the next marker starts after the text was changed at `at`: everything
// before holds no marker, but one may now be formed across the changed place.
std::size_t search_again_from(std::size_t at, std::string_view marker) {
  return at >= marker.size() - 1 ? at - (marker.size() - 1) : 0;
}

// "playlist-target:" links point at the page holding their anchor; those without one lose the
// link and keep their words. Each marker is the first one the page holds at that moment; an
// unterminated marker ends the rewriting.
void resolve_targets(std::string& text, const Places& places) {
  for (std::size_t at = text.find(kTargetMarker); at != std::string::npos;
       at = text.find(kTargetMarker, search_again_from(at, kTargetMarker))) {
    const std::size_t start = at + kTargetMarker.size();
    const std::size_t end = text.find("\">", start);
    if (end == std::string::npos) return;
    const std::string target = text.substr(start, end - start);
    const std::size_t tag_length = end + 2 - at;
    if (const std::string* page = place_of(places, target)) {
      const std::string tag = "<a href=\"" + escape_playlist_xhtml(*page) + "#" + target + "\">";
      text.replace(at, tag_length, tag);
      continue;
    }
    if (const std::size_t close = text.find("</a>", end + 2); close != std::string::npos)
      text.erase(close, 4);
    text.erase(at, tag_length);
  }
}

void fill_returns(std::string& text, const std::map<std::string, std::vector<std::string>>& returns) {
  for (std::size_t at = text.find(kReturnsMarker); at != std::string::npos;
       at = text.find(kReturnsMarker, search_again_from(at, kReturnsMarker))) {
    const std::size_t start = at + kReturnsMarker.size();
    const std::size_t end = text.find("-->", start);
    if (end == std::string::npos) return;
    std::string paragraph;
    if (const auto found = returns.find(text.substr(start, end - start)); found != returns.end()) {
      paragraph = "<p class=\"playlist-returns\">";
      for (std::size_t i = 0; i < found->second.size(); ++i)
        paragraph += (i ? " \u00b7 " : "") + found->second[i];
      paragraph += "</p>";
    }
    text.replace(at, end + 3 - at, paragraph);
  }
}

// Image name to address of every QR picture a shown playlist or cue may refer to.
std::map<std::string, std::string> wanted_qr_images(const model::Book& book,
                                                    const std::vector<const model::ContentNode*>& nodes) {
  std::map<std::string, std::string> wanted;
  const auto want = [&](const std::string& url) {
    if (auto normalised = valid_listening_url(url)) wanted.emplace(qr_image_name(*normalised), *normalised);
  };
  for (const model::ContentNode* node : nodes) {
    if (const auto* playlist = std::get_if<model::PlaylistBlock>(node)) {
      const model::PlaylistPresentation& shown = playlist->ebook;
      if (!shown.visible) continue;
      LinkedMusicWalk walk{nullptr, playlist};
      while (const model::MusicDestination* destination = next_linked_music_destination(walk))
        if (std::find(shown.qr_destination_ids.begin(), shown.qr_destination_ids.end(), destination->id) !=
            shown.qr_destination_ids.end())
          want(destination->url);
    } else if (const auto* cue = std::get_if<model::ListeningCueBlock>(node)) {
      const model::ListeningCuePresentation& shown = cue->ebook;
      if (!shown.show_qr || shown.mode == model::ListeningCueMode::hidden) continue;
      const model::PlaylistBlock* playlist = find_playlist_block(book, cue->playlist_id);
      if (!playlist) continue;
      const model::PlaylistTrack* track =
          cue->track_id ? playlist_track_by_id(*playlist, *cue->track_id) : nullptr;
      if (cue->track_id && !track) continue;
      const std::string* destination_id = shown.destination_id ? &*shown.destination_id : nullptr;
      if (const model::MusicDestination* destination =
              choose_music_destination(*playlist, track, destination_id))
        want(destination->url);
    }
  }
  return wanted;
}

}  // namespace

Result<std::vector<NamedPng>> resolve_playlist_links(const model::Book& book, DocumentTexts& pages) {
  const std::vector<const model::ContentNode*> nodes = collect_book_story_nodes(book);
  const Places places = anchor_places(nodes, pages);
  const auto returns = return_links(book, nodes, places);
  for (auto& page : pages) {
    resolve_targets(page.second, places);
    fill_returns(page.second, returns);
  }
  const std::map<std::string, std::string> wanted = wanted_qr_images(book, nodes);
  QrReferenceWalk walk(wanted, pages);
  std::vector<NamedPng> images;
  while (auto image = qr_image_for_reference(walk)) images.push_back(std::move(*image));
  if (walk.error()) return make_error(*walk.error());
  return images;
}

}  // namespace sorvel::exporting
