/*
 * One mutex guards the optional path, so setting and reading may happen on different threads.
 */
#include "src/app/lifecycle/ornament_folder.hpp"

#include <mutex>

namespace sorvel::app {

namespace {
std::mutex ornament_mutex;
std::optional<std::filesystem::path> ornament_cell;
}  // namespace

bool set_ornament_folder(std::filesystem::path folder) {
  std::lock_guard lock(ornament_mutex);
  // Even an empty path fills the cell and blocks later sets.
  if (ornament_cell) return false;
  ornament_cell = std::move(folder);
  return true;
}

std::optional<std::filesystem::path> ornament_folder() {
  std::lock_guard lock(ornament_mutex);
  return ornament_cell;
}

}  // namespace sorvel::app
