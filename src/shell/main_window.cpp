#include "src/shell/main_window.hpp"

#include <gio/gunixinputstream.h>

#include "model/feature/exchange.hpp"
#include "src/app/command_table.hpp"
#include "src/app/lifecycle/setup_step.hpp"
#include "src/appconfig/numeric_locale.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/platform/deep_links.hpp"
#include "src/shell/window.hpp"

// The 4.1 API hands script messages over as WebKitJavascriptResult, whose accessor is
// marked deprecated in favour of the 6.0 signal; there is no other way on 4.1.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace sorvel::shell {
namespace detail {
namespace {

// Whether the machine has a GPU the web view could composite on (a DRM render node). Without
// one, WebKit composites through a software GL, which made every frame of the writing room
// about ten times slower than painting straight into the window (a keystroke 130 ms, not 13).
bool has_render_node() {
  GDir* dir = g_dir_open("/dev/dri", 0, nullptr);
  if (!dir) return false;
  bool found = false;
  while (const char* name = g_dir_read_name(dir)) found = found || g_str_has_prefix(name, "renderD");
  g_dir_close(dir);
  return found;
}

// Past this size an answer reaches the page as a string that JSON.parse reads: the script
// parser builds a large object literal (a whole book) far more slowly than the JSON reader.
constexpr std::size_t kParsedAnswerBytes = 64 * 1024;

// JSON text as a JavaScript string literal (line and paragraph separators are allowed in one).
std::string js_string_literal(std::string_view json) {
  std::string out;
  out.reserve(json.size() + json.size() / 8 + 2);
  out += '\'';
  for (const char c : json) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\'': out += "\\'"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  out += '\'';
  return out;
}

}  // namespace

Result<void> ViewCallingWindow::set_zoom(double factor) {
  View& v = view_;
  auto apply = [&v, factor] {
    if (v.view) webkit_web_view_set_zoom_level(v.view, factor);
  };
  if (g_main_context_is_owner(g_main_context_default())) {
    apply();
    return {};
  }
  return v.owner->post(apply);
}

void MainWindow::on_app_request(WebKitURISchemeRequest* request, gpointer self_ptr) {
  auto* self = static_cast<MainWindow*>(self_ptr);
  cfg::ServeOptions options;
  options.policy = cfg::served_policy(self->context_.configuration.security);
  options.modification = self->context_.configuration.security.modification;
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  cfg::AppResponse r = cfg::serve_app_request(*self->context_.assets, uri, options);
  if (!self->e2e_dir_.empty())
    self->served_.push_back(std::to_string(r.status) + " " + uri + " -> " + r.final_key);

  const gsize size = r.body.size();
  GBytes* bytes = g_bytes_new_take(g_memdup2(r.body.data(), size), size);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(r.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, r.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The page's fetch() sees only these headers, so the type is among them too.
  soup_message_headers_append(headers, "Content-Type", r.content_type.c_str());
  for (const auto& [name, value] : r.headers)
    soup_message_headers_append(headers, name.c_str(), value.c_str());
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
  // Through the file layer: a FIFO or a device in the assets folder must not hang the window.
  persistence::OpenOutcome opened = persistence::open_for_reading(
      allowed, persistence::Links::Follow, persistence::size_cap(persistence::FileKind::Asset));
  if (opened.problem != persistence::OpenProblem::None) {
    const std::string text =
        persistence::open_problem_text(allowed, opened.problem, opened.error, persistence::FileKind::Asset);
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, text.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const auto size = static_cast<gint64>(opened.file.size());
  GInputStream* stream = g_unix_input_stream_new(opened.file.release(), TRUE);
  gboolean uncertain = FALSE;
  char* type = g_content_type_guess(allowed.c_str(), nullptr, 0, &uncertain);
  char* mime = type ? g_content_type_get_mime_type(type) : nullptr;
  webkit_uri_scheme_request_finish(request, stream, size, mime);
  g_free(mime);
  g_free(type);
  g_object_unref(stream);
}

bool is_local_page(WebKitWebView* view) {
  const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
  if (!uri) return false;
  const std::string_view u(uri), origin(cfg::kAppOrigin);
  return u.substr(0, origin.size()) == origin && (u.size() == origin.size() || u[origin.size()] == '/');
}

void MainWindow::on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer view_ptr) {
  View& from = *static_cast<View*>(view_ptr);
  MainWindow* self = from.owner;
  JSCValue* message = webkit_javascript_result_get_js_value(result);
  if (!from.view || !jsc_value_is_object(message) || property_string(message, "key") != self->key_) {
    std::fprintf(stderr, "sorvel: dropped a call from a page that lacks this run's invocation key\n");
    return;
  }
  if (property_json(message, "ready", "false") == "true") {
    if (&from == self->main_) self->bridge_ready();
    return;
  }
  if (property_json(message, "painted", "false") == "true") {
    if (&from == self->main_) self->on_painted();
    return;
  }
  JSCValue* id_value = jsc_value_object_get_property(message, "id");
  const double id = jsc_value_to_double(id_value);
  g_object_unref(id_value);
  JSCValue* args = jsc_value_object_get_property(message, "args");
  self->handle_call(from, id, property_string(message, "cmd"), args,
                    property_json(message, "binary", "false") == "true",
                    property_json(message, "json", "false") == "true");
  g_object_unref(args);
}

void MainWindow::handle_call(View& from, double id, const std::string& command, JSCValue* args, bool bytes,
                             bool json_text) {
  const char* uri = webkit_web_view_get_uri(from.view);
  // A reference window shows only about:blank documents its opener, the main page, wrote.
  const bool local = &from == main_ ? is_local_page(from.view) : true;
  const cfg::CallOrigin origin{from.label, from.label, local, uri ? uri : ""};
  // The program's own commands pass whatever the page; a page without this run's key never
  // got this far.
  auto access = cfg::check_access(context_.authority.access, command, origin);
  if (!access) return settle(from, id, std::move(access).take_error());
  if (command.rfind("plugin:", 0) == 0) return handle_plugin(from, id, command, args, *access);

  // SORVEL_COMMAND_TIMING: each command's times on stderr, for finding what holds up the window.
  static const bool timed = env_set("SORVEL_COMMAND_TIMING");
  const gint64 began = timed ? g_get_monotonic_time() : 0;
  // A byte body comes as Base64 text, other arguments as JSON text (see the bridge script).
  std::string args_json = "{}";
  if (json_text && !bytes && jsc_value_is_string(args)) {
    char* text = jsc_value_to_string(args);
    args_json = text;
    g_free(text);
  } else if (bytes && jsc_value_is_string(args)) {
    char* text = jsc_value_to_string(args);
    gsize size = 0;
    guchar* data = g_base64_decode(text, &size);
    args_json.assign(reinterpret_cast<const char*>(data), size);
    g_free(data);
    g_free(text);
  } else if (!jsc_value_is_undefined(args) && !jsc_value_is_null(args)) {
    if (char* json = jsc_value_to_json(args, 0)) {
      args_json = json;
      g_free(json);
    }
  }
  const gint64 read = timed ? g_get_monotonic_time() : 0;
  const std::size_t sent = args_json.size();
  app::CommandRequest request{command, std::move(args_json), bytes, from.calling};
  View* to = &from;
  const bool bytes_answer = app::answers_bytes(command);
  const bool known = app::dispatch_command(app_, std::move(request), [=, this](app::Answer answer) {
    const gint64 answered = timed ? g_get_monotonic_time() : 0;
    // Asynchronous answers arrive on runtime threads; pages are touched on the main thread only.
    (void)post([=, this, answer = std::move(answer)] {
      const gint64 posted = timed ? g_get_monotonic_time() : 0;
      settle(*to, id, answer, bytes_answer);
      if (!timed) return;
      const auto ms = [](gint64 from, gint64 until) { return static_cast<double>(until - from) / 1000.0; };
      std::fprintf(stderr,
                   "sorvel: %s: arguments %zu bytes read in %.1f ms, answered after %.1f ms (%zu bytes), "
                   "waited %.1f ms for the main thread, given to the page in %.1f ms\n",
                   command.c_str(), sent, ms(began, read), ms(read, answered),
                   answer.ok() ? answer.value().size() : answer.error().size(), ms(answered, posted),
                   ms(posted, g_get_monotonic_time()));
    });
  });
  if (!known) settle(from, id, make_error(app::unknown_command_text(command)));
}

shell_plugins::ScopedPlugins& MainWindow::scoped_plugins() {
  if (scoped_plugins_) return *scoped_plugins_;
  shell_plugins::PluginHooks hooks;
  // The system's default handler for the URL: no program named by the page, no shell between.
  hooks.open_default = [](const std::string& url) -> Result<void> {
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return {};
    std::string text = error ? error->message : "Opening failed.";
    if (error) g_error_free(error);
    return make_error(text);
  };
  hooks.run_blocking = [this](std::function<void()> job) { app_.runtime().spawn_blocking(std::move(job)); };
  scoped_plugins_ = std::make_unique<shell_plugins::ScopedPlugins>(context_.authority.access, std::move(hooks));
  return *scoped_plugins_;
}

void MainWindow::handle_plugin(View& from, double id, const std::string& command, JSCValue* args,
                               const std::vector<const cfg::CommandGrant*>& grants) {
  const std::size_t bar = command.find('|');
  const std::string plugin = command.substr(7, bar == std::string::npos ? std::string::npos : bar - 7);
  const std::string name = bar == std::string::npos ? command : command.substr(bar + 1);
  const auto answer = [&](std::string json) { settle(from, id, app::Answer(std::move(json))); };
  const auto fail = [&](std::string text) { settle(from, id, make_error(std::move(text))); };
  GtkWindow* window = GTK_WINDOW(from.window);

  if (plugin == "http" || plugin == "opener") {
    std::string args_json = "{}";
    if (!jsc_value_is_undefined(args) && !jsc_value_is_null(args)) {
      if (char* json = jsc_value_to_json(args, 0)) {
        args_json = json;
        g_free(json);
      }
    }
    View* to = &from;
    // A request's answer may come from a pool thread; the page is touched on the main thread only.
    const shell_plugins::Reply reply = [this, to, id](Result<std::string> a) {
      (void)post([this, to, id, a = std::move(a)] { settle(*to, id, a); });
    };
    if (scoped_plugins().handle(plugin, name, args_json, grants, reply)) return;
  } else if (plugin == "app") {
    if (auto known = cfg::app_module_answer(context_, name)) return answer(std::move(*known));
    if (name == "supports_multiple_windows") return answer("true");
    if (name == "shell_version")
      return answer(json_string(std::to_string(webkit_get_major_version()) + "." +
                                std::to_string(webkit_get_minor_version()) + "." +
                                std::to_string(webkit_get_micro_version())));
  } else if (plugin == "deep-link" && name == "get_current") {
    const auto links = platform::current_deep_links();
    return answer(links ? platform::deep_link_payload(*links) : std::string("null"));
  } else if (plugin == "event") {
    if (name == "listen") return answer(std::to_string(next_listener_++));
    if (name == "unlisten") return answer("null");
    if (name == "emit" || name == "emit_to") {
      const std::string event = property_string(args, "event");
      if (auto sent = app_.emit(event, property_json(args, "payload", "null")); !sent)
        return fail(sent.error());
      return answer("null");
    }
  } else if (plugin == "window") {
    if (name == "title") return answer(json_string(gtk_window_get_title(window) ?: ""));
    if (name == "is_maximized") return answer(gtk_window_is_maximized(window) ? "true" : "false");
  } else if (plugin == "dialog") {
    View* to = &from;
    const DialogDone done = [this, to, id](app::Answer a) { settle(*to, id, a); };
    if (name == "open") return show_open_dialog(window, args, done);
    if (name == "save") return show_save_dialog(window, args, done);
    if (name == "message") return show_message_dialog(window, args, done);
  } else if (plugin == "shell" && name == "open") {
    const std::string target = property_string(args, "path");
    if (property_json(args, "with", "null") != "null")
      return fail("Not allowed to open \"" + target + "\" with a program of the page's choice.");
    // The plug-in's own entry of the plug-in settings, looked up by its key.
    const auto entry = context_.configuration.plugins.find("shell");
    const json::Value none;
    if (auto checked = cfg::check_open_target(
            entry == context_.configuration.plugins.end() ? none : entry->second, target);
        !checked)
      return fail(checked.error());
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
    // Granted in every build; only a development build has developer tools to show.
    if (!webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(from.view)))
      return answer("null");
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(from.view);
    if (webkit_web_inspector_is_attached(inspector))
      webkit_web_inspector_close(inspector);
    else
      webkit_web_inspector_show(inspector);
    return answer("null");
  }
  fail("Command " + name + " not found");
}

void MainWindow::settle(View& to, double id, const app::Answer& answer, bool bytes) {
  char id_text[32];
  std::snprintf(id_text, sizeof id_text, "%.0f", id);
  std::string script = std::string("window.__SORVEL_IPC__.settle(") + id_text + ",";
  if (answer.ok() && bytes) {
    // Raw bytes cross as Base64 text and reach the page as an ArrayBuffer of those bytes.
    gchar* text =
        g_base64_encode(reinterpret_cast<const guchar*>(answer.value().data()), answer.value().size());
    script += std::string("true,Uint8Array.from(atob('") + text + "'),c=>c.charCodeAt(0)).buffer)";
    g_free(text);
  } else if (answer.ok() && answer.value().size() > kParsedAnswerBytes)
    script += "true,JSON.parse(" + js_string_literal(answer.value()) + "))";
  else if (answer.ok())
    script += "true," + (answer.value().empty() ? std::string("null") : answer.value()) + ")";
  else
    script += "false," + json_string(answer.error()) + ")";
  run_script(to, script);
}

void MainWindow::run_script(View& in, const std::string& script) {
  if (!in.view) return;
  webkit_web_view_evaluate_javascript(in.view, script.data(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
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
  // The page confirms first.
  if (app::run_event_handler(self->app_, {app::RunEvent::Kind::ExitRequested, std::nullopt})) return TRUE;
  self->finish(0);
  return TRUE;
}

void MainWindow::finish(int code) {
  if (!accepting_.load()) return;
  destroy_reference_windows();  // posted while the window still takes requests
  if (!accepting_.exchange(false)) return;
  exit_code_ = code;
  (void)app::run_event_handler(app_, {app::RunEvent::Kind::Exit, std::nullopt});
  gtk_main_quit();
}

View* MainWindow::make_view(std::string label, WebKitWebView* related) {
  auto owned = std::make_unique<View>();
  View* v = owned.get();
  v->owner = this;
  v->label = std::move(label);
  v->calling = std::make_shared<ViewCallingWindow>(*v);
  views_.push_back(std::move(owned));

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::sorvel", G_CALLBACK(on_message), v);
  webkit_user_content_manager_register_script_message_handler(content, "sorvel");
  const std::string script = bridge_script(key_);
  // The main window's pages get the bridge only from the application's own origin, so a
  // remote page never learns this run's invocation key. Reference windows show about:blank.
  const std::string own_pages = std::string(cfg::kAppOrigin) + "/*";
  const char* const allow[] = {own_pages.c_str(), nullptr};
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, related ? nullptr : allow, nullptr);
  webkit_user_content_manager_add_script(content, user_script);
  webkit_user_script_unref(user_script);

  if (related)
    v->view =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager",
                                     content, "settings", webkit_web_view_get_settings(related), nullptr));
  else
    v->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                           "user-content-manager", content, nullptr));
  g_object_unref(content);
  // Only the main window opens World reference windows; they themselves open nothing.
  if (related)
    g_signal_connect(v->view, "create", G_CALLBACK(refuse_new_window), v);
  else
    g_signal_connect(v->view, "create", G_CALLBACK(handle_main_window_new_window), v);
  return v;
}

