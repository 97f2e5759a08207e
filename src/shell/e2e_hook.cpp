// The window's test hook (SORVEL_E2E_REPORT): once the first page has settled, it checks
// what a person would see and do, writes a report and a snapshot, and closes the window.
// Nothing here runs unless a test sets the variable.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "src/shell/window.hpp"

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace sorvel::shell::detail {
namespace {

// The page settles in about a second; on a machine busy with other work its checks and its
// first link can take far longer, and the test allows the whole run two minutes.
constexpr int kE2eSettleTimeoutMs = 60000;

}  // namespace

void MainWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self_ptr) {
  auto* self = static_cast<MainWindow*>(self_ptr);
  if (event != WEBKIT_LOAD_FINISHED || self->e2e_dir_.empty()) return;
  if (self->e2e_remote_) return self->e2e_remote_loaded();
  if (self->e2e_closing_) return self->e2e_close_when_ready();
  if (self->e2e_started_) return;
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
      " worker: document.getElementById('worker-state').textContent,"
      " shelf: document.getElementById('recent-books').innerText, book: "
      "document.getElementById('book-view').innerText,"
      " url: location.href})";
  webkit_web_view_evaluate_javascript(
      main_->view, kProbe, -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer self_ptr) {
        auto* self = static_cast<MainWindow*>(self_ptr);
        JSCValue* value =
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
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
        if (settled || timed_out) return self->e2e_load_assets(json);
        g_timeout_add(
            100,
            [](gpointer p) {
              static_cast<MainWindow*>(p)->e2e_poll();
              return G_SOURCE_REMOVE;
            },
            self);
      },
      this);
}

// With SORVEL_E2E_ASSET=ALLOWED:REFUSED, loads both files as pictures through the asset
// scheme after ALLOWED has entered the scope, as a picked file would; and sends a command
// a byte body, which must reach the dispatcher as bytes. With a stand-in microphone
// (SORVEL_TEST_MICROPHONE), tests it: the clip, a byte answer, must reach the page as bytes.
void MainWindow::e2e_load_assets(std::string page_json) {
  const char* asset_pair = std::getenv("SORVEL_E2E_ASSET");
  const std::string pair = asset_pair ? asset_pair : "";
  const std::size_t colon = pair.find(':');
  if (colon == std::string::npos) return e2e_open_windows(std::move(page_json));
  const std::string allowed = pair.substr(0, colon), refused = pair.substr(colon + 1);
  cfg::AssetScope::process().allow_file(allowed);
  e2e_page_ = std::move(page_json);
  const auto url = [](const std::string& path) {
    char* escaped = g_uri_escape_string(path.c_str(), "/", FALSE);
    std::string u = std::string("asset://localhost") + escaped;
    g_free(escaped);
    return json_string(u);
  };
  const std::string clip =
      std::getenv("SORVEL_TEST_MICROPHONE")
          ? " const clip = await window.__SORVEL__.invoke('narration_microphone_test',"
            " {meter: '__CHANNEL__:1'}).then((c) => c instanceof ArrayBuffer ?"
            " new TextDecoder().decode(new Uint8Array(c, 0, 4)) + ' ' + c.byteLength : typeof c,"
            " (error) => String(error));"
          : " const clip = 'none';";
  const std::string body =
      "const load = (src) => new Promise((resolve) => { const img = new Image();"
      " img.onload = () => resolve(img.naturalWidth + 'x' + img.naturalHeight);"
      " img.onerror = () => resolve('error'); img.src = src; });"
      " const bytes = await window.__SORVEL__.invoke('native_export_event', new Uint8Array([1, 2, 3]))"
      ".then(() => 'answered', (error) => String(error));"
      " let storage = 'none';"
      " try { localStorage.setItem('sorvel-e2e', 'kept'); storage = localStorage.getItem('sorvel-e2e'); }"
      " catch (error) { storage = String(error); }"
      " storage += ' ' + await new Promise((resolve) => { const r = indexedDB.open('sorvel-e2e', 1);"
      " r.onsuccess = () => { r.result.close(); resolve('indexeddb'); }; r.onerror = () => "
      "resolve('no-indexeddb'); });"
      " const linksShown = document.getElementById('deep-links');"
      " const until = Date.now() + (" +
      std::to_string(e2e_expect_links_ ? kE2eSettleTimeoutMs : 0) +
      ");"
      " while (linksShown.hidden && Date.now() < until) await new Promise((r) => setTimeout(r, 50));"
      " const links = linksShown.textContent;"
      " const probe = new Audio();"
      " const media = ['audio/wav', 'audio/mp4; codecs=\"mp4a.40.2\"'].map((t) => probe.canPlayType(t) || "
      "'no').join(' ');"
      " const fetched = await fetch('/assets/app.css').then("
      "(r) => r.status + ' ' + r.headers.get('content-type'), (error) => String(error));"
      // The shell's own plug-ins answer through the same call path: the links of the start,
      // and the scoped refusals of a URL outside the HTTP scope and of an opener call naming a program.
      " const answered = (p) => p.then((a) => JSON.stringify(a), (error) => String(error));" +
      clip +
      " const current = await answered(window.__SORVEL__.invoke('plugin:deep-link|get_current', {}));"
      " const scoped = [await answered(window.__SORVEL__.invoke('plugin:http|fetch',"
      " {clientConfig: {method: 'GET', url: 'http://127.0.0.1:8001/'}})),"
      " await answered(window.__SORVEL__.invoke('plugin:opener|open_url',"
      " {url: 'https://sorvel.app/auth/desktop/x', with: 'xterm'}))].join(' | ');"
      " return JSON.stringify({allowed: await load(" +
      url(allowed) + "), refused: await load(" + url(refused) +
      "), bytes, fetched, storage, links, media, current, scoped, clip});";
  webkit_web_view_call_async_javascript_function(
      main_->view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer self_ptr) {
        auto* self = static_cast<MainWindow*>(self_ptr);
        // The page script answers JSON text; "null" where it answered nothing.
        self->e2e_assets_ = take_string(
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, nullptr),
            "null");
        self->e2e_open_windows(self->e2e_page_);
      },
      this);
}

