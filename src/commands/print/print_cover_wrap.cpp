// The cover wrap command: the flat print cover of the saved book, measured by its typeset page
// count and written as one PDF to the chosen file.
#include <string>

#include "src/app/arguments.hpp"
#include "src/commands/print/print_commands.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/domain/print_checks/cover_wrap/cover_wrap_pdf.hpp"
#include "src/domain/print_checks/metrics/page_metrics.hpp"
#include "src/export/common/branch_identity.hpp"
#include "src/export/common/folders/project_assets.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/export_outputs.hpp"
#include "src/persistence/provenance/provenance_store.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::commands {

// The page count is taken as given; `export_cover_wrap_file` measures it first and holds the lock
// this write needs.
Result<domain::CoverWrapResult> write_cover_wrap_pdf(const model::Book& book, const std::string& project_path,
                                                     const std::string& output_path,
                                                     std::uint32_t page_count) {
  auto pdf = domain::render_cover_wrap_pdf(book, project_path, page_count, domain::project_cover_art_files(),
                                           exporting::branch_identity_label(book),
                                           exporting::branch_marked_title(book));
  if (!pdf) return std::move(pdf).take_error();
  if (auto written = persistence::write_file_atomically_owned(output_path, std::move(pdf->bytes)); !written)
    return make_error(domain::cover_wrap_write_error(written.error()));
  // Set only after the write succeeded, so a returned path names a file that was written. The
  // bytes were moved into the write; only `result` is still of use here.
  pdf->result.path = output_path;
  return std::move(pdf->result);
}

Result<domain::CoverWrapResult> export_cover_wrap_file(const model::Book& book,
                                                       const std::string& project_path,
                                                       const std::string& output_path) {
  namespace p = sorvel::persistence;
  // Held until the return, so the checks, the typesetting and the write run as one step. The
  // command already holds the guard in `opened` when it calls this, so the lock must allow being
  // taken again on the same thread.
  auto lock = p::storage_lock();
  if (auto outside = p::ensure_output_outside_pending_recovery(project_path); !outside)
    return std::move(outside).take_error();
  // Refused before the typesetting, so a bad output path costs no composition.
  if (auto outside = p::check_export_output(output_path); !outside) return std::move(outside).take_error();
  auto metrics = domain::measure_page_metrics(book, project_path);
  if (!metrics) return std::move(metrics).take_error();
  return write_cover_wrap_pdf(book, project_path, output_path, metrics->page_count);
}

namespace {

app::Answer export_cover_wrap(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto output_path = path_arg(call, "outputPath");
  // The paths are captured by value, so the job keeps its own copies and does not refer back to
  // `call`.
  return task_job([=]() -> Result<std::string> {
    auto guard = persistence::check_project_folder_state(project_path);
    if (!guard) return std::move(guard).take_error();
    // An early refusal, before the project is loaded; `export_cover_wrap_file` checks the path
    // again under its lock.
    if (auto outside = persistence::check_export_output(output_path); !outside)
      return std::move(outside).take_error();
    // `opened` lives to the end of the job, so its guard covers the export and the provenance
    // event too.
    auto opened = open_print_project(project_path);
    if (!opened) return std::move(opened).take_error();
    auto result = export_cover_wrap_file(opened->project.book, project_path, output_path);
    if (!result) return std::move(result).take_error();
    // Reached only once the PDF is written: an export that fails returns above and records no
    // event.
    persistence::append_provenance_event(project_path, model::EventKind::export_);
    return domain::cover_wrap_result_to_json(*result);
  });
}

}  // namespace

void register_print_cover_wrap_commands(app::AppContext& app) {
  app::register_command(app, "export_cover_wrap", export_cover_wrap);
}

}  // namespace sorvel::commands