// Files dropped onto the main window enter the asset scope and reach the page as the
// event "drag-drop" ({paths, position}); the page's own drop handling still runs. The web
// view may ask for the drag's data while it moves or only at the drop, so both orders count.
void MainWindow::on_drag_data(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint, guint,
                              gpointer self_ptr) {
  auto* self = static_cast<MainWindow*>(self_ptr);
  char** uris = gtk_selection_data_get_uris(data);
  if (!uris) return;
  self->drag_paths_.clear();
  for (char** uri = uris; *uri; ++uri)
    if (char* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
      self->drag_paths_.emplace_back(path);
      g_free(path);
    }
  g_strfreev(uris);
  if (self->drop_pending_) self->report_drop();
}

gboolean MainWindow::on_drag_drop(GtkWidget*, GdkDragContext*, gint x, gint y, guint, gpointer self_ptr) {
  auto* self = static_cast<MainWindow*>(self_ptr);
  self->drop_x_ = x;
  self->drop_y_ = y;
  self->drop_pending_ = true;
  if (!self->drag_paths_.empty()) self->report_drop();
  return FALSE;
}

void MainWindow::report_drop() {
  drop_pending_ = false;
  if (drag_paths_.empty()) return;
  std::string paths = "[";
  for (const std::string& path : drag_paths_) {
    auto& scope = cfg::AssetScope::process();
    (void)(g_file_test(path.c_str(), G_FILE_TEST_IS_DIR) ? scope.allow_directory(path)
                                                         : scope.allow_file(path));
    paths += (paths.size() > 1 ? "," : "") + json_string(path);
  }
  drag_paths_.clear();
  (void)emit("drag-drop", "{\"paths\":" + paths + "],\"position\":{\"x\":" + std::to_string(drop_x_) +
                              ",\"y\":" + std::to_string(drop_y_) + "}}");
}

