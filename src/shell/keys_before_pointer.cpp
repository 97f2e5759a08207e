#include "src/shell/keys_before_pointer.hpp"

#include <string>

namespace sorvel::shell::detail {
namespace {

// Each key the page is given, counted before any of the page's own handlers can stop it.
constexpr const char* kCounter =
    "window.__sorvelKeysSeen = 0; window.addEventListener('keydown', () => { window.__sorvelKeysSeen++; }, "
    "true);";
// A held event is let go after this many questions (10 ms apart) even when the page never says
// it saw the keys (a key it was not given, a page loading): a click is late, never lost.
constexpr int kMostAsks = 100;
// Key events kept for telling a hand-back; WebKit hands them back in their order, so this bounds
// only the keys it took, which it never hands back.
constexpr std::size_t kMostGiven = 256;

}  // namespace

KeysBeforePointer::KeysBeforePointer(WebKitWebView* view) : view_(WEBKIT_WEB_VIEW(g_object_ref(view))) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  WebKitUserScript* script =
      webkit_user_script_new(kCounter, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  g_signal_connect(view, "key-press-event", G_CALLBACK(on_key), this);
  g_signal_connect(view, "key-release-event", G_CALLBACK(on_key), this);
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button), this);
  g_signal_connect(view, "button-release-event", G_CALLBACK(on_button), this);
  g_signal_connect(view, "motion-notify-event", G_CALLBACK(on_motion), this);
}

KeysBeforePointer::~KeysBeforePointer() {
  g_signal_handlers_disconnect_by_data(view_, this);
  if (timer_) g_source_remove(timer_);
  for (GdkEvent* event : held_) gdk_event_free(event);
  g_object_unref(view_);
}

// A key WebKit hands back (the page did not take it) goes on to the window at once, and is not
// counted again: the page sees it once. Held, it would keep WebKit's mark that the next key is a
// hand-back, and that next key would never reach the page.
gboolean KeysBeforePointer::on_key(GtkWidget*, GdkEvent* event, gpointer self_ptr) {
  auto* self = static_cast<KeysBeforePointer*>(self_ptr);
  if (self->handed_back(event)) return FALSE;
  return self->take(event, false);
}

bool KeysBeforePointer::handed_back(const GdkEvent* event) {
  const GdkEventKey& key = event->key;
  const KeyMark mark{key.type, key.time, key.hardware_keycode, key.keyval, key.state};
  for (auto it = given_.begin(); it != given_.end(); ++it) {
    if (*it != mark) continue;
    given_.erase(given_.begin(), it + 1);
    return true;
  }
  return false;
}

gboolean KeysBeforePointer::on_button(GtkWidget*, GdkEvent* event, gpointer self) {
  return static_cast<KeysBeforePointer*>(self)->take(event, true);
}

// The pointer's moves wait only behind a held press or release, so that a drag keeps its order.
gboolean KeysBeforePointer::on_motion(GtkWidget*, GdkEvent* event, gpointer self_ptr) {
  auto* self = static_cast<KeysBeforePointer*>(self_ptr);
  if (self->replaying_ || self->held_.empty()) return FALSE;
  self->held_.push_back(gdk_event_copy(event));
  return TRUE;
}

// TRUE keeps the event from WebKit for now; it is given again by replay().
gboolean KeysBeforePointer::take(GdkEvent* event, bool pointer) {
  if (replaying_ || held_.empty()) {
    if (!pointer) {
      if (event->type == GDK_KEY_PRESS) ++sent_;
      const GdkEventKey& key = event->key;
      given_.push_back({key.type, key.time, key.hardware_keycode, key.keyval, key.state});
      if (given_.size() > kMostGiven) given_.pop_front();
      return FALSE;
    }
    if (replaying_ || sent_ == 0) return FALSE;
    waiting_for_ = sent_;
    asks_ = 0;
  }
  held_.push_back(gdk_event_copy(event));
  if (!asking_ && !timer_) ask_page();
  return TRUE;
}

void KeysBeforePointer::ask_page() {
  asking_ = true;
  webkit_web_view_evaluate_javascript(
      view_, "window.__sorvelKeysSeen ?? 0", -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer self_ptr) {
        auto* self = static_cast<KeysBeforePointer*>(self_ptr);
        std::uint64_t seen = 0;
        if (JSCValue* value =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr)) {
          if (jsc_value_is_number(value)) seen = static_cast<std::uint64_t>(jsc_value_to_double(value));
          g_object_unref(value);
        }
        self->answered(seen);
      },
      this);
}

void KeysBeforePointer::answered(std::uint64_t seen) {
  asking_ = false;
  if (held_.empty()) return;
  // A page loaded anew counts from 0: the keys sent to the page before it are gone with it.
  const bool new_page = seen < seen_;
  const std::uint64_t got = new_page ? seen : seen - seen_;
  if (new_page || got >= waiting_for_ || ++asks_ >= kMostAsks) {
    seen_ = seen;
    sent_ = 0;
    replay();
    return;
  }
  timer_ = g_timeout_add(
      10,
      [](gpointer self_ptr) {
        auto* self = static_cast<KeysBeforePointer*>(self_ptr);
        self->timer_ = 0;
        self->ask_page();
        return G_SOURCE_REMOVE;
      },
      this);
}

// The held events given to WebKit in their order; the keys among them count again as they go,
// and a press or release after such keys waits for the page again.
void KeysBeforePointer::replay() {
  while (!held_.empty()) {
    GdkEvent* event = held_.front();
    const bool waits = event->type == GDK_BUTTON_PRESS || event->type == GDK_2BUTTON_PRESS ||
                       event->type == GDK_3BUTTON_PRESS || event->type == GDK_BUTTON_RELEASE;
    if (waits && sent_ > 0) {
      waiting_for_ = sent_;
      asks_ = 0;
      ask_page();
      return;
    }
    held_.pop_front();
    // A double or triple click comes as a press and then its own event. WebKit drops such a press
    // when it sees that event next in the queue; held here the two are apart, so the press goes.
    if (event->type == GDK_BUTTON_PRESS && !held_.empty() &&
        (held_.front()->type == GDK_2BUTTON_PRESS || held_.front()->type == GDK_3BUTTON_PRESS)) {
      gdk_event_free(event);
      continue;
    }
    replaying_ = true;
    gtk_widget_event(GTK_WIDGET(view_), event);
    replaying_ = false;
    gdk_event_free(event);
  }
}

}  // namespace sorvel::shell::detail
