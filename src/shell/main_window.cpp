#include "src/shell/main_window.hpp"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "src/app/dispatcher.hpp"
#include "src/app/exit_guard.hpp"
#include "src/appconfig/app_context.hpp"
#include "src/appconfig/app_protocol.hpp"
#include "src/appconfig/asset_scope.hpp"
#include "src/appconfig/open_target.hpp"
#include "src/shell/bridge_script.hpp"
#include "src/shell/dialogs.hpp"
#include "src/shell/embedded_front_end.hpp"

// The 4.1 API hands script messages over as WebKitJavascriptResult, whose accessor is
// marked deprecated in favour of the 6.0 signal; there is no other way on 4.1.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace sorvel::shell {
namespace {

namespace cfg = sorvel::appconfig;

constexpr int kE2eSettleTimeoutMs = 20000;

std::string random_key() {
  unsigned char bytes[16];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  static const char* hex = "0123456789abcdef";
  std::string key;
  for (unsigned char b : bytes) (key += hex[b >> 4]) += hex[b & 15];
  return key;
}

// Milliseconds since the process started, from the kernel's start time (10 ms ticks).
double ms_since_process_start() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long long start_ticks = 0;
  for (int i = 3; i <= 22 && fields >> field; ++i)
    if (i == 22) start_ticks = std::stoull(field);
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const double now_ms = now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
  return now_ms - start_ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

bool env_set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

std::string property_string(JSCValue* object, const char* name) {
  JSCValue* v = jsc_value_object_get_property(object, name);
  std::string out;
  if (v && jsc_value_is_string(v)) {
    char* s = jsc_value_to_string(v);
    out = s;
    g_free(s);
  }
  if (v) g_object_unref(v);
  return out;
}

std::string property_json(JSCValue* object, const char* name, const char* fallback) {
  JSCValue* v = jsc_value_object_get_property(object, name);
  std::string out = fallback;
  if (v && !jsc_value_is_undefined(v)) {
    if (char* json = jsc_value_to_json(v, 0)) {
      out = json;
      g_free(json);
    }
  }
  if (v) g_object_unref(v);
  return out;
}

class MainWindow;

class MainCallingWindow final : public app::CallingWindow {
 public:
  explicit MainCallingWindow(MainWindow& window) : window_(window) {}
  std::string label() const override { return "main"; }
  Result<void> set_zoom(double factor) override;

 private:
  MainWindow& window_;
};

class MainWindow final : public app::Shell, public app::EventSink {
 public:
  MainWindow(app::AppContext& app, const cfg::AppContext& context)
      : app_(app), context_(context), key_(random_key()),
        calling_window_(std::make_shared<MainCallingWindow>(*this)) {}

  bool open();
  int exit_code() const { return exit_code_; }

  // app::Shell
  void request_exit(int code) override {
    (void)post([this, code] {
      if (app::on_exit_requested(app_, code)) return;
      finish(code);
    });
  }
  Result<void> run_on_main_thread(std::function<void()> work) override { return post(std::move(work)); }
  bool set_window_title(std::string_view label, std::string_view title) override {
    if (label != "main" || !window_) return false;
    gtk_window_set_title(GTK_WINDOW(window_), std::string(title).c_str());
    return true;
  }

  // app::EventSink: events reach the page's listeners by name.
  Result<void> emit(std::string_view name, std::string_view payload_json) override {
    if (auto checked = app::check_event_name(name); !checked) return checked;
    std::string script = "window.__SORVEL_IPC__.event(" + json_string(name) + "," +
                         std::string(payload_json.empty() ? "null" : payload_json) + ")";
    return post([this, script = std::move(script)] { run_script(script); });
  }

  void set_zoom_now(double factor) { webkit_web_view_set_zoom_level(view_, factor); }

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
  static void on_app_request(WebKitURISchemeRequest* request, gpointer self);
  static void on_asset_request(WebKitURISchemeRequest* request, gpointer self);
  static void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);

  void handle_call(double id, const std::string& command, JSCValue* args);
  void handle_plugin(double id, const std::string& command, JSCValue* args);
  void settle(double id, const app::Answer& answer);
  void run_script(const std::string& script);
  bool page_is_local() const;
  void on_painted();
  void finish(int code);

  // The end-to-end hook: waits for the page to settle, then reports and snapshots.
  void e2e_poll();
  void e2e_report(const std::string& page_json);

  app::AppContext& app_;
  const cfg::AppContext& context_;
  const std::string key_;
  std::shared_ptr<MainCallingWindow> calling_window_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::atomic<bool> accepting_{true};
  int exit_code_ = 0;
  bool painted_ = false;
  std::uint64_t next_listener_ = 1;
  std::vector<std::string> served_;  // app-scheme requests, for the end-to-end report
  std::string e2e_dir_;
  gint64 e2e_started_ = 0;
};

