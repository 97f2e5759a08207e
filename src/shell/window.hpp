// The window's own declarations, shared by its source files: the views with their
// bridges, and the main window that owns them. Only src/shell includes this.
#pragma once

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "src/app/dispatcher.hpp"
#include "src/app/lifecycle/exit_guard.hpp"
#include "src/appconfig/app_context.hpp"
#include "src/appconfig/app_module.hpp"
#include "src/appconfig/app_protocol.hpp"
#include "src/appconfig/asset_scope.hpp"
#include "src/appconfig/open_target.hpp"
#include "src/shell/bridge_script.hpp"
#include "src/shell/dialogs.hpp"
#include "src/shell/embedded_front_end.hpp"
#include "src/shell/keys_before_pointer.hpp"
#include "src/shell/support.hpp"
#include "src/shell_plugins/scoped_plugins.hpp"

#if __has_include("src/commands/world/world_reference.hpp")
#include "src/commands/world/world_reference.hpp"
#include "src/platform/app_folders.hpp"
#define SORVEL_REFERENCE_RULES 1
#endif

#if __has_include("src/commands/world_media/media_player_commands.hpp")
#include "src/commands/world_media/media_player_commands.hpp"
#define SORVEL_MEDIA_PLAYER 1
#endif

// The 4.1 API hands script messages over as WebKitJavascriptResult, which is marked
// deprecated in favour of the 6.0 signal; there is no other way on 4.1.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace sorvel::shell::detail {

namespace cfg = sorvel::appconfig;

class MainWindow;
class ViewCallingWindow;

using PostToMain = std::function<Result<void>(std::function<void()>)>;
#ifdef SORVEL_MEDIA_PLAYER
// The World media player windows (media_player_windows.cpp).
// `running` says whether the main loop still takes work.
std::unique_ptr<commands::MediaPlayerHost> make_media_players(PostToMain post, std::function<bool()> running,
                                                             std::string identifier);
#endif

// One web view with a bridge of its own, so every call knows the window it came from.
// Views are never freed while the program runs: an asynchronous answer may still be on
// its way to a view whose window has gone, and finds `view` null.
struct View {
  MainWindow* owner = nullptr;
  std::string label;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  bool doomed = false;  // replaced by a newer reference window before it was shown
  std::shared_ptr<ViewCallingWindow> calling;
#ifdef SORVEL_REFERENCE_RULES
  std::unique_ptr<commands::ReferenceWindow> reference;
  std::unique_ptr<commands::ReferenceWindowEvents> events;
#endif
};

class ViewCallingWindow final : public app::CallingWindow {
 public:
  explicit ViewCallingWindow(View& view) : view_(view) {}
  std::string label() const override { return view_.label; }
  Result<void> set_zoom(double factor) override;

 private:
  View& view_;
};

class MainWindow final : public app::Shell,
                         public app::EventSink
#ifdef SORVEL_REFERENCE_RULES
    ,
                         public commands::ReferenceWindowHost
