// The series bible as a Markdown file of the author's choice, with its pictures as PNG files in
// "bible-assets" beside it, written together through one journalled transaction.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "model/bible/bible.hpp"
#include "src/app/app_context.hpp"

namespace sorvel::commands {

// Checks that the saved World holds exactly the reviewed, built bible, lays it out as Markdown
// and writes it with its pictures.
Result<void> export_bible_markdown(const std::filesystem::path& world_file,
                                   const model::SeriesBible& expected, const std::filesystem::path& output,
                                   const std::string& title, const std::string& horizon_line);

// Writes the Markdown file and every picture not stored yet; an interrupted export to the same
// file name is finished or rolled back first.
Result<void> write_bible_export(const std::filesystem::path& output, const std::string& markdown,
                                const std::vector<model::BibleIllustration>& illustrations);

void register_world_bible_export_commands(app::AppContext& app);

}  // namespace sorvel::commands