// Asks for new windows as the page would: "about:blank" three times (each replaces the
// reference window before it), then another address (refused).
void MainWindow::e2e_open_windows(std::string page_json) {
  static const char* kOpen =
      "for (let i = 0; i < 3; ++i) window.open('about:blank');"
      " window.open('http://127.0.0.1:9/'); true";
  e2e_page_ = std::move(page_json);
  webkit_web_view_evaluate_javascript(
      main_->view, kOpen, -1, nullptr, nullptr, nullptr,
      [](GObject*, GAsyncResult*, gpointer self_ptr) {
        auto* self = static_cast<MainWindow*>(self_ptr);
        self->e2e_started_ = g_get_monotonic_time();
        self->e2e_wait_for_windows();
      },
      this);
}

// True once the last reference window asked for is shown and every one it replaced is gone.
bool MainWindow::e2e_windows_settled() const {
  if (views_.size() < 4 || !views_.back()->window) return false;
  for (std::size_t i = 0; i + 1 < views_.size(); ++i)
    if (views_[i].get() != main_ && views_[i]->window) return false;
  return true;
}

// Reports once the windows have settled: waiting for that, not for a time, as a loaded machine
// can take long to show a window or to finish one; the settle limit only ends a run whose
// windows never come.
void MainWindow::e2e_wait_for_windows() {
  g_timeout_add(
      100,
      [](gpointer p) {
        auto* self = static_cast<MainWindow*>(p);
        const bool timed_out = g_get_monotonic_time() - self->e2e_started_ > kE2eSettleTimeoutMs * 1000LL;
        if (self->e2e_windows_settled() || timed_out)
          self->e2e_report(self->e2e_page_);
        else
          self->e2e_wait_for_windows();
        return G_SOURCE_REMOVE;
      },
      this);
}

