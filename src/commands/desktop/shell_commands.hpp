// The shell's own commands, one registration per module.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_exit_guard_commands(app::AppContext& app);
void register_inline_commands(app::AppContext& app);
void register_synchronous_arms(app::AppContext& app);
void register_native_desktop_commands(app::AppContext& app);
void register_android_document_commands(app::AppContext& app);
void register_android_return_loop_commands(app::AppContext& app);
void register_book_folder_commands(app::AppContext& app);
void register_typewriter_commands(app::AppContext& app);
void register_print_bridge_commands(app::AppContext& app);
// Arms of features not built yet: their argument contract and own limits.
void register_feature_arms(app::AppContext& app);

inline void register_shell_commands(app::AppContext& app) {
  register_feature_arms(app);  // first: a built feature's own registration replaces these
  register_exit_guard_commands(app);
  register_inline_commands(app);
  register_synchronous_arms(app);
  register_native_desktop_commands(app);
  register_android_document_commands(app);
  register_android_return_loop_commands(app);
  register_book_folder_commands(app);
  register_typewriter_commands(app);
  register_print_bridge_commands(app);
}

}  // namespace sorvel::commands