Result<void> MainCallingWindow::set_zoom(double factor) {
  if (g_main_context_is_owner(g_main_context_default())) {
    window_.set_zoom_now(factor);
    return {};
  }
  return window_.post([this, factor] { window_.set_zoom_now(factor); });
}

void MainWindow::on_app_request(WebKitURISchemeRequest* request, gpointer self_ptr) {
  auto* self = static_cast<MainWindow*>(self_ptr);
  cfg::ServeOptions options;
  options.policy = self->context_.served_policy();
  options.modification = self->context_.configuration.security.modification;
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  cfg::AppResponse r = cfg::serve_app_request(*self->context_.assets, uri, options);
  self->served_.push_back(std::to_string(r.status) + " " + uri + " -> " + r.final_key);

  const gsize size = r.body.size();
  GBytes* bytes = g_bytes_new_take(g_memdup2(r.body.data(), size), size);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(r.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, r.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : r.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void MainWindow::on_asset_request(WebKitURISchemeRequest* request, gpointer) {
  const std::string path = cfg::asset_url_path(webkit_uri_scheme_request_get_uri(request));
  const std::string allowed = cfg::AssetScope::process().resolve_allowed(path);
  if (allowed.empty()) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED,
                                "asset protocol not configured to allow the path: %s", path.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  GFile* file = g_file_new_for_path(allowed.c_str());
  GError* error = nullptr;
  GFileInputStream* stream = g_file_read(file, nullptr, &error);
  GFileInfo* info = stream ? g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_SIZE "," G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE,
                                               G_FILE_QUERY_INFO_NONE, nullptr, nullptr)
                           : nullptr;
  if (!stream) {
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
  } else {
    const gint64 size = info ? g_file_info_get_size(info) : -1;
    char* mime = info ? g_content_type_get_mime_type(g_file_info_get_content_type(info)) : nullptr;
    webkit_uri_scheme_request_finish(request, G_INPUT_STREAM(stream), size, mime);
    g_free(mime);
    g_object_unref(stream);
  }
  if (info) g_object_unref(info);
  g_object_unref(file);
}

bool MainWindow::page_is_local() const {
  const char* uri = webkit_web_view_get_uri(view_);
  if (!uri) return false;
  const std::string_view u(uri), origin(cfg::kAppOrigin);
  return u.substr(0, origin.size()) == origin && (u.size() == origin.size() || u[origin.size()] == '/');
}

void MainWindow::on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self_ptr) {
  auto* self = static_cast<MainWindow*>(self_ptr);
  JSCValue* message = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_object(message) || property_string(message, "key") != self->key_) {
    std::fprintf(stderr, "sorvel: dropped a call from the page that lacks this run's invocation key\n");
    return;
  }
  if (property_json(message, "painted", "false") == "true") {
    self->on_painted();
    return;
  }
  JSCValue* id_value = jsc_value_object_get_property(message, "id");
  const double id = jsc_value_to_double(id_value);
  g_object_unref(id_value);
  JSCValue* args = jsc_value_object_get_property(message, "args");
  self->handle_call(id, property_string(message, "cmd"), args);
  g_object_unref(args);
}

void MainWindow::handle_call(double id, const std::string& command, JSCValue* args) {
  const cfg::CallOrigin origin{"main", "main", page_is_local(), webkit_web_view_get_uri(view_) ?: ""};
  auto access = cfg::check_access(context_.authority.access, command, origin);
  if (!access) return settle(id, std::move(access).take_error());
  if (command.rfind("plugin:", 0) == 0) return handle_plugin(id, command, args);

  std::string args_json = "{}";
  if (!jsc_value_is_undefined(args) && !jsc_value_is_null(args))
    if (char* json = jsc_value_to_json(args, 0)) {
      args_json = json;
      g_free(json);
    }
  app::CommandRequest request{command, std::move(args_json), false, calling_window_};
  const bool known = app::dispatch_command(app_, std::move(request), [this, id](app::Answer answer) {
    // Asynchronous answers arrive on runtime threads; the page is touched on the main thread only.
    (void)post([this, id, answer = std::move(answer)] { settle(id, answer); });
  });
  if (!known) settle(id, make_error(app::unknown_command_text(command)));
}

