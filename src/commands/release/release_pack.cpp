// Release packs and publishing packages: each a new dated folder under the project's exports,
// one file per product, made one after the other under the storage lock. A failing product
// does not stop the others; every finished product is reported as "export-progress".
#include "src/commands/release/release_pack.hpp"

#include <algorithm>
#include <functional>

#include "model/style/export_options.hpp"
#include "src/commands/exports/export_pdf.hpp"
#include "src/commands/exports/export_progress.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/commands/release/release_formats.hpp"
#include "src/export/common/branch_notices.hpp"
#include "src/export/common/folders/export_folders.hpp"
#include "src/export/epub/epub_package.hpp"
#include "src/export/release/release_names.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/projects/unicode_text.hpp"
#include "src/persistence/provenance/provenance_store.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::commands {
namespace {
namespace fs = std::filesystem;
namespace p = sorvel::persistence;
using model::ReleaseFormat;

// `ok` goes in raw, as a bare true or false, so that the reply carries a JSON boolean and not a
// string.
std::string write_artifact(const ReleaseArtifactResult& artifact) {
  return ObjectText()
      .text("artifact", artifact.artifact)
      .raw("ok", artifact.ok ? "true" : "false")
      .text("pathOrError", artifact.path_or_error)
      .done();
}

std::string write_release_results_json(const std::vector<ReleaseArtifactResult>& artifacts) {
  std::string out = "[";
  for (const auto& artifact : artifacts) {
    // The opening bracket makes the size 1, so a larger size means an entry is already there and a
    // comma is due. No artifacts give "[]".
    if (out.size() > 1) out += ',';
    out += write_artifact(artifact);
  }
  return out + "]";
}

// The frame both commands share: the project's state and the folder present. The guard of the
// state check is the command's storage lock until it has answered. Each exporter adds the
// apparatus (citations, bibliography, index) to its own copy.
Result<p::StorageGuard> check_release_frame(const std::string& project_path,
                                            const std::vector<ReleaseFormat>* formats) {
  // The guard inside `state` is what the caller receives, and the caller must keep it alive for as
  // long as it works on the project. Each early return lets it go.
  auto state = p::check_project_folder_state(project_path);
  if (!state) return std::move(state).take_error();
  if (auto present = check_project_present(project_path); !present) return std::move(present).take_error();
  // A null `formats` skips this check; the publishing command passes null because its formats come
  // from the retailer.
  if (formats && formats->empty()) return make_error("No formats selected for the release pack.");
  return state;
}

// Call this while holding the guard from check_release_frame, so that the book is read under the
// same lock as the export that follows. The book is moved out of the loaded project, and the rest
// of that project is dropped.
Result<model::Book> load_book_for_release(const std::string& project_path) {
  auto loaded = p::load_project(project_path);
  if (!loaded) return make_error(loaded.error_text());
  return std::move(loaded->book);
}

// The press label worked into the checklist's first heading, or a heading of its own.
std::string checklist_with_label(const std::string& text, const std::optional<std::string>& press_label) {
  // A label made only of spaces is trimmed to nothing and counts as no label, which leaves the
  // text unchanged.
  const auto label = press_label ? persistence::trim_unicode_space(*press_label) : std::string();
  if (label.empty()) return text;
  // With the label "Press", "# Launch\n- proof" becomes "# Launch · Press\n- proof", and a lone "#
  // Launch" without a line break gets the label at its end. A text starting "- proof" gets "#
  // Press" and a blank line in front.
  const auto line_break = text.find('\n');
  if (text.starts_with("#") && line_break != std::string::npos)
    return text.substr(0, line_break) + " \u00b7 " + label + "\n" + text.substr(line_break + 1);
  if (text.starts_with("#")) return text + " \u00b7 " + label;
  return "# " + label + "\n\n" + text;
}

// The order here is the order in which the files are made, reported and listed in the reply. A
// value outside the cases gives no formats, which leaves a package of just the two text files.
std::vector<ReleaseFormat> retailer_formats(model::Retailer retailer) {
  switch (retailer) {
    case model::Retailer::kdp:
      return {ReleaseFormat::kindle_epub, ReleaseFormat::print_pdf};
    case model::Retailer::d2d:
      return {ReleaseFormat::generic_epub};
    case model::Retailer::ingramspark:
      return {ReleaseFormat::print_pdf};
  }
  return {};
}

// The name becomes part of the package's folder name, as in "publish-kdp".
const char* retailer_name(model::Retailer retailer) {
  switch (retailer) {
    case model::Retailer::kdp:
      return "kdp";
    case model::Retailer::d2d:
      return "d2d";
    case model::Retailer::ingramspark:
      return "ingramspark";
  }
  return "kdp";
}

// The pack of a book already opened, in a new folder beside it, under the storage lock; one
// provenance event for the pack, also when some products failed.
Result<std::vector<ReleaseArtifactResult>> export_release_pack_files(const model::Book& book,
                                                                     const std::string& project_path,
                                                                     const model::ReleasePreset& preset,
                                                                     const ProgressSink& progress) {
  // A missing project gets no folders made for it. An empty preset is the command's to refuse:
  // here it makes its dated folder and answers no products.
  auto frame = check_release_frame(project_path, nullptr);
  if (!frame) return std::move(frame).take_error();
  // This guard and the one in `frame` both last until the function returns, so the checks, the new
  // folder, the exports and the provenance event share one hold of the lock.
  p::StorageGuard guard = p::storage_lock();
  // Checked before the folder is made, so a refused project gets no new folder.
  // export_release_artifacts repeats the check and adds the one for the folder itself.
  if (auto r = p::ensure_output_outside_pending_recovery(project_path); !r) return std::move(r).take_error();
  auto folder = exporting::unique_export_path(exporting::release_pack_folder_path(project_path, preset.name));
  if (!folder) return make_error("Cannot create release pack folder: " + folder.error());
  // The pack folder stays once made, also when every product fails.
  auto results = export_release_artifacts(book, project_path, preset, *folder, progress);
  if (!results) return std::move(results).take_error();
  // Reached only when the batch ran; a refusal as a whole returns earlier and leaves no event.
  p::append_provenance_event(project_path, model::EventKind::export_);
  return results;
}

// The arguments are read before the job is made, and the job holds copies of them plus a pointer
// to the app, nothing of `call`. The app must therefore outlive the job.
app::Answer export_release_pack(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto preset = app::arg_read_by(call, "preset", &model::read_release_preset_argument);
  auto* app = &call.app();
  return task_job([project_path, preset, app]() -> Result<std::string> {
    // This is where an empty preset is refused, before the book is loaded and before a folder
    // exists. build_release_pack checks the frame again, but without the formats.
    auto guard = check_release_frame(project_path, &preset.formats);
    if (!guard) return std::move(guard).take_error();
    auto book = load_book_for_release(project_path);
    if (!book) return std::move(book).take_error();
    auto artifacts = build_release_pack(
        *book, project_path, preset,
        [app](const ReleaseProgress& progress) { emit_export_progress(*app, progress); });
    if (!artifacts) return std::move(artifacts).take_error();
    std::vector<ReleaseArtifactResult> results;
    // build_release_pack answers in the model's artifact type, while the JSON writer takes
    // ReleaseArtifactResult, so the fields are copied across one by one.
    for (const auto& a : *artifacts) results.push_back({a.artifact, a.ok, a.path_or_error});
    return write_release_results_json(results);
  });
}

}  // namespace

