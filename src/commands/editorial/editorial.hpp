// The editorial commands of a book: suggested edits, comments, continuity dismissals, system-use
// declarations and the style sheet.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "json/result.hpp"
#include "src/app/app_context.hpp"
#include "src/app/managed_states.hpp"

namespace sorvel::commands {

void register_editorial_commands(app::AppContext& app);

// The modules behind it, one per side file.
void register_session_suggestion_commands(app::AppContext& app);
// The guard of every suggestion command: the session record's lock, held for the whole store
// operation; a guest, or a session being started or joined, is refused. An operation that ends by
// an exception leaves the record unusable, as it may have been left half-changed.
Result<std::string> suggestion_gate(app::CollabState& state,
                                    const std::function<Result<std::string>()>& operation);
void register_comment_commands(app::AppContext& app);
void register_continuity_commands(app::AppContext& app);
void register_style_sheet_commands(app::AppContext& app);

// The project path as given when anything is at it (links followed): "The project folder is
// missing." otherwise.
Result<std::filesystem::path> check_project_folder_present(const std::string& project_path);

// The address trimmed of white space, when it is 1 to 300 characters starting with "http://" or
// "https://"; the sentence that says what is wrong otherwise.
Result<std::string_view> check_print_web_address(std::string_view address);

}  // namespace sorvel::commands
