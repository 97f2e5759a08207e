// World reference windows: the main page's requests for a new window on "about:blank".
#include "src/shell/window.hpp"

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace sorvel::shell::detail {
namespace {

#ifdef SORVEL_REFERENCE_RULES
// A reference window as the World reference rules see it, in physical pixels.
class GtkReferenceWindow final : public commands::ReferenceWindow {
 public:
  // Holds a reference, not a copy. The View itself owns this object through `reference`, so the
  // two go together.
  explicit GtkReferenceWindow(View& view) : view_(view) {}
  std::string label() const override { return view_.label; }
  // Once the "destroy" handler has cleared `window` there is no position to report, hence nullopt.
  // GTK answers in logical pixels: x = 100 at scale 2 is returned as 200.
  std::optional<std::pair<std::int32_t, std::int32_t>> outer_position() const override {
    if (!view_.window) return std::nullopt;
    int x = 0, y = 0;
    gtk_window_get_position(GTK_WINDOW(view_.window), &x, &y);
    return std::make_pair(x * scale(), y * scale());
  }
  std::optional<std::pair<std::uint32_t, std::uint32_t>> inner_size() const override {
    if (!view_.window) return std::nullopt;
    int w = 0, h = 0;
    gtk_window_get_size(GTK_WINDOW(view_.window), &w, &h);
    return std::make_pair(static_cast<std::uint32_t>(w * scale()), static_cast<std::uint32_t>(h * scale()));
  }
  // The inverse of inner_size, in whole numbers: a width of 801 at scale 2 asks GTK for 400, which
  // reads back as 800. Does nothing once the window is gone.
  void set_inner_size(std::uint32_t width, std::uint32_t height) override {
    if (view_.window)
      gtk_window_resize(GTK_WINDOW(view_.window), static_cast<int>(width) / scale(),
                        static_cast<int>(height) / scale());
  }
  void set_outer_position(std::int32_t x, std::int32_t y) override {
    if (view_.window) gtk_window_move(GTK_WINDOW(view_.window), x / scale(), y / scale());
  }
  std::vector<commands::WorkArea> monitor_work_areas() const override {
    std::vector<commands::WorkArea> out;
    GdkDisplay* display = gdk_display_get_default();
    // Without a display the list stays empty.
    for (int i = 0; display && i < gdk_display_get_n_monitors(display); ++i) {
      GdkMonitor* monitor = gdk_display_get_monitor(display, i);
      GdkRectangle area{};
      gdk_monitor_get_workarea(monitor, &area);
      // Each area is multiplied by its own monitor's factor: a 1920 wide area at scale 2 is
      // reported as 3840.
      const int s = gdk_monitor_get_scale_factor(monitor);
      out.push_back({area.x * s, area.y * s, static_cast<std::uint32_t>(area.width * s),
                     static_cast<std::uint32_t>(area.height * s)});
    }
    return out;
  }

 private:
  // Never below 1, because the setters divide by it.
  int scale() const { return view_.window ? std::max(1, gtk_widget_get_scale_factor(view_.window)) : 1; }
  View& view_;
};
#endif

}  // namespace

// Open reference windows go by requests posted to the main loop, after the running handler
// has returned; a view created but not yet shown is marked so that it never is.
void MainWindow::destroy_reference_windows() {
#ifdef SORVEL_REFERENCE_RULES
  commands::destroy_reference_windows(*this);
#endif
  // A view without a window has nothing to close yet, so on_reference_ready reads the mark and
  // drops the view. For a view whose window has already been destroyed the mark changes nothing.
  for (const auto& v : views_) {
    if (v.get() == main_ || v->window) continue;
    v->doomed = true;
  }
}

// Rebuilds the whole list from `views_`, so it must run after each change of a view's `window`.
// The list is built before the lock is taken; the mutex covers only the replacement of
// `open_labels_`.
void MainWindow::set_open_labels() {
  std::vector<std::string> labels;
  for (const auto& v : views_)
    if (v->window) labels.push_back(v->label);
  std::lock_guard lock(labels_mutex_);
  open_labels_ = std::move(labels);
}

// A request of the main page for a new window: "about:blank" opens a World reference
// window (replacing the one open), anything else is refused. Reference windows open nothing.
GtkWidget* MainWindow::handle_main_window_new_window(WebKitWebView* web_view, WebKitNavigationAction* action,
                                                     gpointer view_ptr) {
  View& from = *static_cast<View*>(view_ptr);
  MainWindow* self = from.owner;
  // Returning null from "create" refuses the request; no view is made.
  if (&from != self->main_) return nullptr;
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!uri || std::string_view(uri) != commands::kReferenceWindowUrl) return nullptr;
  // Must come before make_view: the new view has no window yet, so the marking loop would doom it
  // too.
  self->destroy_reference_windows();
  // WebKit requires the view returned from "create" to be related to the one that asked, so the
  // opener is passed along.
  View* reference = self->make_view(commands::next_reference_window_label(), web_view);
  // Only the view exists at this point. Its window is built in on_reference_ready, when WebKit
  // knows the size and position the page asked for.
  g_signal_connect(reference->view, "ready-to-show", G_CALLBACK(on_reference_ready), reference);
  g_signal_connect(reference->view, "decide-policy", G_CALLBACK(on_reference_policy), nullptr);
  return GTK_WIDGET(reference->view);
}

