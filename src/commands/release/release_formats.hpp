// The products of a release, one format after the other: the loop both the release pack and the
// publishing package run, and the export of one format.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "model/style/export_options.hpp"
#include "src/commands/exports/export_progress.hpp"

namespace sorvel::commands {

struct ReleaseArtifactResult {
  std::string artifact;
  bool ok = false;
  std::string path_or_error;
};

// A publishing package: its folder, and the retailer's formats, then the metadata sheet and the
// checklist.
struct PublishPackageResult {
  std::string folder;
  std::vector<ReleaseArtifactResult> artifacts;
};

// The publishing package's answer, compact: {"folder":...,"artifacts":[{"artifact","ok","pathOrError"}...]}.
std::string write_publish_package_reply(const std::string& folder,
                                        const std::vector<ReleaseArtifactResult>& artifacts);

using ProgressSink = std::function<void(const ReleaseProgress&)>;

// Writes one product of the release to `output`.
Result<void> export_release_artifact(const model::Book& book, const std::filesystem::path& project,
                                     const std::filesystem::path& output, model::ReleaseFormat format,
                                     bool watermark);

// Every format of the preset into the created pack folder, in order, named with today's local
// date, with progress after each; a failed format is recorded in its result and the next one goes
// on. Under the storage lock, the project and the pack folder are refused first when they lie
// inside a pending recovery: that refusal is the only failure as a whole.
Result<std::vector<ReleaseArtifactResult>> export_release_artifacts(const model::Book& book,
                                                                    const std::filesystem::path& project,
                                                                    const model::ReleasePreset& preset,
                                                                    const std::filesystem::path& pack_folder,
                                                                    const ProgressSink& progress);

}  // namespace sorvel::commands
