/*
 * Turns a script call's argument object into a modal GTK dialog and its outcome into JSON text.
 * Both file commands share one builder, which reads the options, sets up the chooser and leaves a
 * heap record with its response signal; the message command leaves just the callback there.
 * Showing a dialog returns at once, so script values are read and released before that, and what
 * the response needs lives in that record. The response handler calls the callback, frees the
 * record and destroys the dialog, in that order.
 */
#include "src/shell/dialogs.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "src/appconfig/asset_scope.hpp"

namespace sorvel::shell {
namespace {

// Answers a new reference that the caller must release, or nullptr. A property set to undefined or
// null counts as absent, so a call passing {title: null} gets the default title.
JSCValue* property(JSCValue* object, const char* name) {
  if (!object || !jsc_value_is_object(object) || !jsc_value_object_has_property(object, name)) return nullptr;
  JSCValue* v = jsc_value_object_get_property(object, name);
  if (jsc_value_is_undefined(v) || jsc_value_is_null(v)) {
    g_object_unref(v);
    return nullptr;
  }
  return v;
}

// The fallback covers an absent property and one that is not a string: a title of 5 gives the
// default, not "5". A string that is present but empty is kept as it is.
std::string text_of(JSCValue* object, const char* name, std::string fallback = {}) {
  JSCValue* v = property(object, name);
  if (!v) return fallback;
  if (jsc_value_is_string(v)) {
    char* s = jsc_value_to_string(v);
    fallback = s;
    g_free(s);
  }
  g_object_unref(v);
  return fallback;
}

// Follows JavaScript truthiness, not strict booleans: 1 and even the text "false" count as true,
// while an absent property, 0 and "" are false.
bool flag_of(JSCValue* object, const char* name) {
  JSCValue* v = property(object, name);
  if (!v) return false;
  const bool on = jsc_value_to_boolean(v);
  g_object_unref(v);
  return on;
}

// The options object, or the arguments themselves when the call passed them flat.
JSCValue* options_of(JSCValue* args) {
  // Either way the result carries a reference of its own, here from property and below from
  // g_object_ref, so callers release it without knowing which form the call took.
  if (JSCValue* o = property(args, "options")) return o;
  return args ? JSC_VALUE(g_object_ref(args)) : nullptr;
}

// Each element comes with a reference the caller must release. Null or a value that is not an
// array gives an empty list, so callers can pass the result of property unchecked.
std::vector<JSCValue*> elements(JSCValue* array) {
  std::vector<JSCValue*> out;
  if (!array || !jsc_value_is_array(array)) return out;
  JSCValue* length = jsc_value_object_get_property(array, "length");
  const int n = jsc_value_to_int32(length);
  g_object_unref(length);
  for (int i = 0; i < n; ++i)
    out.push_back(jsc_value_object_get_property_at_index(array, static_cast<guint>(i)));
  return out;
}

// Adds the filters of the options and answers every extension they name.
std::vector<std::string> add_filters(GtkFileChooser* chooser, JSCValue* options) {
  std::vector<std::string> named;
  JSCValue* filters = property(options, "filters");
  for (JSCValue* f : elements(filters)) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, text_of(f, "name", "Files").c_str());
    JSCValue* extensions = property(f, "extensions");
    for (JSCValue* e : elements(extensions)) {
      if (jsc_value_is_string(e)) {
        char* ext = jsc_value_to_string(e);
        // GTK matches whole file names against glob patterns, so "html" becomes "*.html", while a
        // lone "*" stays as it is and matches everything.
        const std::string pattern = std::string(ext) == "*" ? "*" : std::string("*.") + ext;
        gtk_file_filter_add_pattern(filter, pattern.c_str());
        // The wildcard is left out of the answer because the list is later used to find a doubled
        // extension, and "*" is not one.
        if (pattern != "*") named.emplace_back(ext);
        g_free(ext);
      }
      g_object_unref(e);
    }
    if (extensions) g_object_unref(extensions);
    // The chooser takes over the new filter's floating reference, so it is not released here.
    gtk_file_chooser_add_filter(chooser, filter);
    g_object_unref(f);
  }
  if (filters) g_object_unref(filters);
  return named;
}

// What a file dialog must remember until its response: allocated in show_file_dialog, handed to
// the signal as its data and deleted in on_file_response.
struct Pending {
  DialogDone done;
  bool multiple = false;
  bool directory = false;
  bool save = false;
  std::vector<std::string> extensions;
};

