// The desktop bridge: the open document's title on the main window, the queue of open
// requests and reminders (read, never scheduled). The native dialogs and notification
// permission are answered, never shown: on this desktop they are unavailable.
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
  return take_open_requests(call.state<app::DesktopState>("state"));
}

app::Answer native_reminders_replace(app::Call& call) {
  // Every element must read, a key given twice refused.
  return replace_native_reminders(call.app(),
                                  call.arg_refusing_repeated_keys<std::vector<Reminder>>("reminders"));
}

// The four dialog and notification handlers read their arguments and use none of them.
app::Answer pick_book_project_unavailable(app::AppContext&, const std::string&) {
  return make_error("The package picker is available on macOS only");
}

app::Answer open_files_unavailable(app::AppContext&, const json::Value&) {
  return make_error("The native file panel is available on macOS only");
}

app::Answer save_export_unavailable(app::AppContext&, const json::Value&) {
  return make_error("The native export panel is available on macOS only");
}

app::Answer notification_permission_unavailable(app::AppContext&, bool) {
  return app::string_answer("unavailable");
}

app::Answer native_pick_book_project(app::Call& call) {
  return pick_book_project_unavailable(call.app(), call.arg<std::string>("title"));
}

app::Answer native_open_files(app::Call& call) {
  return open_files_unavailable(call.app(), call.arg<json::Value>("options"));
}

app::Answer native_save_export(app::Call& call) {
  return save_export_unavailable(call.app(), call.arg<json::Value>("options"));
}

app::Answer native_notification_permission(app::Call& call) {
  return notification_permission_unavailable(call.app(), call.arg<bool>("request"));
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

void apply_document_title(app::AppContext& app, app::DesktopState& state, const std::string& title,
                          std::uint64_t generation) {
  // A newer document state was accepted meanwhile: its own task sets the title.
  if (state.document_generation.load() != generation) return;
  if (app.shell != nullptr) app.shell->set_window_title("main", title);
}

app::Answer record_document_state(app::AppContext& app, app::DesktopState& state, const std::string& title) {
  std::string kept = first_characters(title, 512);
  std::uint64_t generation = state.document_generation.fetch_add(1) + 1;
  app::Shell* shell = app.shell;
  if (shell == nullptr) return app::null_answer();  // no window whose title could follow
  auto queued = shell->run_on_main_thread(
      [&app, &state, kept, generation] { apply_document_title(app, state, kept, generation); });
  if (!queued) return std::move(queued).take_error();
  return app::null_answer();
}

app::Answer take_open_requests(app::DesktopState& state) {
  json::Array taken;
  {
    std::lock_guard lock(state.open_requests_mutex);
    for (auto& request : state.open_requests) taken.emplace_back(std::move(request));
    state.open_requests.clear();
  }
  return app::json_answer(json::Value(std::move(taken)));
}

app::Answer replace_native_reminders(app::AppContext&, std::vector<model::Reminder> reminders) {
  // The desktop schedules no native reminders: the list is cleaned as every build does and
  // then kept nowhere.
  (void)sanitize_native_reminders(std::move(reminders));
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
