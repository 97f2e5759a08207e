// Reading back a file the author exported: it must lie inside the project's exports folder
// (canonical paths decide, so links and ".." cannot lead out), be an EPUB and stay under a cap.
#pragma once

#include <cstdint>
#include <string>

#include "json/result.hpp"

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

}  // namespace sorvel::commands
