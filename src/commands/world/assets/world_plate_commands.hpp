// Plates, pictures and design files made from a World in the window and stored by the back end.
#pragma once

#include <optional>
#include <string>

#include "json/result.hpp"
#include "src/app/app_context.hpp"
#include "src/persistence/world/assets/world_plates.hpp"

namespace sorvel::commands {

// The checks of a plate under the storage lock, released when they end: the branch label the
// window stamps on the plate (the book's), or none.
Result<std::optional<std::string>> prepare_world_plate_locked(const persistence::WorldPlateRequest& request);

void register_world_plate_commands(app::AppContext& app);

}  // namespace sorvel::commands
