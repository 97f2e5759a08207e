// The World media player: `world_open_media_player` and `world_close_media_player`. Each player
// is a window of its own, labelled "world-media-" and the front end's session token; the open
// windows are the sessions, so nothing else is kept here. The window itself is the shell's
// (GTK): it implements MediaPlayerHost and installs it at start. Without a window (`sorvel
// invoke`) no host is installed and every call is refused as not coming from the workspace.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "json/result.hpp"
#include "model/world/entries/player_labels.hpp"
#include "src/app/app_context.hpp"
#include "src/domain/world_media/media_player.hpp"

namespace sorvel::commands {

// Everything the shell needs to build one player window.
struct MediaPlayerWindow {
  std::string label;
  std::string title;  // "{title} — Sorvel"
  domain::MediaUrl player;
  domain::PlayerWindowSize size;
  std::string app_home;  // "https://" + the application identifier in lower case + "/"
};

// The shell's player windows, from any thread.
class MediaPlayerHost {
 public:
  virtual ~MediaPlayerHost() = default;
  // The application identifier of the application configuration.
  virtual std::string app_identifier() const = 0;
  virtual bool window_exists(std::string_view label) const = 0;
  // Builds the window on "about:blank" with the navigation, new-window and download rules of the
  // player, then navigates it to the player address, shows it and focuses it; when a step fails
  // the window is closed again and that step's error text is the answer.
  virtual Result<void> open_player(const MediaPlayerWindow& window) = 0;
  // Closes the window when it exists.
  virtual Result<void> close_window(std::string_view label) = 0;
};

void install_media_player_host(MediaPlayerHost* host);
MediaPlayerHost* media_player_host();

// The bodies of the two commands; `calling_label` is the label of the window the call came from.
Result<void> open_media_player(MediaPlayerHost* host, std::string_view calling_label, std::string_view token,
                               std::string_view url, std::string_view title,
                               const std::optional<model::PlayerLabels>& labels);
Result<void> close_media_player(MediaPlayerHost* host, std::string_view calling_label,
                                std::string_view token);

void register_world_media_commands(app::AppContext& app);

}  // namespace sorvel::commands