#endif
{
 public:
  MainWindow(app::AppContext& app, const cfg::AppContext& context)
      : app_(app), context_(context), key_(random_key()) {}

  // Opens the main window from the start-up's copy of its entry.
  void open(const cfg::WindowConfig& main_entry, int argc, char** argv);
  int exit_code() const { return exit_code_; }

  // app::Shell
  void request_exit(int code) override {
    (void)post([this, code] {
      if (app::run_event_handler(app_, {app::RunEvent::Kind::ExitRequested, code})) return;
      finish(code);
    });
  }
  Result<void> run_on_main_thread(std::function<void()> work) override { return post(std::move(work)); }
  bool set_window_title(std::string_view label, std::string_view title) override {
    View* v = find_view(label);
    if (!v || !v->window) return false;
    gtk_window_set_title(GTK_WINDOW(v->window), std::string(title).c_str());
    return true;
  }
  void present_main_window() override {
    if (!main_ || !main_->window) return;
    gtk_widget_show(main_->window);
    gtk_window_deiconify(GTK_WINDOW(main_->window));
    gtk_window_present(GTK_WINDOW(main_->window));
  }

  // app::EventSink: events reach the main page's listeners by name.
  Result<void> emit(std::string_view name, std::string_view payload_json) override {
    if (auto checked = app::check_event_name(name); !checked) return checked;
    std::string script = "window.__SORVEL_IPC__.event(" + json_string(name) + "," +
                         std::string(payload_json.empty() ? "null" : payload_json) + ")";
    return post([this, script = std::move(script)] { deliver_event(script); });
  }
  // Until the main page's bridge has said it is ready, events wait (up to a bound).
  void deliver_event(std::string script) {
    if (bridge_ready_) return run_script(*main_, script);
    if (waiting_events_.size() < 256) waiting_events_.push_back(std::move(script));
  }
  void bridge_ready() {
    bridge_ready_ = true;
    for (const std::string& script : waiting_events_) run_script(*main_, script);
    waiting_events_.clear();
  }

#ifdef SORVEL_REFERENCE_RULES
  // commands::ReferenceWindowHost
  std::vector<std::string> web_view_window_labels() const override {
    std::lock_guard lock(labels_mutex_);
    return open_labels_;
  }
  Result<void> post_destroy(std::string_view label) override {
    return post([this, label = std::string(label)] {
      if (View* v = find_view(label); v && v->window) gtk_widget_destroy(v->window);
    });
  }
  Result<void> focus(std::string_view label) override {
    return post([this, label = std::string(label)] {
      if (View* v = find_view(label); v && v->window) gtk_window_present(GTK_WINDOW(v->window));
    });
  }
#endif

  Result<void> post(std::function<void()> work) {
    if (!accepting_.load()) return make_error("The window is closed.");
    auto* task = new std::function<void()>(std::move(work));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        task, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    return {};
  }

 private:
  View* make_view(std::string label, WebKitWebView* related);
  View* find_view(std::string_view label) const {
    for (const auto& v : views_)
      if (v->label == label && v->view) return v.get();
    return nullptr;
  }
  void set_open_labels();

  static void on_app_request(WebKitURISchemeRequest* request, gpointer self);
  static void on_asset_request(WebKitURISchemeRequest* request, gpointer self);
  static void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer view);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_main_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                        gpointer self);
  static void on_drag_data(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint, guint,
                           gpointer self);
  static gboolean on_drag_drop(GtkWidget*, GdkDragContext*, gint x, gint y, guint, gpointer self);
  void report_drop();
  static GtkWidget* handle_main_window_new_window(WebKitWebView* web_view, WebKitNavigationAction* action,
                                                  gpointer view);
  static GtkWidget* refuse_new_window(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }
  static void on_reference_ready(WebKitWebView* web_view, gpointer view);
  static gboolean on_reference_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, gpointer);

  void handle_call(View& from, double id, const std::string& command, JSCValue* args, bool bytes, bool json_text);
  void handle_plugin(View& from, double id, const std::string& command, JSCValue* args,
                     const std::vector<const cfg::CommandGrant*>& grants);
  shell_plugins::ScopedPlugins& scoped_plugins();
  // `bytes`: the answer is raw bytes (the command's table entry says so), not JSON text.
  void settle(View& to, double id, const app::Answer& answer, bool bytes = false);
  void run_script(View& in, const std::string& script);
  void destroy_reference_windows();
  void on_painted();
  void finish(int code);

  // The end-to-end hook: waits for the page to settle, then reports and snapshots.
  void e2e_poll();
  void e2e_load_assets(std::string page_json);
  void e2e_open_windows(std::string page_json);
  void e2e_wait_for_windows();
  bool e2e_windows_settled() const;
  void e2e_report(const std::string& page_json);
  void e2e_remote_page();
  void e2e_remote_loaded();
  void e2e_close_when_ready();
  // The window tests' view of the page: its body's data attributes, written to a file.
  void e2e_watch_page_state();
  void e2e_answer_question();

  app::AppContext& app_;
  const cfg::AppContext& context_;
  const std::string key_;
  WebKitWebContext* web_context_ = nullptr;
  std::unique_ptr<shell_plugins::ScopedPlugins> scoped_plugins_;  // made at the first scoped call
  std::vector<std::unique_ptr<View>> views_;
  View* main_ = nullptr;
  mutable std::mutex labels_mutex_;
  std::vector<std::string> open_labels_;
  std::atomic<bool> accepting_{true};
  int exit_code_ = 0;
  bool painted_ = false;
  bool bridge_ready_ = false;  // main view only; false again while a new page loads
  std::vector<std::string> waiting_events_;
  std::vector<gint64> crash_times_;
  std::uint64_t next_listener_ = 1;
  std::vector<std::string> drag_paths_;  // local files of the drag over the window
  bool drop_pending_ = false;
  int drop_x_ = 0, drop_y_ = 0;
  std::vector<std::string> served_;  // app-scheme requests, for the end-to-end report
  std::string e2e_dir_;
  std::string e2e_page_;
  bool e2e_remote_ = false;
  bool e2e_closing_ = false;
  bool e2e_expect_links_ = false;  // the program was started with a link
  std::string e2e_assets_ = "null";
  gint64 e2e_started_ = 0;
  std::string e2e_state_file_;
  std::string e2e_page_state_;
#ifdef SORVEL_MEDIA_PLAYER
  std::unique_ptr<commands::MediaPlayerHost> media_players_;
#endif
  // Clicks wait for the keys typed before them.
  std::unique_ptr<KeysBeforePointer> key_order_;
};

// True when the view shows a page of the application's own origin.
bool is_local_page(WebKitWebView* view);

}  // namespace sorvel::shell::detail

G_GNUC_END_IGNORE_DEPRECATIONS
