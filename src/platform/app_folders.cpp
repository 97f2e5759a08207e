/*
 * Works out the per-user folders from environment variables, with the password database as a last
 * resort for the home folder. The folder functions share one helper, which turns to the home
 * lookup only when its XDG variable gives no absolute path. Paths are only put together here; no
 * folder is created.
 */
#include "src/platform/app_folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace sorvel::platform {
namespace {

std::filesystem::path absolute_env(const char* name) {
  const char* value = std::getenv(name);
  // Unset, empty and relative values all give the empty path, which callers take as "not set".
  if (value == nullptr || value[0] != '/') return {};
  return std::filesystem::path(value);
}

Result<std::filesystem::path> xdg_folder(const char* variable, const char* fallback_below_home) {
  std::filesystem::path base = absolute_env(variable);
  if (base.empty()) {
    auto home = home_folder();
    if (!home) return std::move(home).take_error();
    base = *home / fallback_below_home;
  }
  return base / kApplicationFolderName;
}

}  // namespace

Result<std::filesystem::path> home_folder() {
  std::filesystem::path home = absolute_env("HOME");
  if (!home.empty()) return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A lookup can succeed and still find no entry, so both the return code and `found` are tested.
  // `pw_dir` points into `buffer`, hence the copy into a path before returning.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return std::filesystem::path(found->pw_dir);
  }
  return make_error("Could not determine your home folder.");
}

Result<std::filesystem::path> application_data_folder() { return xdg_folder("XDG_CONFIG_HOME", ".config"); }

Result<std::filesystem::path> app_data_dir() {
  auto folder = application_data_folder();
  if (!folder) return make_error("Could not resolve app data directory");
  return folder;
}

Result<std::filesystem::path> application_local_data_folder() {
  return xdg_folder("XDG_DATA_HOME", ".local/share");
}

}  // namespace sorvel::platform