void MainWindow::on_main_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self_ptr) {
  if (event == WEBKIT_LOAD_STARTED) static_cast<MainWindow*>(self_ptr)->bridge_ready_ = false;
}

// A crashed page leaves the window blank: reload it, but not in a loop (three times a minute).
void MainWindow::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                           gpointer self_ptr) {
  auto* self = static_cast<MainWindow*>(self_ptr);
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || !self->accepting_.load()) return;
  const gint64 now = g_get_monotonic_time();
  auto& times = self->crash_times_;
  times.erase(std::remove_if(times.begin(), times.end(), [&](gint64 t) { return now - t > 60'000'000; }),
              times.end());
  if (times.size() >= 3) {
    std::fprintf(stderr, "sorvel: the page stopped again; not reloading it\n");
    return;
  }
  times.push_back(now);
  std::fprintf(stderr, "sorvel: the page stopped unexpectedly; reloading it\n");
  webkit_web_view_reload(view);
}

void MainWindow::open(const cfg::WindowConfig& main_entry, int argc, char** argv) {
  const cfg::WindowConfig* main = &main_entry;
  if (const char* dir = std::getenv("SORVEL_E2E_REPORT"); dir && *dir) e2e_dir_ = dir;
  if (const char* file = std::getenv("SORVEL_E2E_STATE"); file && *file) e2e_state_file_ = file;
  for (int i = 1; i < argc; ++i)
    e2e_expect_links_ = e2e_expect_links_ || std::string_view(argv[i]).rfind("sorvel:", 0) == 0;

  web_context_ = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(web_context_, std::string(cfg::kAppScheme).c_str(), on_app_request,
                                         this, nullptr);
  webkit_web_context_register_uri_scheme(web_context_, "asset", on_asset_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  for (const char* scheme : {"sorvel-app", "asset"}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }

  main_ = make_view("main", nullptr);
  WebKitSettings* settings = webkit_web_view_get_settings(main_->view);
  webkit_settings_set_enable_developer_extras(settings, cfg::kThisBuild == cfg::BuildKind::development);
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  if (!has_render_node())
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  if (!e2e_dir_.empty()) webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  g_signal_connect(main_->view, "load-changed", G_CALLBACK(on_main_load_changed), this);
  g_signal_connect(main_->view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(main_->view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  key_order_ = std::make_unique<KeysBeforePointer>(main_->view);
  if (main->drag_drop_enabled) {
    g_signal_connect(main_->view, "drag-data-received", G_CALLBACK(on_drag_data), this);
    g_signal_connect(main_->view, "drag-drop", G_CALLBACK(on_drag_drop), this);
  }
  // Start the page before the window is built: the web process starts meanwhile.
  const std::string url = std::string(cfg::kAppOrigin) + "/" + main->url;
  webkit_web_view_load_uri(main_->view, url.c_str());
  if (!e2e_state_file_.empty()) e2e_watch_page_state();

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  main_->window = window;
  gtk_window_set_title(GTK_WINDOW(window), main->title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), static_cast<int>(main->width),
                              static_cast<int>(main->height));
  if (main->center) gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(GTK_WINDOW(window), main->resizable);
  gtk_window_set_decorated(GTK_WINDOW(window), main->decorations);
  if (const auto& icon = context_.default_window_icon) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon->pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                 static_cast<int>(icon->width), static_cast<int>(icon->height),
                                                 static_cast<int>(icon->width * 4), nullptr, nullptr);
    gtk_window_set_icon(GTK_WINDOW(window), pixbuf);
    g_object_unref(pixbuf);
  }
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), this);
  // The window's title is set only from the accepted document state (`native_document_state`):
  // the page sends the open book's title, marked while changes are unsaved.
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(main_->view));
  gtk_widget_show_all(window);
  set_open_labels();