// Checks the project, takes the lock and records the provenance event through
// export_release_pack_files, so a caller needs to do none of these. An empty preset is not refused
// on this path: it leaves an empty dated folder and answers an empty list.
Result<std::vector<model::ReleaseArtifact>> build_release_pack(const model::Book& book, const fs::path& project,
                                                               const model::ReleasePreset& preset,
                                                               const ProgressSink& progress) {
  auto results = export_release_pack_files(book, project.string(), preset, progress);
  if (!results) return std::move(results).take_error();
  std::vector<model::ReleaseArtifact> artifacts;
  for (const auto& r : *results) artifacts.push_back({r.artifact, r.ok, r.path_or_error});
  return artifacts;
}

std::string write_publish_package_reply(const std::string& folder,
                                        const std::vector<ReleaseArtifactResult>& artifacts) {
  return ObjectText().text("folder", folder).raw("artifacts", write_release_results_json(artifacts)).done();
}

// Unlike the release pack, this neither checks that the project is present nor records a
// provenance event. publish_package does both around the call, and another caller has to see to
// them itself.
Result<PublishPackageResult> write_publish_package(const model::Book& book, const fs::path& project,
                                                   model::Retailer retailer, const std::string& sheet_text,
                                                   const std::string& checklist_text,
                                                   const std::optional<std::string>& press_label,
                                                   const ProgressSink& progress) {
  p::StorageGuard guard = p::storage_lock();
  if (auto r = p::ensure_output_outside_pending_recovery(project); !r) return std::move(r).take_error();
  const auto formats = retailer_formats(retailer);
  // The two extra are the metadata sheet and the checklist. For kdp that makes 2 + 2 = 4: the
  // formats report indexes 0 and 1, the text files 2 and 3, each of 4.
  const std::size_t total = formats.size() + 2;
  auto folder = exporting::unique_export_path(
      exporting::release_pack_folder_path(project, std::string("publish-") + retailer_name(retailer)));
  if (!folder) return std::move(folder).take_error();
  // One count for the formats and the two text files together.
  const ProgressSink forward = [&progress, total](const ReleaseProgress& record) {
    // export_release_artifacts would report only the number of formats as the total, so that field
    // is replaced and the rest passed on. `progress` is captured by reference, which holds because
    // `forward` is used only during this call.
    progress({record.artifact, record.index, total, record.ok});
  };
  // export_release_artifacts reads only the formats and the watermark of a preset, so the first
  // field can stay empty: the folder has its name already.
  const model::ReleasePreset preset{{}, formats, false};
  auto formats_written = export_release_artifacts(book, project, preset, *folder, forward);
  if (!formats_written) return std::move(formats_written).take_error();
  PublishPackageResult package{folder->string(), std::move(*formats_written)};
  // Both texts are complete before the first one is written. The label is worked in before the
  // branch notice is applied, so the search for a heading sees the checklist's own first line.
  const std::pair<const char*, std::string> files[] = {
      {"metadata-sheet.txt", exporting::text_branch_notice(book, sheet_text)},
      {"CHECKLIST.md", exporting::markdown_branch_notice(book, checklist_with_label(checklist_text, press_label))},
  };
  // Runs parallel to `files`: the same index must name the same product in both, and the loop
  // bound of 2 must match their length.
  const char* artifacts[] = {"metadata_sheet", "checklist"};
  for (std::size_t i = 0; i < 2; ++i) {
    const auto path = *folder / files[i].first;
    auto written = p::write_file_atomically(path, files[i].second);
    // A failed write becomes an entry with ok false and the reason, and the loop goes on, so the
    // checklist is still tried when the sheet fails.
    ReleaseArtifactResult result{
        artifacts[i], written.ok(),
        written ? path.string() : "Cannot write " + std::string(files[i].first) + ": " + written.error()};
    // The size before the push is the zero-based index of this product. Pushing first would shift
    // it by one, and `result` would already have been moved from.
    progress({result.artifact, package.artifacts.size(), total, result.ok});
    package.artifacts.push_back(std::move(result));
  }
  return package;
}

namespace {

app::Answer publish_package(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto retailer = call.arg<model::Retailer>("retailer");
  auto sheet_text = call.arg<std::string>("sheetText");
  auto checklist_text = call.arg<std::string>("checklistText");
  auto press_label = call.optional_arg<std::string>("pressLabel");
  auto* app = &call.app();
  return task_job([=]() -> Result<std::string> {
    auto guard = check_release_frame(project_path, nullptr);
    if (!guard) return std::move(guard).take_error();
    auto book = load_book_for_release(project_path);
    if (!book) return std::move(book).take_error();
    auto package = write_publish_package(
        *book, project_path, retailer, sheet_text, checklist_text, press_label,
        [app](const ReleaseProgress& progress) { emit_export_progress(*app, progress); });
    if (!package) return std::move(package).take_error();
    // The event is written while `guard` is still held, and only once a package came back, even if
    // some of its products failed.
    p::append_provenance_event(project_path, model::EventKind::export_);
    return write_publish_package_reply(package->folder, package->artifacts);
  });
}

}  // namespace

void register_release_pack_commands(app::AppContext& app) {
  app::register_command(app, "export_release_pack", export_release_pack);
  app::register_command(app, "publish_package", publish_package);
}

}  // namespace sorvel::commands