// FALSE leaves the decision to WebKit's default handling; TRUE says it has been settled here.
// Responses take the default, since only navigations are judged.
gboolean MainWindow::on_reference_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                         WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // The address is tested for null before the rule sees it. A new-window action fails the first
  // test, so it is refused whatever its address.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri &&
      commands::allow_reference_navigation(uri))
    return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void MainWindow::on_reference_ready(WebKitWebView* web_view, gpointer view_ptr) {
  View& v = *static_cast<View*>(view_ptr);
  MainWindow* self = v.owner;
  // Replaced before it was ever shown: no window is made, so its label never enters the open list.
  // The pointer is cleared first so that the View does not keep a destroyed widget.
  if (v.doomed) {
    v.view = nullptr;
    gtk_widget_destroy(GTK_WIDGET(web_view));
    return;
  }
  v.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(v.window), std::string(commands::kReferenceWindowTitle).c_str());
  // The minimum is set on the child: a GTK window cannot be made smaller than its content
  // requests.
  gtk_widget_set_size_request(GTK_WIDGET(web_view), static_cast<int>(commands::kReferenceMinWidth),
                              static_cast<int>(commands::kReferenceMinHeight));
  GdkRectangle geometry{};
  webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(web_view), &geometry);
  // Both sides are needed: a request of 0 by 300 sets no default size at all.
  if (geometry.width > 0 && geometry.height > 0)
    gtk_window_set_default_size(GTK_WINDOW(v.window), geometry.width, geometry.height);
  // (0, 0) counts as no position given and leaves the placement to the window manager, while (0,
  // 40) moves the window.
  if (geometry.x != 0 || geometry.y != 0) gtk_window_move(GTK_WINDOW(v.window), geometry.x, geometry.y);
  gtk_container_add(GTK_CONTAINER(v.window), GTK_WIDGET(web_view));
  g_signal_connect(web_view, "notify::title", G_CALLBACK(+[](WebKitWebView* w, GParamSpec*, gpointer data) {
                     const char* title = webkit_web_view_get_title(w);
                     auto* window = static_cast<View*>(data)->window;
                     // An empty title keeps the one already shown, at first the fixed title set
                     // above.
                     if (window && title && *title) gtk_window_set_title(GTK_WINDOW(window), title);
                   }),
                   &v);
  // The order matters: the event goes out while `window` and `view` are still set, then both are
  // cleared, and only then are the labels rebuilt. Rebuilding earlier would still list the closed
  // window.
  g_signal_connect(v.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     View& gone = *static_cast<View*>(data);
#ifdef SORVEL_REFERENCE_RULES
                     if (gone.events)
                       gone.events->handle_reference_window_event(commands::ReferenceWindowEvent::Destroyed);
#endif
                     gone.window = nullptr;
                     gone.view = nullptr;
                     gone.owner->set_open_labels();
                   }),
                   &v);
#ifdef SORVEL_REFERENCE_RULES
  // Needs `v.window` for its sizes and positions, and must exist before prepare_reference_window,
  // which takes it by reference. Both run before the window is shown.
  v.reference = std::make_unique<GtkReferenceWindow>(v);
  v.events = commands::prepare_reference_window(
      *v.reference, platform::application_local_data_folder(),
      [self](std::string_view name, std::string_view payload) { (void)self->emit(name, payload); });
  // FALSE lets GTK go on to destroy the window, so CloseRequested is followed by Destroyed from
  // the handler above.
  g_signal_connect(v.window, "delete-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     auto& r = *static_cast<View*>(data);
                     if (r.events)
                       r.events->handle_reference_window_event(
                           commands::ReferenceWindowEvent::CloseRequested);
                     return FALSE;
                   }),
                   &v);
  g_signal_connect(v.window, "focus-out-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     auto& r = *static_cast<View*>(data);
                     if (r.events)
                       r.events->handle_reference_window_event(commands::ReferenceWindowEvent::FocusLost);
                     // The event is only observed; GTK's own focus handling must still run.
                     return FALSE;
                   }),
                   &v);
#endif
  gtk_widget_show_all(v.window);
  self->set_open_labels();
}

}  // namespace sorvel::shell::detail

G_GNUC_END_IGNORE_DEPRECATIONS
