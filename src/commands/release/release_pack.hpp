// The batch exports of a release: `export_release_pack` (the products of a preset) and
// `publish_package` (what one retailer needs, with a metadata sheet and a checklist).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "model/series/outcomes.hpp"
#include "model/style/export_options.hpp"
#include "src/app/app_context.hpp"
#include "src/commands/exports/export_progress.hpp"
#include "src/commands/release/release_formats.hpp"

namespace sorvel::commands {

void register_release_pack_commands(app::AppContext& app);

// The release pack of a project's book, already opened, with a preset, into a new dated folder
// under its exports, reporting each product to `progress` as it is made: the release pack command
// hands it the window's emitter, the series batch export a callback that ignores every report.
Result<std::vector<model::ReleaseArtifact>> build_release_pack(
    const model::Book& book, const std::filesystem::path& project, const model::ReleasePreset& preset,
    const std::function<void(const ReleaseProgress&)>& progress);

// The package one retailer needs, in a new dated folder under the project's exports, under the
// storage lock: the retailer's formats, `metadata-sheet.txt` and `CHECKLIST.md` (the press label
// worked into its heading), each reported to `progress` with one total for all of them.
Result<PublishPackageResult> write_publish_package(const model::Book& book, const std::filesystem::path& project,
                                                   model::Retailer retailer, const std::string& sheet_text,
                                                   const std::string& checklist_text,
                                                   const std::optional<std::string>& press_label,
                                                   const ProgressSink& progress);

}  // namespace sorvel::commands
