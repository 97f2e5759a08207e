// The synchronous commands the shell answers itself: fixed answers, the Documents
// folder, interface zoom, and the spelling action the desktop leaves to the system.
// The arms whose work belongs to a feature not built yet stay unregistered and answer
// the not-available text.
#include "src/commands/desktop/sync_arms.hpp"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "model/feature/exchange.hpp"
#include "src/app/arguments.hpp"
#include "src/commands/desktop/path_text.hpp"
#include "src/commands/desktop/shell_commands.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/platform/app_folders.hpp"
#include "src/spelling/live_spelling.hpp"

namespace sorvel::commands {

namespace {

// XDG_DOCUMENTS_DIR from user-dirs.dirs: "$HOME/Documents" or an absolute path. Without a home
// folder only an absolute one counts, and only where XDG_CONFIG_HOME names the file's folder.
std::optional<std::filesystem::path> xdg_documents_dir(const std::optional<std::filesystem::path>& home) {
  std::filesystem::path config;
  const char* xdg_config = std::getenv("XDG_CONFIG_HOME");
  if (xdg_config && xdg_config[0] == '/') {
    config = xdg_config;
  } else if (home) {
    config = *home / ".config";
  } else {
    return std::nullopt;
  }
  auto read = persistence::read_file(config / "user-dirs.dirs", persistence::FileKind::Settings,
                                     persistence::Links::Follow);
  std::istringstream in(read ? *read : std::string());
  std::string line;
  while (std::getline(in, line)) {
    static const std::string key = "XDG_DOCUMENTS_DIR=\"";
    if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value.rfind("$HOME", 0) == 0) {
      if (home) return *home / std::filesystem::path(value.substr(5)).relative_path();
      continue;
    }
    if (!value.empty() && value[0] == '/') return std::filesystem::path(value);
  }
  return std::nullopt;
}

app::Answer book_folder_on_chromeos(app::Call&) { return app::bool_answer(false); }

app::Answer project_delete_mode(app::Call&) { return json::write_compact(model::ProjectDeleteMode::trash); }

app::Answer snapshot_policy(app::Call&) { return json::write_compact(model::SnapshotPolicy{}); }

app::Answer get_documents_dir(app::Call&) {
  auto folder = documents_folder();
  if (!folder) return std::move(folder).take_error();
  return app::string_answer(lossy_utf8(folder->string()));
}

app::Answer set_interface_zoom(app::Call& call) {
  auto& window = call.window();
  if (auto zoomed = apply_interface_zoom(window, call.arg<double>("scale")); !zoomed)
    return std::move(zoomed).take_error();
  return app::null_answer();
}

app::Answer native_spelling_action(app::Call& call) {
  auto label = call.window().label();
  auto action = call.arg<std::string>("action");
  auto applied = spelling::apply_native_spelling_action(label, action);
  if (!applied) return std::move(applied).take_error();
  return app::null_answer();
}

}  // namespace

Result<void> apply_interface_zoom(app::CallingWindow& window, double scale) {
  if (window.label() != "main") return make_error("INTERFACE_ZOOM_WINDOW");
  // Exact factors only: NaN and anything between the steps are refused.
  if (scale != 2 && scale != 1.75 && scale != 1.5 && scale != 1 && scale != 1.25)
    return make_error("INTERFACE_ZOOM_INVALID");
  if (!window.set_zoom(scale)) return make_error("INTERFACE_ZOOM_FAILED");
  return {};
}

Result<std::filesystem::path> documents_folder() {
  std::optional<std::filesystem::path> home;
  if (auto found = platform::home_folder()) home = *found;
  if (auto documents = xdg_documents_dir(home)) return *documents;
  if (home) return *home;
  return make_error("Could not determine documents directory");
}

void register_synchronous_arms(app::AppContext& app) {
  app::register_command(app, "book_folder_on_chromeos", book_folder_on_chromeos);
  app::register_command(app, "project_delete_mode", project_delete_mode);
  app::register_command(app, "snapshot_policy", snapshot_policy);
  app::register_command(app, "get_documents_dir", get_documents_dir);
  app::register_command(app, "set_interface_zoom", set_interface_zoom);
  app::register_command(app, "native_spelling_action", native_spelling_action);
}

}  // namespace sorvel::commands
