#include "src/shell/keys_before_pointer.hpp"

#include <algorithm>
#include <string>

namespace sorvel::shell::detail {
namespace {

// Each key, press and release the page is given, counted before any of the page's own handlers
// can stop it. A press stays a pointerdown even where the page keeps its mouse events back. Every
// pointer event it handles is counted apart, moves too: a button pressed or let go while another is
// down is only a move to the page (whatever the buttons), so the press count never shows it.
constexpr const char* kCounter =
    "window.__sorvelKeysSeen = 0; window.__sorvelPressesSeen = 0; window.__sorvelPointerSeen = 0;"
    "window.addEventListener('keydown', () => { window.__sorvelKeysSeen++; }, true);"
    "(() => { const seen = (e) => e.isTrusted && e.pointerType !== 'touch';"
    "const press = (e) => { if (seen(e)) { window.__sorvelPressesSeen++; window.__sorvelPointerSeen++; } };"
    "window.addEventListener('pointerdown', press, true); window.addEventListener('pointerup', press, true); "
    "window.addEventListener('pointermove', (e) => { if (seen(e)) window.__sorvelPointerSeen++; }, true); "
    "})();";
// A held event is let go after this many questions (10 ms apart) even when the page never says
// it saw what went before (a key it was not given, a page loading): an event is late, never lost.
constexpr int kMostAsks = 100;
// The page answers a question only after the events WebKit gave it before, and WebKit gives the
// next event of a queue once the page is done with the one before: so many answers in a row in
// which the page handled no key and no pointer event at all mean nothing given to it is still on
// its way (what is left it never had: a release that went to the menu its press opened, a drop),
// and the wait ends. A busy page answers nothing, and a page working through pointer events still
// queued for it (presses inside a chord, which it counts as moves) handles one between answers, so
// this never lets an event go ahead of one still queued; the moves made while an event is held wait
// behind it, so the author's hand does not keep the wait going.
constexpr int kMostQuietAnswers = 8;
// Key events kept for telling a hand-back; WebKit hands them back in their order, so this bounds
// only the keys it took, which it never hands back.
constexpr std::size_t kMostGiven = 256;

// A press or release, which the page sees as a pointerdown or pointerup whatever the button: a thumb
// button's Back or Forward click too (WebKit gives it to the page as the first button, none held).
bool is_button(const GdkEvent* event) {
  return event->type == GDK_BUTTON_PRESS || event->type == GDK_2BUTTON_PRESS ||
         event->type == GDK_3BUTTON_PRESS || event->type == GDK_BUTTON_RELEASE;
}

// A double or triple click comes as a press and then its own event. WebKit drops such a press when
// it sees that event next in the queue; the page sees only the double press.
bool dropped_for(const GdkEvent* event, const GdkEvent* next) {
  return event->type == GDK_BUTTON_PRESS && next &&
         (next->type == GDK_2BUTTON_PRESS || next->type == GDK_3BUTTON_PRESS);
}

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
  if (!self->replaying_ && self->handed_back(event)) return FALSE;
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

void KeysBeforePointer::given_key(const GdkEvent* event) {
  const GdkEventKey& key = event->key;
  if (key.type == GDK_KEY_PRESS) ++sent_.keys;
  given_.push_back({key.type, key.time, key.hardware_keycode, key.keyval, key.state});
  if (given_.size() > kMostGiven) given_.pop_front();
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

// TRUE keeps the event from WebKit for now; it is given again by replay(), which counts it then.
gboolean KeysBeforePointer::take(GdkEvent* event, bool pointer) {
  if (replaying_) return FALSE;
  if (held_.empty()) {
    // A key waits behind presses and releases the page has not yet counted, even with nothing
    // held: WebKit gives a key to a busy page at once, while a click waits in its pointer queue.
    if (!pointer && sent_.presses == 0) {
      given_key(event);
      return FALSE;
    }
    if (pointer && sent_.keys == 0) {
      GdkEvent* next = gdk_event_peek();
      if (!dropped_for(event, next)) ++sent_.presses;
      if (next) gdk_event_free(next);
      return FALSE;
    }
    asks_ = 0;
    quiet_ = 0;
  }
  held_.push_back(gdk_event_copy(event));
  if (!asking_ && !timer_) ask_page();
  return TRUE;
}

void KeysBeforePointer::ask_page() {
  asking_ = true;
  webkit_web_view_evaluate_javascript(
      view_,
      "[window.__sorvelKeysSeen ?? 0, window.__sorvelPressesSeen ?? 0, window.__sorvelPointerSeen ?? 0]", -1,
      nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer self_ptr) {
        auto* self = static_cast<KeysBeforePointer*>(self_ptr);
        Counts seen;
        if (JSCValue* value =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr)) {
          const auto at = [&](guint i) -> std::uint64_t {
            JSCValue* item = jsc_value_object_get_property_at_index(value, i);
            const double n = jsc_value_is_number(item) ? jsc_value_to_double(item) : 0;
            g_object_unref(item);
            return n > 0 ? static_cast<std::uint64_t>(n) : 0;
          };
          if (jsc_value_is_array(value)) seen = {at(0), at(1), at(2)};
          g_object_unref(value);
        }
        self->answered(seen);
      },
      this);
}

void KeysBeforePointer::answered(Counts seen) {
  asking_ = false;
  // A page loaded anew counts from 0: what was sent to the page before it is gone with it.
  const bool new_page =
      seen.keys < seen_.keys || seen.presses < seen_.presses || seen.pointer < seen_.pointer;
  const Counts got =
      new_page ? seen
               : Counts{seen.keys - seen_.keys, seen.presses - seen_.presses, seen.pointer - seen_.pointer};
  seen_ = seen;
  sent_.keys -= std::min(sent_.keys, got.keys);
  sent_.presses -= std::min(sent_.presses, got.presses);
  if (new_page) sent_ = {};
  quiet_ = got.keys || got.pointer || new_page ? 0 : quiet_ + 1;
  if (held_.empty()) return;
  if (++asks_ >= kMostAsks || quiet_ >= kMostQuietAnswers) sent_ = {};
  replay();
}

// The held events given to WebKit in their order. WebKit sends keys and pointer events to the page
// through queues of their own: a press or release waits until the page has seen the keys given
// before it, and a key until it has seen the presses and releases (a key sent with the release
// still queued behind its press would reach the page first).
void KeysBeforePointer::replay() {
  bool moved = false;
  while (!held_.empty()) {
    GdkEvent* event = held_.front();
    const bool key = event->type == GDK_KEY_PRESS || event->type == GDK_KEY_RELEASE;
    if ((is_button(event) && sent_.keys > 0) || (key && sent_.presses > 0)) {
      if (moved) asks_ = quiet_ = 0;
      timer_ = g_timeout_add(
          10,
          [](gpointer self_ptr) {
            auto* self = static_cast<KeysBeforePointer*>(self_ptr);
            self->timer_ = 0;
            self->ask_page();
            return G_SOURCE_REMOVE;
          },
          this);
      return;
    }
    held_.pop_front();
    moved = true;
    // Held here, a double click's press and its own event are apart, so the press goes.
    if (dropped_for(event, held_.empty() ? nullptr : held_.front())) {
      gdk_event_free(event);
      continue;
    }
    if (is_button(event)) ++sent_.presses;
    replaying_ = true;
    gtk_widget_event(GTK_WIDGET(view_), event);
    replaying_ = false;
    if (key) given_key(event);
    gdk_event_free(event);
  }
  asks_ = 0;
}

}  // namespace sorvel::shell::detail
