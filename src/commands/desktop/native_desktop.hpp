#pragma once

#include <string>

#include "src/app/app_context.hpp"
#include "src/app/managed_states.hpp"

namespace sorvel::commands {

// Keeps the first 512 characters of `title`, takes the next document number and asks
// the main thread to show the title on the main window unless a newer state came since.
app::Answer record_document_state(app::AppContext& app, app::DesktopState& state, const std::string& title);

}  // namespace sorvel::commands
