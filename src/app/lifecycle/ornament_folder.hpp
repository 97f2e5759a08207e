// The process-wide folder of the built-in ornaments: filled once by start-up, read by the
// typesetter's ornament lookup. Kept apart from start-up so the typesetter links only this cell.
#pragma once

#include <filesystem>
#include <optional>

namespace sorvel::app {

// The first successful set wins; later sets change nothing and answer false.
bool set_ornament_folder(std::filesystem::path folder);
std::optional<std::filesystem::path> ornament_folder();

}  // namespace sorvel::app