bool same_ascii_letters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return g_ascii_tolower(x) == g_ascii_tolower(y);
         });
}

// The save chooser selects the suggested name without its extension, so an author who types
// the whole name ("Lamp reader.html") gets the extension twice. The name is given back with it
// once, unless a file of that name exists: the chooser asked about replacing the doubled name
// only, so that one stays rather than replace a file unasked.
std::string without_doubled_extension(const std::string& path, const std::vector<std::string>& extensions) {
  const std::size_t slash = path.rfind('/');
  // Just the part after the last slash is compared, so a folder's name can never supply the
  // extension. The view points into path, which must outlive it.
  const std::string_view name = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
  for (const auto& extension : extensions) {
    const std::string once = "." + extension;
    // Something must remain in front of both extensions. With "html", once has 5 characters: "Lamp
    // reader.html.html" has 21 and goes on to give "Lamp reader.html", while ".html.html" has
    // exactly 10 and is skipped.
    if (name.size() <= 2 * once.size()) continue;
    const std::string_view last = name.substr(name.size() - once.size());
    const std::string_view before = name.substr(name.size() - 2 * once.size(), once.size());
    // Letter case is ignored and the first of the two is the one kept: "Lamp.HTML.html" becomes
    // "Lamp.HTML".
    if (!same_ascii_letters(last, once) || !same_ascii_letters(before, once)) continue;
    const std::string single = path.substr(0, path.size() - once.size());
    return g_file_test(single.c_str(), G_FILE_TEST_EXISTS) ? path : single;
  }
  return path;
}

void on_file_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  // Cancelling and closing the dialog both leave this JSON null, even when multiple was asked for,
  // so a caller can tell them from a list.
  std::string answer = "null";
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    std::vector<std::string> paths;
    for (GSList* f = files; f; f = f->next) {
      paths.emplace_back(static_cast<char*>(f->data));
      g_free(f->data);
    }
    g_slist_free(files);
    // The names are settled before the scope is told, so the path allowed is the very one
    // answered.
    if (pending->save)
      for (auto& p : paths) p = without_doubled_extension(p, pending->extensions);
    auto& scope = appconfig::AssetScope::process();
    // Must come before the callback runs: the script may use the path as soon as it has the
    // answer.
    for (const auto& p : paths) (void)(pending->directory ? scope.allow_directory(p) : scope.allow_file(p));
    if (pending->multiple) {
      // A multiple choice is answered as a list even when one file was picked.
      answer = "[";
      for (const auto& p : paths) answer += (answer.size() > 1 ? "," : "") + json_string(p);
      answer += "]";
    } else if (!paths.empty()) {
      answer = json_string(paths.front());
    }
  }
  pending->done(app::Answer(std::move(answer)));
  delete pending;
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Once mapped (when the chooser has taken the size it remembers), the dialog is made to fit the
// work area of its screen, with a margin, and centred on it.
void fit_on_screen(GtkWidget* widget, gpointer) {
  GtkWindow* window = GTK_WINDOW(widget);
  GdkWindow* shown = gtk_widget_get_window(widget);
  // The monitor is looked up from the GDK window, which exists once the widget is realized; this
  // is why the handler is tied to mapping.
  if (!shown) return;
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(shown), shown);
  if (!monitor) return;
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  constexpr int kMargin = 40;
  int width = 0, height = 0;
  gtk_window_get_size(window, &width, &height);
  // On a work area of 1280 by 800, a chooser of 900 by 760 keeps its width and is cut to 800 - 80
  // = 720 high, then placed 190 from the left and 40 from the top. One that already fits is
  // neither resized nor moved.
  const int fit_width = std::min(width, area.width - 2 * kMargin);
  const int fit_height = std::min(height, area.height - 2 * kMargin);
  if (fit_width == width && fit_height == height) return;
  gtk_window_resize(window, fit_width, fit_height);
  gtk_window_move(window, area.x + (area.width - fit_width) / 2, area.y + (area.height - fit_height) / 2);
}