void MainWindow::e2e_report(const std::string& page_json) {
  std::string windows = "[";
  for (const auto& v : views_)
    if (v->window) windows += (windows.size() > 1 ? "," : "") + json_string(v->label);
  windows += "]";
  std::string served = "[";
  for (const auto& s : served_) served += (served.size() > 1 ? "," : "") + json_string(s);
  served += "]";
  {
    std::ofstream out(e2e_dir_ + "/report.json");
    out << "{\"page\":" << page_json << ",\"served\":" << served << ",\"windows\":" << windows
        << ",\"views_made\":" << views_.size() << ",\"assets\":" << e2e_assets_
        << ",\"window_title\":" << json_string(gtk_window_get_title(GTK_WINDOW(main_->window)) ?: "")
        << "}\n";
  }
  webkit_web_view_get_snapshot(
      main_->view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer self_ptr) {
        auto* self = static_cast<MainWindow*>(self_ptr);
        GError* error = nullptr;
        cairo_surface_t* surface =
            webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (surface) {
          cairo_surface_write_to_png(surface, (self->e2e_dir_ + "/window.png").c_str());
          cairo_surface_destroy(surface);
        } else {
          std::fprintf(stderr, "sorvel: snapshot failed: %s\n", error ? error->message : "unknown");
          if (error) g_error_free(error);
        }
        self->e2e_remote_page();
      },
      this);
}

// Shows a page of another origin in the main window: it must not receive the bridge. The
// origin is a loopback address, so nothing here could ever reach the network.
void MainWindow::e2e_remote_page() {
  e2e_remote_ = true;
  webkit_web_view_load_html(main_->view, "<!doctype html><title>elsewhere</title><p>elsewhere</p>",
                            "http://127.0.0.1:9/");
}

void MainWindow::e2e_remote_loaded() {
  webkit_web_view_evaluate_javascript(
      main_->view, "JSON.stringify({bridge: typeof window.__SORVEL__, url: location.href})", -1, nullptr,
      nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer self_ptr) {
        auto* self = static_cast<MainWindow*>(self_ptr);
        const std::string json =
            take_string(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr), "null");
        std::ofstream(self->e2e_dir_ + "/remote.json") << json << "\n";
        // Back to the application's page, then close the window as a person would.
        self->e2e_remote_ = false;
        self->e2e_closing_ = true;
        webkit_web_view_load_uri(self->main_->view, (std::string(cfg::kAppOrigin) + "/index.html").c_str());
      },
      this);
}

// Once the page is ready again, asks the window to close: the exit guard holds the close,
// the page confirms it with confirm_app_exit, and the program ends with code 0. A close
// that never completes ends the program with code 3 after the settle limit.
void MainWindow::e2e_close_when_ready() {
  webkit_web_view_evaluate_javascript(
      main_->view, "document.body ? document.body.dataset.state : ''", -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer self_ptr) {
        auto* self = static_cast<MainWindow*>(self_ptr);
        JSCValue* value =
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        std::string state;
        if (value) {
          char* text = jsc_value_to_string(value);
          state = text;
          g_free(text);
          g_object_unref(value);
        }
        if (state != "ready" && state != "failed") {
          g_timeout_add(
              100,
              [](gpointer p) {
                static_cast<MainWindow*>(p)->e2e_close_when_ready();
                return G_SOURCE_REMOVE;
              },
              self);
          return;
        }
        gtk_window_close(GTK_WINDOW(self->main_->window));
        g_timeout_add(
            kE2eSettleTimeoutMs,
            [](gpointer p) {
              std::fprintf(stderr, "sorvel: the window did not close through the exit guard\n");
              static_cast<MainWindow*>(p)->finish(3);
              return G_SOURCE_REMOVE;
            },
            self);
      },
      this);
}

