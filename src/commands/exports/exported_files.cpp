#include "src/commands/exports/exported_files.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "src/commands/projects/project_support.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"

namespace sorvel::commands {

Result<std::string> read_exported_epub(const std::string& project_path, const std::string& file_path,
                                       const ExportedFileTexts& texts) {
  namespace fs = std::filesystem;
  namespace p = sorvel::persistence;
  std::error_code ec;
  const fs::path exports = fs::canonical(fs::path(project_path) / "exports", ec);
  if (ec) return make_error(texts.no_exports_folder);
  const fs::path file = fs::canonical(file_path, ec);
  if (ec) return make_error(texts.not_found);
  const auto [end, ignored] = std::mismatch(exports.begin(), exports.end(), file.begin(), file.end());
  if (end != exports.end()) return make_error(texts.outside_exports);
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension != ".epub") return make_error(texts.not_epub);
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return make_error("Cannot read file: " + p::os_error_text(errno));
  if (static_cast<std::uint64_t>(info.st_size) > texts.size_limit) return make_error(texts.too_large);
  auto bytes = p::read_file(file, p::FileKind::Asset);
  if (!bytes) return make_error("Cannot read file: " + bytes.error());
  return std::move(*bytes);
}

app::Answer exported_epub_job(app::Call& call, const ExportedFileTexts& texts, ExportedEpubUse use) {
  auto project_path = path_arg(call, "projectPath");
  auto file_path = path_arg(call, "filePath");
  return task_job([project_path, file_path, texts, use = std::move(use)]() -> Result<std::string> {
    auto guard = persistence::check_project_folder_state(project_path);
    if (!guard) return std::move(guard).take_error();
    auto bytes = read_exported_epub(project_path, file_path, texts);
    if (!bytes) return std::move(bytes).take_error();
    return use(project_path, std::move(*bytes));
  });
}

}  // namespace sorvel::commands
