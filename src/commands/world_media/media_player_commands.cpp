/*
 * Opens and closes World media players through a host object that the shell installs. The two
 * commands unpack their arguments and pass them, with the calling window's label and the current
 * host pointer, to open_media_player and close_media_player, which check the caller and the token
 * before they call the host. The window label derived from the token is the key that ties a close
 * to its open.
 */
#include "src/commands/world_media/media_player_commands.hpp"

#include <atomic>

#include "json/utf8/ascii_case.hpp"
#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"

namespace sorvel::commands {

namespace {

// Not owned here: an installed host has to outlive every call that may have loaded the pointer.
// Null means that no host is installed.
std::atomic<MediaPlayerHost*> g_host{nullptr};

// A call without a window yields an empty label, which fails the comparison with "main" in both
// open and close.
std::string calling_label(app::Call& call) {
  const auto& window = call.request().window;
  return window ? window->label() : std::string();
}

app::Answer world_open_media_player(app::Call& call) {
  const auto token = call.arg<std::string>("token");
  const auto url = call.arg<std::string>("url");
  const auto title = call.arg<std::string>("title");
  const auto labels = call.optional_arg_refusing_repeated_keys<model::PlayerLabels>("labels");
  auto opened = open_media_player(media_player_host(), calling_label(call), token, url, title, labels);
  if (!opened) return std::move(opened).take_error();
  return app::null_answer();
}

app::Answer world_close_media_player(app::Call& call) {
  const auto token = call.arg<std::string>("token");
  auto closed = close_media_player(media_player_host(), calling_label(call), token);
  if (!closed) return std::move(closed).take_error();
  return app::null_answer();
}

}  // namespace

void install_media_player_host(MediaPlayerHost* host) { g_host.store(host); }
MediaPlayerHost* media_player_host() { return g_host.load(); }

Result<void> open_media_player(MediaPlayerHost* host, std::string_view calling_label, std::string_view token,
                               std::string_view url, std::string_view title,
                               const std::optional<model::PlayerLabels>& labels) {
  if (calling_label != "main") return make_error("Open media from the World workspace.");
  auto label = domain::media_player_label(token);
  if (!label) return std::move(label).take_error();
  auto window_title = domain::player_window_title(title);
  if (!window_title) return std::move(window_title).take_error();
  auto player = domain::media_embed_url(url);
  if (!player) return std::move(player).take_error();
  // Absent labels are replaced by the defaults, which pass through the same validation.
  if (auto checked = domain::validate_player_labels(labels ? *labels : domain::default_player_labels());
      !checked)
    return checked;
  // Tested after the input, so a bad token, title or address gets its own error even when no host
  // is installed.
  if (!host) return make_error("The media player needs the application's window.");
  if (host->window_exists(*label)) return make_error("This media session is already open.");
  auto size = domain::player_window_size(*player);
  if (!size) return std::move(size).take_error();
  // Label, title and address are moved into the window, so their last other uses must come before
  // this. The home address lower-cases the identifier: Org.Demo becomes org.demo.
  MediaPlayerWindow window{std::move(*label), std::move(*window_title), std::move(*player), *size,
                           "https://" + json::ascii_lower(host->app_identifier()) + "/"};
  return host->open_player(window);
}

Result<void> close_media_player(MediaPlayerHost* host, std::string_view calling_label,
                                std::string_view token) {
  if (calling_label != "main") return make_error("Close media from the World workspace.");
  auto label = domain::media_player_label(token);
  if (!label) return std::move(label).take_error();
  // With no host, or no window under that label, closing succeeds, so a player that is already
  // gone is no error; a bad token still is.
  if (!host || !host->window_exists(*label)) return {};
  return host->close_window(*label);
}

void register_world_media_commands(app::AppContext& app) {
  app::register_command(app, "world_open_media_player", world_open_media_player);
  app::register_command(app, "world_close_media_player", world_close_media_player);
}

}  // namespace sorvel::commands
