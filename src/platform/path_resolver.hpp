// The folders the desktop names for the program, as one value the application handle carries:
// the commands that read the program's own files or keep the user's ask it, and tests hand in
// folders of their own.
#pragma once

#include <filesystem>
#include <functional>

#include "json/result.hpp"

namespace sorvel::platform {

struct PathResolver {
  // The installed resources.
  std::function<Result<std::filesystem::path>()> resource_dir;
  // The per-user data folder, "Could not resolve app data directory" when it cannot be named.
  std::function<Result<std::filesystem::path>()> app_data_dir;
};

// The desktop's own: resources in <prefix>/share/sorvel beside <prefix>/bin/sorvel, data after
// the XDG rules (`app_data_dir` of app_folders.hpp).
PathResolver desktop_path_resolver();

// <prefix>/share/sorvel for the running program; the reason when its own path cannot be read.
Result<std::filesystem::path> installed_resource_dir();

}  // namespace sorvel::platform
