// The desktop bridge: the open document's title on the main window, the queue of open
// requests, reminders (read, never scheduled), and the native dialogs, which the window
// provides and which are unavailable without one.
#include "src/commands/desktop/native_desktop.hpp"

#include <string>
#include <vector>

#include "src/app/arguments.hpp"
#include "src/app/managed_states.hpp"
#include "src/commands/desktop/desktop_records.hpp"
#include "src/commands/desktop/shell_commands.hpp"

namespace sorvel::commands {

namespace {

app::Answer native_document_state(app::Call& call) {
  // The desktop state's rules refuse a key given twice in the document, unlike other arguments.
  auto document = call.arg_refusing_repeated_keys<DocumentState>("document");
  auto& state = call.state<app::DesktopState>("state");
  return record_document_state(call.app(), state, document.title);
}

app::Answer native_take_open_requests(app::Call& call) {
  auto& state = call.state<app::DesktopState>("state");
  json::Array taken;
  {
    std::lock_guard lock(state.open_requests_mutex);
    for (auto& request : state.open_requests) taken.emplace_back(std::move(request));
    state.open_requests.clear();
  }
  return app::json_answer(json::Value(std::move(taken)));
}

app::Answer native_reminders_replace(app::Call& call) {
  // Every element must read, a key given twice refused. The desktop schedules no native
  // reminders: the list is cleaned as every build does and then kept nowhere.
  (void)sanitize_native_reminders(call.arg_refusing_repeated_keys<std::vector<Reminder>>("reminders"));
  return app::null_answer();
}

app::Answer native_pick_book_project(app::Call& call) {
  auto title = call.arg<std::string>("title");
  if (auto* dialogs = call.app().dialogs) return dialogs->pick_book_project(title);
  return make_error("The package picker is available on macOS only");
}

app::Answer native_open_files(app::Call& call) {
  auto options = call.arg<json::Value>("options");
  if (auto* dialogs = call.app().dialogs) return dialogs->open_files(json::write_compact(options));
  return make_error("The native file panel is available on macOS only");
}

app::Answer native_save_export(app::Call& call) {
  auto options = call.arg<json::Value>("options");
  if (auto* dialogs = call.app().dialogs) return dialogs->save_export(json::write_compact(options));
  return make_error("The native export panel is available on macOS only");
}

app::Answer native_notification_permission(app::Call& call) {
  (void)call.arg<bool>("request");
  return app::string_answer("unavailable");
}

// The first `limit` Unicode scalar values of UTF-8 text.
std::string first_characters(const std::string& text, std::size_t limit) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xc0) != 0x80) {
      if (count == limit) return text.substr(0, i);
      ++count;
    }
  }
  return text;
}

}  // namespace

std::vector<model::Reminder> sanitize_native_reminders(std::vector<model::Reminder> reminders) {
  constexpr std::string_view prefix = "sorvel-reminder-";
  std::vector<model::Reminder> kept;
  for (auto& reminder : reminders) {
    if (kept.size() == 14) break;
    if (reminder.id.rfind(prefix, 0) != 0 || reminder.id.size() > 64 || reminder.fire_at <= 0) continue;
    reminder.title = first_characters(reminder.title, 80);
    reminder.body = first_characters(reminder.body, 400);
    kept.push_back(std::move(reminder));
  }
  return kept;
}

app::Answer record_document_state(app::AppContext& app, app::DesktopState& state, const std::string& title) {
  std::string kept = first_characters(title, 512);
  std::uint64_t generation = state.document_generation.fetch_add(1) + 1;
  app::Shell* shell = app.shell;
  if (shell == nullptr) return app::null_answer();  // no window whose title could follow
  auto queued = shell->run_on_main_thread([shell, &state, kept, generation] {
    // A newer document state was accepted meanwhile: its own task sets the title.
    if (state.document_generation.load() != generation) return;
    shell->set_window_title("main", kept);
  });
  if (!queued) return std::move(queued).take_error();
  return app::null_answer();
}

void register_native_desktop_commands(app::AppContext& app) {
  app::register_command(app, "native_document_state", native_document_state);
  app::register_command(app, "native_take_open_requests", native_take_open_requests);
  app::register_command(app, "native_reminders_replace", native_reminders_replace);
  app::register_command(app, "native_pick_book_project", native_pick_book_project);
  app::register_command(app, "native_open_files", native_open_files);
  app::register_command(app, "native_save_export", native_save_export);
  app::register_command(app, "native_notification_permission", native_notification_permission);
}

}  // namespace sorvel::commands
