// The World media player windows: one small window per media session, showing the service's
// own embedded player in a web view of its own. The view shares nothing with the main window:
// an ephemeral web context (no stored cookies, cache or site data), no bridge to the back end,
// no developer tools; it may stay on the player page, send links to the service's own site to
// the author's browser, and nothing else (no other page, no new window, no download).
#include <chrono>
#include <future>
#include <map>
#include <set>

#include "src/shell/window.hpp"

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace sorvel::shell::detail {

#ifdef SORVEL_MEDIA_PLAYER
namespace {

using commands::MediaPlayerWindow;
using domain::PlayerNavigation;

struct Player {
  class GtkMediaPlayers* owner = nullptr;
  MediaPlayerWindow request;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
};

void open_in_browser(const std::string& uri) {
  GError* error = nullptr;
  // A failure of the desktop's handler is passed over: the navigation stays refused.
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error) && error) g_error_free(error);
}

class GtkMediaPlayers final : public commands::MediaPlayerHost {
 public:
  GtkMediaPlayers(PostToMain post, std::function<bool()> running, std::string identifier)
      : post_(std::move(post)), running_(std::move(running)), identifier_(std::move(identifier)) {}

  std::string app_identifier() const override { return identifier_; }

  bool window_exists(std::string_view label) const override {
    std::lock_guard lock(mutex_);
    return open_.count(std::string(label)) > 0;
  }

  Result<void> open_player(const MediaPlayerWindow& request) override {
    return on_main([this, request] { return build(request); });
  }

  Result<void> close_window(std::string_view label) override {
    return on_main([this, label = std::string(label)]() -> Result<void> {
      if (auto found = players_.find(label); found != players_.end() && found->second->window)
        gtk_widget_destroy(found->second->window);
      return {};
    });
  }

 private:
  Result<void> on_main(std::function<Result<void>()> work) {
    auto promise = std::make_shared<std::promise<Result<void>>>();
    auto future = promise->get_future();
    if (auto posted = post_([promise, work = std::move(work)] { promise->set_value(work()); }); !posted)
      return posted;
    // Work posted as the window closes may never run: the wait ends with the loop.
    while (future.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
      if (!running_()) return make_error("The window is closed.");
    return future.get();
  }

  WebKitWebContext* context() {
    if (!context_) {
      context_ = webkit_web_context_new_ephemeral();
      g_signal_connect(context_, "download-started",
                       G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer) {
                         webkit_download_cancel(download);
                       }),
                       nullptr);
    }
    return context_;
  }

  Result<void> build(const MediaPlayerWindow& request) {
    if (players_.count(request.label)) return make_error("This media session is already open.");
    auto player = std::make_unique<Player>();
    player->owner = this;
    player->request = request;
    player->view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context()));
    WebKitSettings* settings = webkit_web_view_get_settings(player->view);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    webkit_settings_set_enable_hyperlink_auditing(settings, FALSE);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
    g_signal_connect(player->view, "decide-policy", G_CALLBACK(on_policy), player.get());
    g_signal_connect(
        player->view, "create",
        G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction* action, gpointer data) -> GtkWidget* {
          const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
          const auto& p = *static_cast<Player*>(data);
          if (uri && domain::player_new_window(uri, p.request.player) == PlayerNavigation::OpenInBrowser)
            open_in_browser(uri);
          return nullptr;
        }),
        player.get());
    player->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(player->window);
    gtk_window_set_title(window, request.title.c_str());
    gtk_window_set_default_size(window, request.size.width, request.size.height);
    GdkGeometry hints{};
    hints.min_width = request.size.min_width;
    hints.min_height = request.size.min_height;
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_container_add(GTK_CONTAINER(player->window), GTK_WIDGET(player->view));
    g_signal_connect(player->window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                       auto* p = static_cast<Player*>(data);
                       p->owner->forget(p->request.label);
                     }),
                     player.get());
    webkit_web_view_load_uri(player->view, "about:blank");
    Player* made = player.get();
    players_.emplace(request.label, std::move(player));
    {
      std::lock_guard lock(mutex_);
      open_.insert(request.label);
    }
    // Navigate, show, focus: GTK reports no failure of these; a window that is gone by then
    // (closed while being shown) answers as the window system would.
    webkit_web_view_load_uri(made->view, request.player.text().c_str());
    gtk_widget_show_all(made->window);
    gtk_window_present(GTK_WINDOW(made->window));
    if (!window_exists(request.label)) return make_error("The media player window was closed.");
    return {};
  }

  void forget(const std::string& label) {
    {
      std::lock_guard lock(mutex_);
      open_.erase(label);
    }
    // The Player is freed later: its signal handlers may still be on the stack.
    if (auto found = players_.find(label); found != players_.end()) {
      found->second->window = nullptr;
      found->second->view = nullptr;
      retired_.push_back(std::move(found->second));
      players_.erase(found);
    }
  }

  static gboolean on_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                            gpointer data) {
    const auto& p = *static_cast<Player*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      // A response the view cannot show would become a download: refused.
      if (webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision)))
        return FALSE;
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string target = uri ? uri : "";
    const PlayerNavigation verdict = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION
                                         ? domain::player_new_window(target, p.request.player)
                                         : domain::player_navigation(target, p.request.player, p.request.app_home);
    if (verdict == PlayerNavigation::Allow) {
      webkit_policy_decision_use(decision);
      return TRUE;
    }
    if (verdict == PlayerNavigation::OpenInBrowser) open_in_browser(target);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  PostToMain post_;
  std::function<bool()> running_;
  std::string identifier_;
  WebKitWebContext* context_ = nullptr;
  std::map<std::string, std::unique_ptr<Player>, std::less<>> players_;  // main thread only
  std::vector<std::unique_ptr<Player>> retired_;
  mutable std::mutex mutex_;
  std::set<std::string> open_;
};

}  // namespace

std::unique_ptr<commands::MediaPlayerHost> make_media_players(PostToMain post, std::function<bool()> running,
                                                              std::string identifier) {
  return std::make_unique<GtkMediaPlayers>(std::move(post), std::move(running), std::move(identifier));
}
#endif

}  // namespace sorvel::shell::detail

G_GNUC_END_IGNORE_DEPRECATIONS
