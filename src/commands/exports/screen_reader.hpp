// The screen-reader preview of one section of the book's ebook.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_screen_reader_command(app::AppContext& app);

}  // namespace sorvel::commands
