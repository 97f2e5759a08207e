// The narration studio's commands: the book's narration record and settings, its narration
// scripts, and the takes (import, master, check against the audiobook requirements).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "src/app/app_context.hpp"
#include "src/domain/narration/narration_scripts.hpp"

namespace sorvel::commands {

void register_narration_commands(app::AppContext& app);
void register_pronunciation_commands(app::AppContext& app);
void register_audiobook_commands(app::AppContext& app);
void register_narration_recording_commands(app::AppContext& app);

// Every narration command runs this first: something must be at the path, as given.
Result<std::filesystem::path> require_narration_project(const std::string& text);
// The book's scripts, built from its current text and pronunciation list.
Result<std::vector<domain::NarrationScript>> build_book_narration_scripts(
    const std::filesystem::path& project);
// Those scripts as the studio lists them: position, title, words and minutes.
Result<std::vector<model::NarrationScriptSummary>> list_narration_scripts(
    const std::filesystem::path& project);

}  // namespace sorvel::commands
