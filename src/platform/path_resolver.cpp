/*
 * Finds the resources relative to the running program and pairs that lookup with the data
 * folder's.
 */
#include "src/platform/path_resolver.hpp"

#include <system_error>

#include "src/platform/app_folders.hpp"

namespace sorvel::platform {

Result<std::filesystem::path> installed_resource_dir() {
  std::error_code error;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return make_error("Could not find the program's own folder: " + error.message());
  // The two parents drop the program name, then its folder: /usr/bin/sorvel gives
  // /usr/share/sorvel.
  return program.parent_path().parent_path() / "share" / "sorvel";
}

PathResolver desktop_path_resolver() {
  return PathResolver{&installed_resource_dir, [] { return app_data_dir(); }};
}

}  // namespace sorvel::platform
