// The print checks that read the typeset book: the cover wrap's preflight and checklist, the
// print-risk report and the page score (each composes the book once with its recorder
// installed), the brief PDF and the proof of one story block.
#include <algorithm>
#include <filesystem>
#include <string>

#include "src/app/arguments.hpp"
#include "src/commands/exports/export_pdf.hpp"
#include "src/commands/print/compose_recording.hpp"
#include "src/commands/print/placed_image_ink.hpp"
#include "src/commands/print/print_commands.hpp"
#include "src/commands/print/print_risk_measurements.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/domain/print_checks/brief/brief_pdf.hpp"
#include "src/domain/print_checks/cover_wrap/cover_checks.hpp"
#include "src/domain/print_checks/cover_wrap/cover_wrap_pdf.hpp"
#include "src/domain/print_checks/metrics/page_metrics.hpp"
#include "src/domain/print_checks/recorders/page_score_recorder.hpp"
#include "src/domain/print_checks/recorders/print_risk_recorder.hpp"
#include "src/domain/print_checks/risk/print_risk_report.hpp"
#include "src/domain/print_checks/score/page_score.hpp"
#include "src/export/checks/epub_preflight.hpp"
#include "src/export/common/folders/project_assets.hpp"
#include "src/export/common/pictures/base64.hpp"
#include "src/export/print/driver/document_builder.hpp"
#include "src/export/print/driver/pdf_export.hpp"
#include "src/export/print/pictures/prepared_drawings.hpp"
#include "src/export/proof/story_block_proof.hpp"
#include "src/fonts/faces/font_loader.hpp"
#include "src/fonts/pdf/text_fitting.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/export_outputs.hpp"
#include "src/persistence/projects/project_paths.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::commands {

namespace d = sorvel::domain;
namespace p = sorvel::persistence;

namespace {

// The book is typeset first, because the cover checks need the interior's page count and take it
// from that composition, not from a stored figure. A failure to open or compose the project is
// returned as it came, with no report.
app::Answer preflight_cover_wrap(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  return task_job([=]() -> Result<std::string> {
    auto measured = open_measured_print_project(project_path);
    if (!measured) return std::move(measured).take_error();
    const auto report =
        d::cover_wrap_checklist_items(measured->project.book, project_path, measured->metrics.page_count);
    return exporting::preflight_report_to_json(report);
  });
}

// Measures exactly as preflight_cover_wrap does and differs in what it makes of the result: the
// checklist's own JSON instead of a preflight report.
app::Answer cover_wrap_checklist(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  return task_job([=]() -> Result<std::string> {
    auto measured = open_measured_print_project(project_path);
    if (!measured) return std::move(measured).take_error();
    // A reference into `measured`, which also holds the folder's guard; both last until the JSON
    // has been built.
    const model::Book& book = measured->project.book;
    return d::cover_wrap_checklist_to_json(
        d::cover_wrap_checklist_for(book, project_path, measured->metrics.page_count));
  });
}

// The thresholds are filled from the call before the job starts, so the job works on its own
// copies. Inside it one composition supplies the page facts and the samples, and the evaluation
// weighs the two against the thresholds.
app::Answer print_risk_report(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  (void)call.arg<d::PrintChannel>("channel");
  d::PrintRiskThresholds thresholds;
  // These four limits may be left out by the caller, while `source` and `verified` below are read
  // as required arguments.
  thresholds.min_image_dpi = call.optional_arg<double>("minImageDpi");
  thresholds.min_hairline_pt = call.optional_arg<double>("minHairlinePt");
  thresholds.max_ink_coverage = call.optional_arg<double>("maxInkCoverage");
  thresholds.hardback_inside_in = call.optional_arg<double>("hardbackInsideIn");
  thresholds.source = call.arg<std::string>("source");
  thresholds.verified = call.arg<bool>("verified");
  return task_job([=]() -> Result<std::string> {
    // The ink of a drawing is read from the preparation its composition made.
    const print::DrawingPreparationRun drawings;
    // `opened` keeps the folder's guard beside the project, so the guard still stands when
    // placed_image_ink goes back to the project path further down.
    auto opened = open_print_project(project_path);
    if (!opened) return std::move(opened).take_error();
    const model::Book& book = opened->project.book;
    auto measured = collect_print_risk_measurements(opened->project, project_path);
    if (!measured) return std::move(measured).take_error();
    // Page count, trim, margins and bleed are those the composition really used; the binding alone
    // comes from the book's export settings.
    d::PrintRiskBook facts;
    facts.page_count = measured->page_count;
    facts.trim_width_in = measured->page_settings.trim_width_in;
    facts.trim_height_in = measured->page_settings.trim_height_in;
    facts.margin_inside_in = measured->page_settings.margin_inside_in;
    facts.margin_outside_in = measured->page_settings.margin_outside_in;
    facts.hardback = d::is_hardback_binding(book.export_settings.print.binding);
    facts.bleed = measured->bleed;
    // The collected images are used twice: within the collected samples, and to work out the ink
    // of each placed image, which is passed as a separate argument.
    auto report = d::evaluate_print_risks(thresholds, facts, measured->collected,
                                          placed_image_ink(measured->collected.images, book, project_path));
    return d::print_risk_report_to_json(report);
  });
}

namespace {

// The book typeset as the print export sets it, with a collector in this thread's slot for the
// run; the composition's error when it fails, its samples then discarded.
Result<d::PageScoreReport> score_pages(const model::Book& book, const std::string& project_path) {
  // compose_recording gets one callback that installs the collector and one that takes it back,
  // and returns the run together with whatever was taken. The run is tested first, so samples from
  // a failed composition never reach the scoring.
  auto [run, collector] = compose_recording(
      book, project_path, [] { d::install_page_score_collector(std::make_shared<d::PageScoreCollector>()); },
      [] { return d::take_page_score_collector(); });
  if (!run) return std::move(run).take_error();
  // Without a collector an empty one is scored, so the pointer is never followed when null.
  return d::score_page_samples(collector ? *collector : d::PageScoreCollector{});
}

}  // namespace

// Goes through storage_job and loads the project directly, without open_print_project. That is why
// it tests for the folder itself, and why this body takes no folder guard of its own.
app::Answer page_score_report(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  return storage_job(call, [=]() -> Result<std::string> {
    std::error_code ec;
    (void)std::filesystem::status(project_path, ec);
    // A failed status query and an absent path give the same message, and the error_code overloads
    // report failure without throwing. Only existence is asked, so a plain file gets past here and
    // is left to load_print_project.
    if (ec || !std::filesystem::exists(project_path, ec))
      return make_error("Project folder not found: " + project_path);
    auto project = load_print_project(project_path);
    if (!project) return std::move(project).take_error();
    // The book is moved out of the loaded project, so `project->book` must not be read after this
    // line.
    const model::Book book = std::move(project->book);
    auto report = score_pages(book, project_path);
    if (!report) return std::move(report).take_error();
    return d::write_page_score_report(*report);
  });
}

// The brief as an object by its reader of one, by position by its table; a key named twice, at
// any depth, is refused either way before anything is drawn.
Result<model::BriefPdfPayload> brief_payload(const json::Value& value) {
  // Whatever is not an object, a string or null included, goes to the table reader below, which
  // then decides whether it can be read.
  if (value.is_object()) return model::read_brief_pdf_payload_from_value(value);
  json::ReadOptions options;
  options.refuse_repeated_keys = true;
  return json::read_value<model::BriefPdfPayload>(value, options);
}

// The payload is read through brief_payload while the arguments are taken, ahead of the job, so
// the job starts with a finished brief.
app::Answer export_brief_pdf(app::Call& call) {
  auto output = path_arg(call, "path");
  auto brief = app::arg_read_by<model::BriefPdfPayload>(call, "payload", brief_payload);
  return task_job([=]() -> Result<std::string> {
    // Taken before the output path is checked and held until the function returns, so the check
    // and the write fall under one hold of the lock.
    auto lock = p::storage_lock();
    // Must stay ahead of write_brief_pdf: a refused path then returns before any writing starts.
    if (auto outside = p::check_export_output(output); !outside) return std::move(outside).take_error();
    auto written = d::write_brief_pdf(output, brief);
    if (!written) return std::move(written).take_error();
    return json_text(*written);
  });
}

app::Answer story_block_proof(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto node_id = call.arg<std::string>("nodeId");
  return proof_job(call, [=] { return story_block_proof_task(project_path, node_id); });
}

}  // namespace

