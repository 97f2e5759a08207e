// Reading back a file the author exported: it must lie inside the project's exports folder
// (canonical paths decide, so links and ".." cannot lead out), be an EPUB and stay under a cap.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "json/result.hpp"
#include "src/app/command_registry.hpp"

namespace sorvel::commands {

// The sentences a caller answers at each refusal, in the order the checks run.
struct ExportedFileTexts {
  const char* no_exports_folder;
  const char* not_found;
  const char* outside_exports;
  const char* not_epub;
  const char* too_large;
  std::uint64_t size_limit;
};

Result<std::string> read_exported_epub(const std::string& project_path, const std::string& file_path,
                                       const ExportedFileTexts& texts);

// A storage job over the exported EPUB the arguments "projectPath" and "filePath" name: the
// project folder's check, held for the whole job, the file read as above, then `use` with the
// project's path and the file's bytes.
using ExportedEpubUse =
    std::function<Result<std::string>(const std::string& project_path, std::string bytes)>;
app::Answer exported_epub_job(app::Call& call, const ExportedFileTexts& texts, ExportedEpubUse use);

}  // namespace sorvel::commands
