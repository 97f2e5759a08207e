// The export commands: EPUB per retailer, the manuscript files, and pictures the front end saves.
#pragma once

#include <functional>
#include <string>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "src/app/app_context.hpp"

namespace sorvel::commands {

// Whether the frame renders the book's apparatus (citations, bibliography, index) into the loaded
// copy, or the exporter adds it itself.
enum class Apparatus { add, left_to_exporter };

// The frame every file export shares, in its order: the project's state under the storage lock
// (held to the answer), the output outside a pending recovery, the project present, `before_load`,
// the project loaded, the work, and after a success the "export" event in the book's writing
// record. The work's text is the answer.
Result<std::string> run_file_export(const std::string& project_path, const std::string& output_path,
                                    const std::function<Result<std::string>(model::Book&)>& work,
                                    Apparatus apparatus = Apparatus::add,
                                    const std::function<void()>& before_load = {});

void register_export_commands(app::AppContext& app);

}  // namespace sorvel::commands