// The proof's whole body, run on the blocking pool: the folder's guard is held until the PDF is made.
Result<std::string> story_block_proof_task(const std::string& project_path, const std::string& node_id) {
  // This body makes no separate presence test; a path that passes the guard but cannot be loaded
  // gets the loader's error.
  auto guard = p::check_project_folder_state(project_path);
  if (!guard) return std::move(guard).take_error();
  model::Book book;
  {
    // Only the book is used further: the manifest and the styles go at once.
    auto project = load_print_project(project_path);
    if (!project) return std::move(project).take_error();
    book = std::move(project->book);
  }
  // From here on only the isolated block's book is rendered. An id that cannot be isolated ends
  // the command before any typesetting.
  auto proof = exporting::isolate_story_block(book, node_id);
  if (!proof) return std::move(proof).take_error();
  auto pdf = d::render_pdf_bytes(*proof, project_path);
  if (!pdf) return std::move(pdf).take_error();
  // PDF bytes cannot stand in JSON text as they are. Base64 writes 4 characters for every 3 bytes,
  // so a 3,000-byte proof becomes 4,000 characters.
  return json_text(exporting::base64_encode(*pdf));
}

// The measuring and proof commands typeset through hooks that register_print_spec_commands
// installs, so that registration has to be made as well before they are called.
void register_print_report_commands(app::AppContext& app) {
  app::register_command(app, "preflight_cover_wrap", preflight_cover_wrap);
  app::register_command(app, "cover_wrap_checklist", cover_wrap_checklist);
  app::register_command(app, "print_risk_report", print_risk_report);
  app::register_command(app, "page_score_report", page_score_report);
  app::register_command(app, "export_brief_pdf", export_brief_pdf);
  app::register_command(app, "story_block_proof", story_block_proof);
}

}  // namespace sorvel::commands
