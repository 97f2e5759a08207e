// The tools for an EPUB file already on disk. They run in the command's own task, work outside any
// project and take no lock; the file is replaced only by a whole, smaller archive.
#include "src/commands/exports/epub_file_tools.hpp"

#include <sys/stat.h>

#include <filesystem>

#include "src/commands/projects/project_support.hpp"
#include "src/export/shrink/epub_file_tools.hpp"

namespace sorvel::commands {
namespace {

namespace shrink = exporting::shrink;

bool is_existing_file(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The path's extension, as the file system names it: a hidden file named ".epub" has none.
bool has_epub_extension(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  for (auto& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return extension == ".epub";
}

app::Answer epub_weight_report(app::Call& call) {
  auto path = path_arg(call, "path");
  return task_job([path]() -> Result<std::string> {
    if (!is_existing_file(path)) return make_error("That book file could not be found.");
    auto report = shrink::weigh_epub(path);
    if (!report) return std::move(report).take_error();
    return shrink::write_weight_report(*report);
  });
}

app::Answer shrink_epub_file(app::Call& call) {
  auto path = path_arg(call, "path");
  return task_job([path]() -> Result<std::string> {
    if (!is_existing_file(path)) return make_error("That book file could not be found.");
    if (!has_epub_extension(path)) return make_error("Only an EPUB can be made smaller this way.");
    auto result = shrink::shrink_epub(path);
    if (!result) return std::move(result).take_error();
    return shrink::write_shrink_result(*result);
  });
}

}  // namespace

void register_epub_file_tool_commands(app::AppContext& app) {
  app::register_command(app, "epub_weight_report", epub_weight_report);
  app::register_command(app, "shrink_epub_file", shrink_epub_file);
}

}  // namespace sorvel::commands