// The window tests' view of the page (SORVEL_E2E_STATE=FILE): every 100 ms the window reads
// the page's `body` data attributes (and where the binder's entries are) and, when they changed, writes them to FILE as one JSON
// object (replaced whole, so a reader never sees half of it). Pages say there what they have
// finished (the shelf drawn, the room open, a panel shown, a save done), and the tests wait for
// that instead of sleeping.
void MainWindow::e2e_watch_page_state() {
  e2e_answer_question();
  // With the room open, also where the binder's first entries are in the window (the middle of
  // each, "TITLE@X,Y|..."), for tests that drag them with the pointer.
  // And the page's extent and the focused control's box ("TAG#ID LABEL@LEFT,TOP,RIGHT,BOTTOM"), for
  // tests that walk the controls with the keyboard and check that each is inside the window.
  // The probe reads the focused control's ancestors only, so that it stays cheap on a long book.
  static const char* kProbe =
      "JSON.stringify(document.body ? Object.assign({}, document.body.dataset, {binder:"
      " [...document.querySelectorAll('.binder-list li')].slice(0, 40).map((li) => {"
      " const r = li.getBoundingClientRect(); return (li.querySelector('.title')?.textContent ?? '') + '@' +"
      " Math.round(r.left + r.width / 2) + ',' + Math.round(r.top + r.height / 2); }).join('|'),"
      " extent: document.scrollingElement.scrollWidth + 'x' +"
      " document.scrollingElement.scrollHeight + ' in ' + innerWidth + 'x' + innerHeight,"
      " focus: (() => { const f = document.activeElement;"
      " if (!f || f === document.body) return ''; const r = f.getBoundingClientRect();"
      " const words = (f.getAttribute('aria-label') || f.textContent || f.placeholder || '')"
      ".trim().slice(0, 30).replace(/[@|\"\\\\]/g, ' ');"
      " return f.tagName + '#' + f.id + ' ' + words + '@' +"
      " [r.left, r.top, r.right, r.bottom].map(Math.round).join(','); })(),"
      // The first box around the focused control that scrolls sideways ("" when none does).
      " sideways: (() => { for (let e = document.activeElement?.parentElement; e && e !== document.body;"
      " e = e.parentElement) { const x = getComputedStyle(e).overflowX;"
      " if ((x === 'auto' || x === 'scroll') && e.scrollWidth > e.clientWidth + 1)"
      " return e.tagName + (e.id ? '#' + e.id : '') + '.' + String(e.className).split(' ')[0]; } return ''; })(),"
      // How many times the page has taken the right Shift key alone, which changes nothing the tests read:
      // the tests send it after other keys and, since keys are taken in the order sent, know once
      // the count moves that the page has handled every key sent before.
      " keysTaken: String(window.__sorvelKeysTaken ??= (addEventListener('keydown', (e) => {"
      " if (e.code === 'ShiftRight') ++window.__sorvelKeysTaken; }, true), 0)),"
      // The width of the writing column, for tests of what docked panels leave it.
      " column: String(Math.round(document.querySelector('.ProseMirror')?.getBoundingClientRect().width ?? 0))})"
      " : {})";
  webkit_web_view_evaluate_javascript(
      main_->view, kProbe, -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer self_ptr) {
        auto* self = static_cast<MainWindow*>(self_ptr);
        if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr)) {
          char* text = jsc_value_to_string(value);
          if (text && self->e2e_page_state_ != text) {
            self->e2e_page_state_ = text;
            const std::string part = self->e2e_state_file_ + ".part";
            std::ofstream(part, std::ios::binary | std::ios::trunc) << self->e2e_page_state_;
            std::rename(part.c_str(), self->e2e_state_file_.c_str());
          }
          g_free(text);
          g_object_unref(value);
        }
        g_timeout_add(
            100,
            [](gpointer p) {
              static_cast<MainWindow*>(p)->e2e_watch_page_state();
              return G_SOURCE_REMOVE;
            },
            self);
      },
      this);
}

// A window test's question about what the page shows (a script in FILE.ask, whose value is a
// string): taken once, and its answer written to FILE.answer, replaced whole. The page's body
// attributes say what the page has finished; this reads what is on screen (where controls are,
// the text shown), which the page does not keep for the tests.
void MainWindow::e2e_answer_question() {
  const std::string ask = e2e_state_file_ + ".ask";
  std::ifstream in(ask, std::ios::binary);
  if (!in) return;
  const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  std::remove(ask.c_str());
  webkit_web_view_evaluate_javascript(
      main_->view, script.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer self_ptr) {
        auto* self = static_cast<MainWindow*>(self_ptr);
        GError* error = nullptr;
        std::string answer;
        if (JSCValue* value =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error)) {
          char* text = jsc_value_to_string(value);
          answer = text ? text : "";
          g_free(text);
          g_object_unref(value);
        } else {
          answer = std::string("error: ") + (error ? error->message : "no answer");
          if (error) g_error_free(error);
        }
        const std::string part = self->e2e_state_file_ + ".answer.part";
        std::ofstream(part, std::ios::binary | std::ios::trunc) << answer;
        std::rename(part.c_str(), (self->e2e_state_file_ + ".answer").c_str());
      },
      this);
}

}  // namespace sorvel::shell::detail

G_GNUC_END_IGNORE_DEPRECATIONS
