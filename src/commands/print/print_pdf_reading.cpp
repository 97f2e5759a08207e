// Looking at print PDFs without writing one: the page count and spine of any PDF on disk, and
// the print proof of the saved book as Base64 for the on-screen viewer.
#include <string>

#include "src/app/arguments.hpp"
#include "src/commands/print/print_commands.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/domain/print_checks/metrics/page_metrics.hpp"
#include "src/domain/print_checks/pdf_reading/pdf_reader.hpp"
#include "src/domain/print_checks/sheet/print_sheet.hpp"
#include "src/export/common/pictures/base64.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/projects/preview_record.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"

namespace sorvel::commands {

namespace {

namespace d = sorvel::domain;
namespace p = sorvel::persistence;

// A PDF is read whole and parsed at any size and however long that takes: the print PDF this
// program writes has no size limit either.
const d::PdfReadLimits& pdf_limits = d::kWholePdfRead;

Result<std::string> read_pdf_file(const std::string& path) {
  return p::read_whole_file(path, p::FileKind::Asset, p::Links::Follow);
}

app::Answer pdf_file_summary(app::Call& call) {
  auto path = path_arg(call, "path");
  auto paper = call.arg<d::PaperType>("paper");
  auto channel = call.arg<d::PrintChannel>("channel");
  return task_job(
      [=]() -> Result<std::string> {
        auto bytes = read_pdf_file(path);
        if (!bytes) return std::move(bytes).take_error();
        auto facts = d::read_pdf_facts(*bytes, std::filesystem::path(path).filename().string(), pdf_limits);
        if (!facts) return std::move(facts).take_error();
        const d::PdfFileSummary summary{facts->page_count,
                                        d::spine_thickness_in(paper, channel, facts->page_count)};
        return d::pdf_summary_to_json(summary);
      },
      "blocking task failed: ");
}

app::Answer pdf_proof(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  return proof_job(call, [=]() -> Result<std::string> {
    auto guard = p::check_project_folder_state(project_path);
    if (!guard) return std::move(guard).take_error();
    auto before = p::take_preview_fingerprint(project_path);
    auto project = load_print_project(project_path);
    if (!project) return std::move(project).take_error();
    auto pdf = d::render_pdf_bytes(project->book, project_path);
    if (!pdf) return std::move(pdf).take_error();
    // A proof that does not read back still goes to the viewer; only the record waits.
    if (auto facts = d::read_pdf_facts(*pdf, "proof.pdf", pdf_limits))
      p::refresh_preview_record(project_path, before, facts->page_count);
    // The shared encoder counts in std::size_t: a PDF of 2 GiB or more is encoded whole too.
    return json_text(exporting::base64_encode(*pdf));
  });
}

}  // namespace

void register_print_pdf_reading_commands(app::AppContext& app) {
  app::register_command(app, "pdf_file_summary", pdf_file_summary);
  app::register_command(app, "pdf_proof", pdf_proof);
}

}  // namespace sorvel::commands
