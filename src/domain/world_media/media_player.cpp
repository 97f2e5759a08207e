/*
 * Turns a stored media link into the address the player window loads, and judges by the host of
 * that address what the window may do. The embed address has to be built first, since its host
 * selects the window size and the provider pages that may open in the browser. Host comparisons
 * are exact and rely on the parser having lower-cased the host, so a subdomain does not match.
 * Nothing here opens a window or keeps state.
 */
#include "src/domain/world_media/media_player.hpp"

#include "model/story/utf.hpp"
#include "model/world/entries/media_link.hpp"
#include "model/world/entries/name_rules.hpp"

namespace sorvel::domain {

namespace {

constexpr std::size_t kMaxLabelCharacters = 500;
constexpr std::size_t kMaxTitleCharacters = 200;

bool label_ok(std::string_view label) {
  return !model::utf::is_blank(label) && model::utf::character_count(label) <= kMaxLabelCharacters;
}

// The port is compared as text, so a port written out differs from none, even if it is the
// scheme's default.
bool same_origin_and_path(const MediaUrl& a, const MediaUrl& b) {
  return a.scheme == b.scheme && a.has_authority == b.has_authority && a.host == b.host && a.port == b.port &&
         a.path == b.path;
}

}  // namespace

Result<MediaUrl> media_embed_url(std::string_view link) {
  if (!model::is_allowed_media_url(link)) return make_error("Invalid World media source.");
  auto url = parse_media_url(link);
  if (!url) return make_error("Invalid World media source.");
  if (url->host == model::apple_music_web_host) {
    // Only the host changes; path and query stay, so player_window_size can still find a song in
    // them.
    url->host = std::string(model::apple_music_embed_host);
    return *url;
  }
  if (url->host == model::spotify_web_host) {
    url->path = "/embed" + url->path;
    return *url;
  }
  // A link left at this point is rebuilt as a YouTube address, and parameters other than the ones
  // read here are dropped.
  const QueryPairs pairs = query_pairs(*url);
  // A map of the pairs: a later key replaces an earlier one (accepted links repeat none).
  auto last = [&](std::string_view key) {
    std::optional<std::string> found;
    for (const auto& [k, v] : pairs)
      if (k == key) found = v;
    return found;
  };
  if (last("index")) return make_error("Open indexed playlists with the provider for now.");
  const std::optional<std::string> video = last("v");
  const std::optional<std::string> list = last("list");
  const std::optional<std::string> start = last("t");
  // A link with v=abc, list=PL1 and t=90s becomes the path /embed/abc with
  // playsinline=1&list=PL1&start=90. Without v the path ends in videoseries and listType=playlist
  // is added.
  const std::string id = video ? *video : "videoseries";
  QueryPairs embed{{"playsinline", "1"}};
  if (list) embed.emplace_back("list", *list);
  if (id == "videoseries") embed.emplace_back("listType", "playlist");
  if (start) {
    std::string seconds = *start;
    while (!seconds.empty() && seconds.back() == 's') seconds.pop_back();
    embed.emplace_back("start", seconds);
  }
  MediaUrl player;
  player.scheme = "https";
  player.has_authority = true;
  player.host = std::string(model::youtube_web_host);
  player.path = "/embed/" + id;
  player.query = form_encode(embed);
  return player;
}

Result<std::string> media_player_label(std::string_view token) {
  if (!model::is_canonical_uuid_text(token)) return make_error("Invalid media session.");
  return std::string(kMediaPlayerLabelPrefix) + std::string(token);
}

model::PlayerLabels default_player_labels() {
  return {"Open with provider", "If playback is unavailable, open the source in your browser."};
}

Result<void> validate_player_labels(const model::PlayerLabels& labels) {
  if (!label_ok(labels.open_source) || !label_ok(labels.fallback))
    return make_error("Invalid player labels.");
  return {};
}

// A port that is written out refuses the address, 443 included, and a player host other than the
// three below has no provider pages.
bool is_provider_link(const MediaUrl& url, std::string_view player_host) {
  if (url.scheme != "https" || !url.has_authority || !url.username.empty() || !url.password.empty() ||
      url.port)
    return false;
  if (player_host == model::apple_music_embed_host) return url.host == model::apple_music_web_host;
  if (player_host == model::spotify_web_host) return url.host == model::spotify_web_host;
  if (player_host == model::youtube_web_host)
    return url.host == model::youtube_bare_host || url.host == model::youtube_web_host ||
           url.host == model::google_sign_in_host;
  return false;
}

PlayerNavigation player_navigation(std::string_view target, const MediaUrl& player,
                                   std::string_view app_home) {
  if (target == "about:blank" || target == app_home) return PlayerNavigation::Allow;
  const auto url = parse_media_url(target);
  if (!url) return PlayerNavigation::Drop;
  // This must come before the provider test: the Spotify and YouTube players share their host with
  // provider pages, so otherwise a navigation within their own page would open the browser.
  if (same_origin_and_path(*url, player)) return PlayerNavigation::Allow;
  return is_provider_link(*url, player.host) ? PlayerNavigation::OpenInBrowser : PlayerNavigation::Drop;
}

PlayerNavigation player_new_window(std::string_view target, const MediaUrl& player) {
  const auto url = parse_media_url(target);
  return url && is_provider_link(*url, player.host) ? PlayerNavigation::OpenInBrowser
                                                    : PlayerNavigation::Drop;
}

Result<PlayerWindowSize> player_window_size(const MediaUrl& player) {
  if (player.host == model::youtube_web_host)
    return make_error("YouTube native playback is not yet supported on this device. Use the provider link.");
  if (player.host == model::spotify_web_host) return PlayerWindowSize{760, 512, 352, 512};
  if (player.host == model::apple_music_embed_host) {
    // An album path with an i parameter counts as a song and gets the lower window. Presence is
    // what is tested, so an i without a value counts too.
    const bool song = player.path.find("/song/") != std::string::npos ||
                      first_query_value(query_pairs(player), "i").has_value();
    return song ? PlayerWindowSize{760, 360, 352, 360} : PlayerWindowSize{760, 600, 352, 600};
  }
  return PlayerWindowSize{960, 600, 352, 384};
}

Result<std::string> player_window_title(std::string_view title) {
  // The length is counted before trimming, so 199 characters with two spaces around them are
  // refused.
  if (model::utf::is_blank(title) || model::utf::character_count(title) > kMaxTitleCharacters)
    return make_error("Invalid media title.");
  return std::string(model::utf::trim(title)) + " \u2014 Sorvel";
}

}  // namespace sorvel::domain
