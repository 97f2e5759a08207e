// The book folder command: shows a book's folder in the file manager.
#include "src/commands/projects/book_folder.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <vector>

#include "src/app/arguments.hpp"
#include "src/commands/desktop/path_text.hpp"
#include "src/commands/desktop/shell_commands.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/persistence/files/path_checks.hpp"
#include "src/persistence/projects/project_files.hpp"

extern char** environ;

namespace sorvel::commands {

namespace {

// The folder's own name decides, as given: "Novel.bookproj/" and "Novel.bookproj/." name
// the same folder as "Novel.bookproj".
bool has_bookproj_extension(const std::string& path) {
  const auto name = last_path_component(path, /*backslash_separates=*/false);
  if (!name) return false;
  std::string ext = std::filesystem::path(*name).extension().string();
  if (ext.size() != 9) return false;
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".bookproj";
}

// Runs a program with arguments, no shell; true when it exits with status 0.
bool run_program(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string file_uri(const std::filesystem::path& path) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : path.string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri.push_back(static_cast<char>(c));
    } else {
      uri.push_back('%');
      uri.push_back(hex[c >> 4]);
      uri.push_back(hex[c & 15]);
    }
  }
  return uri;
}

app::Answer reveal_book_folder(app::Call& call) {
  // Taken as the text it is: one holding NUL names no folder.
  auto project_path = call.arg<std::string>("projectPath");
  auto& app = call.app();
  auto revealed = app.runtime().run_blocking<std::string>([&]() -> Result<std::string> {
    auto folder = require_book_folder(project_path);
    if (!folder) return std::move(folder).take_error();
    auto reveal =
        app.reveal_in_file_manager ? app.reveal_in_file_manager(*folder) : reveal_with_file_manager(*folder);
    if (!reveal) return std::move(reveal).take_error();
    return std::string("null");
  });
  return revealed;
}

}  // namespace

Result<std::filesystem::path> require_book_folder(const std::string& path) {
  std::filesystem::path folder(path);
  std::error_code ec;
  // A path holding NUL is no folder: the system call would look at the one before the NUL.
  if (persistence::holds_nul(path) || !folder.is_absolute() || !std::filesystem::is_directory(folder, ec)) {
    return make_error("Project folder not found: " + path);
  }
  if (has_bookproj_extension(path)) return folder;
  // Any other folder must read as a project (its manifest and the files it names).
  auto project = persistence::resolve_project_files_locked(folder);
  if (!project) return make_error(project.error_text());
  return folder;
}

Result<void> reveal_with_file_manager(const std::filesystem::path& path) {
  std::error_code ec;
  auto canonical = std::filesystem::canonical(path, ec);
  if (ec) return make_error(ec.message());
  if (run_program({"gdbus", "call", "--session", "--dest", "org.freedesktop.FileManager1", "--object-path",
                   "/org/freedesktop/FileManager1", "--method", "org.freedesktop.FileManager1.ShowItems",
                   "['" + file_uri(canonical) + "']", ""})) {
    return {};
  }
  if (run_program({"xdg-open", canonical.parent_path().string()})) return {};
  return make_error("The file manager could not show " + canonical.string());
}

void register_book_folder_commands(app::AppContext& app) {
  app::register_command(app, "reveal_book_folder", reveal_book_folder);
}

}  // namespace sorvel::commands
