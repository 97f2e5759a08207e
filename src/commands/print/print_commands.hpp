// The print checks' command modules: print sheet and gutter fix, PDF reading, cover wrap.
#pragma once

#include <string>

#include "json/result.hpp"
#include "src/app/command_registry.hpp"
#include "src/domain/print_checks/cover_wrap/cover_checks.hpp"
#include "src/domain/print_checks/cover_wrap/cover_wrap_pdf.hpp"
#include "src/domain/print_checks/metrics/page_metrics.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/projects/project_store.hpp"

namespace sorvel::commands {

void register_print_spec_commands(app::AppContext& app);
void register_print_pdf_reading_commands(app::AppContext& app);
void register_print_cover_wrap_commands(app::AppContext& app);
void register_print_report_commands(app::AppContext& app);

// The entry of a print command on a project: the folder's guard (held for the whole command)
// and "Project folder not found: " for a path the file system cannot report on (a file passes).
Result<persistence::StorageGuard> enter_project(const std::string& project_path);
// The project, or the storage error as text.
Result<persistence::LoadedProject> load_print_project(const std::string& project_path);

// Both of the above: the guard held while the value lives, and the project as saved.
struct OpenedPrintProject {
  persistence::StorageGuard guard;
  persistence::LoadedProject project;
};
Result<OpenedPrintProject> open_print_project(const std::string& project_path);

// The opened project with the page metrics of its book typeset once.
struct MeasuredPrintProject {
  persistence::StorageGuard guard;
  persistence::LoadedProject project;
  domain::PageMetrics metrics;
};
Result<MeasuredPrintProject> open_measured_print_project(const std::string& project_path);

// Raises the saved book's inside and outside margins to the minimums of its printed page count,
// after a snapshot "gutter-fix"; answers the book as it now stands (unchanged, nothing written,
// when the margins already suffice).
Result<model::Book> apply_gutter_fix_to_project(const std::string& project_path);

// The wrap of the book for the printed page count, written atomically to `output_path` only
// once it is whole ("Cannot write the cover wrap PDF: ..." when that fails); the caller holds
// the storage lock.
Result<domain::CoverWrapResult> write_cover_wrap_pdf(const model::Book& book, const std::string& project_path,
                                                     const std::string& output_path,
                                                     std::uint32_t page_count);

// Under the storage lock: the output guard, the typeset page count, and `write_cover_wrap_pdf`.
Result<domain::CoverWrapResult> export_cover_wrap_file(const model::Book& book,
                                                       const std::string& project_path,
                                                       const std::string& output_path);

// The print proof of one saved block, typeset alone in a copy of its section, as the JSON text
// of its Base64; the folder check's guard is held until the PDF is made.
Result<std::string> story_block_proof_task(const std::string& project_path, const std::string& node_id);

}  // namespace sorvel::commands