void show_file_dialog(GtkWindow* parent, JSCValue* args, DialogDone done, bool save) {
  JSCValue* options = options_of(args);
  // Saving forces multiple and directory off whatever the options say, so its answer is a single
  // path or null and is allowed as a file.
  auto* pending = new Pending{std::move(done),
                              !save && flag_of(options, "multiple"),
                              !save && flag_of(options, "directory"),
                              save,
                              {}};
  const GtkFileChooserAction action = save                 ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : pending->directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                           : GTK_FILE_CHOOSER_ACTION_OPEN;
  const std::string title = text_of(options, "title", save ? "Save" : "Open");
  // The chooser itself rather than a native one, whose size cannot be set: left to itself it
  // opens taller than a screen of 800 pixels.
  GtkWidget* dialog =
      gtk_file_chooser_dialog_new(title.c_str(), parent, action, "_Cancel", GTK_RESPONSE_CANCEL,
                                  save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, pending->multiple);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  const std::string default_path = text_of(options, "defaultPath");
  if (!default_path.empty()) {
    // An existing folder just sets where the chooser opens, without suggesting a name, for saving
    // too.
    if (g_file_test(default_path.c_str(), G_FILE_TEST_IS_DIR)) {
      gtk_file_chooser_set_current_folder(chooser, default_path.c_str());
    } else if (save) {
      char* dir = g_path_get_dirname(default_path.c_str());
      char* base = g_path_get_basename(default_path.c_str());
      if (g_file_test(dir, G_FILE_TEST_IS_DIR)) gtk_file_chooser_set_current_folder(chooser, dir);
      // The name is suggested even if its folder does not exist; the chooser then starts in a
      // folder of its own choice.
      gtk_file_chooser_set_current_name(chooser, base);
      g_free(dir);
      g_free(base);
    } else {
      gtk_file_chooser_set_filename(chooser, default_path.c_str());
    }
  }
  // Kept for the response, which may have to strip a doubled extension long after the options are
  // released.
  pending->extensions = add_filters(chooser, options);
  if (options) g_object_unref(options);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  g_signal_connect(dialog, "response", G_CALLBACK(on_file_response), pending);
  g_signal_connect_after(dialog, "map", G_CALLBACK(fit_on_screen), nullptr);
  gtk_widget_show(dialog);
}

}  // namespace

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, so that the bytes of UTF-8 text, 0x80 and up, do not compare as below 0x20 and get
    // escaped; they pass through unchanged.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"')
      out += "\\\"";
    else if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xA8) {
      // U+2028 and U+2029 end lines in older script parsers.
      out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      // Both characters take three bytes, E2 80 A8 or A9. This skips two and the loop's own step
      // the third.
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

void show_open_dialog(GtkWindow* parent, JSCValue* args, DialogDone done) {
  show_file_dialog(parent, args, std::move(done), false);
}

void show_save_dialog(GtkWindow* parent, JSCValue* args, DialogDone done) {
  show_file_dialog(parent, args, std::move(done), true);
}

void show_message_dialog(GtkWindow* parent, JSCValue* args, DialogDone done) {
  JSCValue* options = options_of(args);
  const std::string kind = text_of(options, "kind", "info");
  // A message beside the options wins over one inside them; when the arguments are flat, both
  // lookups read the same object.
  const std::string message = text_of(args, "message", text_of(options, "message"));
  const std::string cancel = text_of(options, "cancelLabel");
  const GtkMessageType type = kind == "error"     ? GTK_MESSAGE_ERROR
                              : kind == "warning" ? GTK_MESSAGE_WARNING
                                                  : GTK_MESSAGE_INFO;
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
      GTK_BUTTONS_NONE, "%s", message.c_str());
  const std::string title = text_of(options, "title");
  if (!title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  // Without a cancel label the dialog has its OK button alone. Any response but OK, closing
  // included, answers false.
  if (!cancel.empty()) gtk_dialog_add_button(GTK_DIALOG(dialog), cancel.c_str(), GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), text_of(options, "okLabel", "OK").c_str(), GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  if (options) g_object_unref(options);
  // The callback moves to the heap because this function returns while the dialog is still open;
  // the response handler deletes it.
  auto* pending = new DialogDone(std::move(done));
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
                     auto* finish = static_cast<DialogDone*>(data);
                     (*finish)(app::Answer(std::string(response == GTK_RESPONSE_OK ? "true" : "false")));
                     delete finish;
                     gtk_widget_destroy(GTK_WIDGET(d));
                   }),
                   pending);
  gtk_widget_show(dialog);
}

}  // namespace sorvel::shell
