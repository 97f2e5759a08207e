// The rules of the window that plays a World media link: the player address built from a stored
// link, the window's label from the front end's session token, the player's labels, its size by
// service, and where the player page may go: its own page stays, the service's own site opens in
// the author's browser, everything else is dropped.
#pragma once

#include <string>
#include <string_view>

#include "json/result.hpp"
#include "model/world/entries/player_labels.hpp"
#include "src/domain/world_media/media_url.hpp"

namespace sorvel::domain {

inline constexpr std::string_view kMediaPlayerLabelPrefix = "world-media-";

// The address the player window loads for a stored link: "Invalid World media source." for a
// link the media-link rules refuse, "Open indexed playlists with the provider for now." for a
// YouTube playlist link with a position.
Result<MediaUrl> media_embed_url(std::string_view link);

// "world-media-" and the token, for a token that is a UUID in lower-case hyphenated form;
// otherwise "Invalid media session.".
Result<std::string> media_player_label(std::string_view token);

model::PlayerLabels default_player_labels();
// Each label not blank and at most 500 characters, else "Invalid player labels.".
Result<void> validate_player_labels(const model::PlayerLabels& labels);

// Whether the address is one of the service's own pages for the player whose page is on
// `player_host`: https, no user, password or port, and the service's web host (YouTube: its
// bare and www hosts and Google's sign-in host).
bool is_provider_link(const MediaUrl& url, std::string_view player_host);

enum class PlayerNavigation { Allow, OpenInBrowser, Drop };

// A navigation of the player page to `target`: "about:blank", `app_home` and the player page
// itself (same origin and path, any query or fragment) stay; a provider link goes to the
// browser; anything else is dropped.
PlayerNavigation player_navigation(std::string_view target, const MediaUrl& player,
                                   std::string_view app_home);
// A request of the player page for a new window: never granted; a provider link goes to the
// browser instead.
PlayerNavigation player_new_window(std::string_view target, const MediaUrl& player);

struct PlayerWindowSize {
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
};

// The window's inner and smallest inner size by the service: Spotify 760 × 512, an Apple Music
// song 760 × 360 and other Apple Music pages 760 × 600, any other 960 × 600. A YouTube player
// is refused: "YouTube native playback is not yet supported on this device. Use the provider
// link.".
Result<PlayerWindowSize> player_window_size(const MediaUrl& player);

// The title shown on the window: not blank and at most 200 characters, else "Invalid media
// title."; the trimmed title and " — Sorvel".
Result<std::string> player_window_title(std::string_view title);

}  // namespace sorvel::domain