#ifdef SORVEL_REFERENCE_RULES
  commands::install_reference_window_host(this);
#endif
#ifdef SORVEL_MEDIA_PLAYER
  media_players_ = make_media_players([this](std::function<void()> work) { return post(std::move(work)); },
                                      [this] { return accepting_.load(); }, context_.configuration.identifier);
  commands::install_media_player_host(media_players_.get());
#endif
}

}  // namespace detail

namespace cfg = sorvel::appconfig;
using detail::MainWindow;

int start_with_built_in_configuration(const std::function<int(cfg::WindowStart)>& rest) {
  return cfg::start_window_program(sorvel_embedded_front_end(), rest);
}

int run_main_window(int argc, char** argv, app::AppContext& app, cfg::WindowStart start, StartupLinks links) {
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr,
                 "error while building Sorvel app: Sorvel cannot open its window: no display was found (DISPLAY and WAYLAND_DISPLAY name none "
                 "that can be opened).\nStart it from a desktop session, or run commands without a window: "
                 "sorvel invoke NAME [JSON]\n");
    return 1;
  }
  // A German or French locale would write "1,5em" into every style sheet and PDF from here on.
  cfg::keep_numbers_in_c_locale();
  // Both live until the process ends: runtime threads may still post answers and events
  // while the program shuts down, and posting checks `accepting_` first.
  cfg::AppContext* shared_context = start.context.release();
  MainWindow* window = nullptr;
  app::SetupShell<cfg::WindowConfig> shell;
  shell.create_main_window = [&](const cfg::WindowConfig& entry) -> Result<void> {
    window = new MainWindow(app, *shared_context);
    window->open(entry, argc, argv);
    app.shell = window;
    app.set_event_sink(window);  // from here events reach the page
    return {};
  };
  shell.startup_links = std::move(links.startup_links);
  shell.main_window_exists = [&] { return window != nullptr; };
  shell.start_link_delivery = std::move(links.start_delivery);
  // Without a main window marked for creation none opens; the program still runs, as the
  // shell would, until it is ended from outside.
  if (auto set_up = app::setup_hook(shell, std::move(start.main_entry)); !set_up) {
    std::fprintf(stderr, "sorvel: %s\n", set_up.error().c_str());
    return 1;
  }
  gtk_main();
  return window ? window->exit_code() : 0;
}

}  // namespace sorvel::shell

G_GNUC_END_IGNORE_DEPRECATIONS
