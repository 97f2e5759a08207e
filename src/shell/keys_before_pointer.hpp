// The order of keys and clicks in the main window. WebKit hands key and pointer events to the
// page through separate queues, and a key waits until the page has handled the one before it:
// while the page is busy with keys typed fast, a click made after them reaches the page first,
// and the keys still on their way land where the click moved the focus (a title's last letters
// in the chapter's text, a form sent without them). Here a pointer press or release that follows
// keys waits until the page has seen those keys, and a key that follows presses or releases the
// page has not yet seen waits until it has, with every event behind a held one waiting in turn.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <deque>

namespace sorvel::shell::detail {

class KeysBeforePointer {
 public:
  // Counts the keys and the presses and releases the page sees (a script of its own in every page
  // of `view`) and connects to the view's key and button events, ahead of WebKit's own handlers.
  explicit KeysBeforePointer(WebKitWebView* view);
  ~KeysBeforePointer();
  KeysBeforePointer(const KeysBeforePointer&) = delete;
  KeysBeforePointer& operator=(const KeysBeforePointer&) = delete;

 private:
  // What tells one key event from another: WebKit hands back a key the page did not take as a
  // copy of the event, and it comes through the view's handlers again.
  struct KeyMark {
    GdkEventType type;
    guint32 time;
    guint16 code;
    guint keyval;
    guint state;
    bool operator==(const KeyMark&) const = default;
  };
  // Keys, and pointer presses and releases: seen by the page, or given to it and not yet seen; and
  // every pointer event the page handled, moves too (only ever seen: what shows it is still busy).
  struct Counts {
    std::uint64_t keys = 0;
    std::uint64_t presses = 0;
    std::uint64_t pointer = 0;
  };

  static gboolean on_key(GtkWidget*, GdkEvent* event, gpointer self);
  static gboolean on_button(GtkWidget*, GdkEvent* event, gpointer self);
  static gboolean on_motion(GtkWidget*, GdkEvent* event, gpointer self);
  gboolean take(GdkEvent* event, bool pointer);
  bool handed_back(const GdkEvent* event);
  void ask_page();
  void given_key(const GdkEvent* event);
  void answered(Counts seen);
  void replay();

  WebKitWebView* view_;
  std::deque<GdkEvent*> held_;  // events waiting, in the order they came
  std::deque<KeyMark> given_;   // key events given to WebKit that it may still hand back
  Counts sent_;                 // given to the page and not seen by it when it last answered
  Counts seen_;                 // the page's counts when it last answered
  int asks_ = 0;                // questions to the page since the first event was held
  int quiet_ = 0;               // answers in a row in which the page handled nothing new
  bool asking_ = false;
  bool replaying_ = false;
  guint timer_ = 0;
};

}  // namespace sorvel::shell::detail