void MainWindow::handle_plugin(double id, const std::string& command, JSCValue* args) {
  const std::string plugin = command.substr(7, command.find('|') - 7);
  const std::string name = command.find('|') == std::string::npos ? command : command.substr(command.find('|') + 1);
  const auto answer = [&](std::string json) { settle(id, app::Answer(std::move(json))); };
  const auto fail = [&](std::string text) { settle(id, make_error(std::move(text))); };

  if (plugin == "app") {
    if (name == "name") return answer(json_string(context_.package.name));
    if (name == "version") return answer(json_string(context_.configuration.version));
    if (name == "identifier") return answer(json_string(context_.configuration.identifier));
    if (name == "supports_multiple_windows") return answer("true");
    if (name == "shell_version")
      return answer(json_string(std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) +
                                "." + std::to_string(webkit_get_micro_version())));
  } else if (plugin == "event") {
    if (name == "listen") return answer(std::to_string(next_listener_++));
    if (name == "unlisten") return answer("null");
    if (name == "emit" || name == "emit_to") {
      const std::string event = property_string(args, "event");
      if (auto sent = app_.emit(event, property_json(args, "payload", "null")); !sent) return fail(sent.error());
      return answer("null");
    }
  } else if (plugin == "window") {
    if (name == "title") return answer(json_string(gtk_window_get_title(GTK_WINDOW(window_)) ?: ""));
    if (name == "is_maximized") return answer(gtk_window_is_maximized(GTK_WINDOW(window_)) ? "true" : "false");
  } else if (plugin == "dialog") {
    const DialogDone done = [this, id](app::Answer a) { settle(id, a); };
    if (name == "open") return show_open_dialog(GTK_WINDOW(window_), args, done);
    if (name == "save") return show_save_dialog(GTK_WINDOW(window_), args, done);
    if (name == "message") return show_message_dialog(GTK_WINDOW(window_), args, done);
  } else if (plugin == "shell" && name == "open") {
    const std::string target = property_string(args, "path");
    if (property_json(args, "with", "null") != "null")
      return fail("Not allowed to open \"" + target + "\" with a program of the page's choice.");
    if (auto checked = cfg::check_open_target(target); !checked) return fail(checked.error());
    std::string uri = target;
    if (target.front() == '/') {
      char* file_uri = g_filename_to_uri(target.c_str(), nullptr, nullptr);
      uri = file_uri ? file_uri : "";
      g_free(file_uri);
    }
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
      std::string text = error ? error->message : "Opening failed.";
      if (error) g_error_free(error);
      return fail(text);
    }
    return answer("null");
  } else if (plugin == "webview" && name == "internal_toggle_devtools") {
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(view_);
    if (webkit_web_inspector_is_attached(inspector)) webkit_web_inspector_close(inspector);
    else webkit_web_inspector_show(inspector);
    return answer("null");
  }
  fail("Command " + name + " not found");
}

void MainWindow::settle(double id, const app::Answer& answer) {
  char id_text[32];
  std::snprintf(id_text, sizeof id_text, "%.0f", id);
  std::string script = std::string("window.__SORVEL_IPC__.settle(") + id_text + ",";
  if (answer.ok()) script += "true," + (answer.value().empty() ? std::string("null") : answer.value()) + ")";
  else script += "false," + json_string(answer.error()) + ")";
  run_script(script);
}

void MainWindow::run_script(const std::string& script) {
  if (!view_) return;
  webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void MainWindow::on_painted() {
  if (painted_) return;
  painted_ = true;
  if (env_set("SORVEL_STARTUP_TIMING"))
    std::fprintf(stderr, "sorvel: first page painted %.0f ms after start\n", ms_since_process_start());
  if (env_set("SORVEL_EXIT_AFTER_PAINT")) finish(0);
}

gboolean MainWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self_ptr) {
  auto* self = static_cast<MainWindow*>(self_ptr);
  if (app::on_exit_requested(self->app_, std::nullopt)) return TRUE;  // the page confirms first
  self->finish(0);
  return TRUE;
}

void MainWindow::finish(int code) {
  if (!accepting_.exchange(false)) return;
  exit_code_ = code;
  app::on_exit(app_);
  gtk_main_quit();
}

void MainWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self_ptr) {
  auto* self = static_cast<MainWindow*>(self_ptr);
  if (event != WEBKIT_LOAD_FINISHED || self->e2e_dir_.empty() || self->e2e_started_) return;
  self->e2e_started_ = g_get_monotonic_time();
  self->e2e_poll();
}

void MainWindow::e2e_poll() {
  static const char* kProbe =
      "JSON.stringify({state: document.body.dataset.state, title: document.title,"
      " name: document.getElementById('name').textContent,"
      " version: document.getElementById('version').textContent,"
      " command: document.getElementById('command-answer').textContent,"
      " event: document.getElementById('event-payload').textContent,"
      " acl: document.getElementById('acl-refusal').textContent,"
      " csp: document.getElementById('csp-state').textContent,"
      " url: location.href})";
  webkit_web_view_evaluate_javascript(
      view_, kProbe, -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer self_ptr) {
        auto* self = static_cast<MainWindow*>(self_ptr);
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        std::string json = "{}";
        if (value) {
          char* s = jsc_value_to_string(value);
          json = s;
          g_free(s);
          g_object_unref(value);
        }
        const bool settled = json.find("\"state\":\"ready\"") != std::string::npos ||
                             json.find("\"state\":\"failed\"") != std::string::npos;
        const bool timed_out = g_get_monotonic_time() - self->e2e_started_ > kE2eSettleTimeoutMs * 1000LL;
        if (settled || timed_out) return self->e2e_report(json);
        g_timeout_add(100, [](gpointer p) { static_cast<MainWindow*>(p)->e2e_poll(); return G_SOURCE_REMOVE; }, self);
      },
      this);
}

