// The dialog plug-in's commands: native open, save and message dialogs. Each shows its
// dialog without blocking the event loop and answers once the author has chosen. Files and
// folders picked in an open or save dialog enter the asset scope.
#pragma once

#include <gtk/gtk.h>
#include <jsc/jsc.h>

#include <functional>

#include "src/app/app_context.hpp"

namespace sorvel::shell {

using DialogDone = std::function<void(app::Answer)>;

// `args` is the call's arguments object: {options: {title, multiple, directory,
// defaultPath, filters: [{name, extensions}]}} for open and save; {message, title, kind,
// okLabel, cancelLabel} for a message. Open answers null, a path, or a list of paths
// (multiple); save answers null or a path; message answers true for OK, false otherwise.
void show_open_dialog(GtkWindow* parent, JSCValue* args, DialogDone done);
void show_save_dialog(GtkWindow* parent, JSCValue* args, DialogDone done);
void show_message_dialog(GtkWindow* parent, JSCValue* args, DialogDone done);

// JSON text of a string, safe to place in a script.
std::string json_string(std::string_view text);

}  // namespace sorvel::shell