void MainWindow::e2e_report(const std::string& page_json) {
  std::string served = "[";
  for (const auto& s : served_) served += (served.size() > 1 ? "," : "") + json_string(s);
  served += "]";
  {
    std::ofstream out(e2e_dir_ + "/report.json");
    out << "{\"page\":" << page_json << ",\"served\":" << served << ",\"painted\":" << (painted_ ? "true" : "false")
        << ",\"window_title\":" << json_string(gtk_window_get_title(GTK_WINDOW(window_)) ?: "") << "}\n";
  }
  webkit_web_view_get_snapshot(
      view_, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer self_ptr) {
        auto* self = static_cast<MainWindow*>(self_ptr);
        GError* error = nullptr;
        cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (surface) {
          cairo_surface_write_to_png(surface, (self->e2e_dir_ + "/window.png").c_str());
          cairo_surface_destroy(surface);
        } else {
          std::fprintf(stderr, "sorvel: snapshot failed: %s\n", error ? error->message : "unknown");
          if (error) g_error_free(error);
        }
        self->finish(0);
      },
      this);
}

bool MainWindow::open() {
  const cfg::WindowConfig* main = nullptr;
  for (const auto& w : context_.configuration.windows)
    if (w.label == "main" && w.create) {
      main = &w;
      break;
    }
  if (!main) return false;
  if (const char* dir = std::getenv("SORVEL_E2E_REPORT"); dir && *dir) e2e_dir_ = dir;

  WebKitWebContext* web_context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(web_context, std::string(cfg::kAppScheme).c_str(), on_app_request, this, nullptr);
  webkit_web_context_register_uri_scheme(web_context, "asset", on_asset_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  for (const char* scheme : {"sorvel-app", "asset"}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::sorvel", G_CALLBACK(on_message), this);
  webkit_user_content_manager_register_script_message_handler(content, "sorvel");
  const std::string script = bridge_script(key_);
  WebKitUserScript* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, user_script);
  webkit_user_script_unref(user_script);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                       content, nullptr));
  g_object_unref(web_context);
  g_object_unref(content);
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(settings, cfg::kThisBuild == cfg::BuildKind::development);
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  if (!e2e_dir_.empty()) webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), main->title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), static_cast<int>(main->width), static_cast<int>(main->height));
  if (main->center) gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(GTK_WINDOW(window_), main->resizable);
  gtk_window_set_decorated(GTK_WINDOW(window_), main->decorations);
  const cfg::RgbaImage& icon = context_.default_window_icon;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon.pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                               static_cast<int>(icon.height), static_cast<int>(icon.width * 4), nullptr, nullptr);
  gtk_window_set_icon(GTK_WINDOW(window_), pixbuf);
  g_object_unref(pixbuf);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

  const std::string url = std::string(cfg::kAppOrigin) + "/" + main->url;
  webkit_web_view_load_uri(view_, url.c_str());
  gtk_widget_show_all(window_);
  return true;
}

}  // namespace

int run_main_window(int argc, char** argv, app::AppContext& app) {
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr,
                 "Sorvel cannot open its window: no display was found (DISPLAY and WAYLAND_DISPLAY name none "
                 "that can be opened).\nStart it from a desktop session, or run commands without a window: "
                 "sorvel invoke NAME [JSON]\n");
    return 1;
  }
  auto context = cfg::build_app_context(sorvel_embedded_front_end());
  if (!context) {
    std::fprintf(stderr, "sorvel: the application context failed during creation: %s\n", context.error().c_str());
    return 101;
  }
  // Lives until the process ends: runtime threads may still post answers and events while
  // the program shuts down, and both check `accepting_` before touching the window.
  auto* shared_context = new cfg::AppContext(std::move(*context));
  auto* window = new MainWindow(app, *shared_context);
  app.shell = window;
  app.set_event_sink(window);
  if (!window->open()) {
    std::fprintf(stderr, "sorvel: the configuration has no main window to open\n");
    return 1;
  }
  gtk_main();
  return window->exit_code();
}

}  // namespace sorvel::shell

G_GNUC_END_IGNORE_DEPRECATIONS
