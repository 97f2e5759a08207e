// The print sheet commands: what the typeset book measures, its spine, cover, gutter,
// the printer's limits and costs, and the fix that raises short margins.
#include "src/domain/print_checks/sheet/print_sheet.hpp"

#include <filesystem>
#include <string>

#include "model/world/results/command_result_writer.hpp"
#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/exports/export_pdf.hpp"
#include "src/commands/print/print_commands.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/domain/print_checks/metrics/page_metrics.hpp"
#include "src/domain/print_checks/sheet/gutter_fix.hpp"
#include "src/export/common/certificate/provenance_certificate.hpp"
#include "src/export/print/context/writer_context.hpp"
#include "src/export/print/driver/pdf_export.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/projects/preview_record.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"
#include "src/persistence/snapshots/book_snapshots.hpp"

namespace sorvel::commands {

// The guard of the project folder, held for the whole command, then whether the path is there
// at all. A file passes here on purpose: loading it then answers with the project's own error.
Result<persistence::StorageGuard> enter_project(const std::string& project_path) {
  auto guard = persistence::check_project_folder_state(project_path);
  if (!guard) return guard;
  if (auto present = check_project_present(project_path); !present) return std::move(present).take_error();
  return guard;
}

Result<persistence::LoadedProject> load_print_project(const std::string& project_path) {
  auto project = persistence::load_project(project_path);
  if (!project) return make_error(project.error_text());
  return std::move(*project);
}

Result<OpenedPrintProject> open_print_project(const std::string& project_path) {
  auto guard = enter_project(project_path);
  if (!guard) return std::move(guard).take_error();
  auto project = load_print_project(project_path);
  if (!project) return std::move(project).take_error();
  return OpenedPrintProject{std::move(*guard), std::move(*project)};
}

Result<MeasuredPrintProject> open_measured_print_project(const std::string& project_path) {
  auto opened = open_print_project(project_path);
  if (!opened) return std::move(opened).take_error();
  auto metrics = domain::measure_page_metrics(opened->project.book, project_path);
  if (!metrics) return std::move(metrics).take_error();
  return MeasuredPrintProject{std::move(opened->guard), std::move(opened->project), std::move(*metrics)};
}

Result<model::Book> apply_gutter_fix_to_project(const std::string& project_path) {
  namespace d = sorvel::domain;
  namespace p = sorvel::persistence;
  auto measured = open_measured_print_project(project_path);
  if (!measured) return std::move(measured).take_error();
  auto& project = measured->project;
  model::Book& book = project.book;
  auto changed = d::raise_margins_for_print(book, measured->metrics.page_count);
  if (!changed) return std::move(changed).take_error();
  if (!*changed) return std::move(book);

  // The author can go back to the margins as they were: the snapshot comes before any write.
  auto snapshot = p::snapshot_saved_book(project_path, "gutter-fix");
  if (!snapshot) return std::move(snapshot).take_error();
  project.styles.profiles = book.style_profiles;
  project.styles.active_profile_id = book.active_style_profile_id;
  book.updated_at = p::current_timestamp();
  if (auto saved = p::save_project_files(project_path, book, project.styles); !saved)
    return make_error("The adjusted margins could not be saved.");
  return std::move(book);
}

namespace {

namespace d = sorvel::domain;
namespace p = sorvel::persistence;

bool hardback_of(const model::Book& book) {
  return d::is_hardback_binding(book.export_settings.print.binding);
}

app::Answer print_spec(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto paper = call.arg<d::PaperType>("paper");
  auto channel = call.arg<d::PrintChannel>("channel");
  auto list_price = call.optional_arg<double>("listPrice");
  return task_job([=]() -> Result<std::string> {
    auto measured = open_measured_print_project(project_path);
    if (!measured) return std::move(measured).take_error();
    const model::Book& book = measured->project.book;
    d::PrintChoices choices{paper, channel, hardback_of(book), d::print_bleed_on(book), list_price};
    auto sheet = d::print_spec_for(measured->metrics, choices);
    if (!sheet) return std::move(sheet).take_error();
    return d::write_print_spec_json(*sheet);
  });
}

app::Answer print_spec_live(app::Call& call) {
  auto book = std::make_shared<model::Book>(call.arg<model::Book>("book"));
  auto project_path = path_arg(call, "projectPath");
  auto paper = call.optional_arg<d::PaperType>("paper");
  auto channel = call.optional_arg<d::PrintChannel>("channel");
  auto list_price = call.optional_arg<double>("listPrice");
  return task_job([=]() -> Result<std::string> {
    auto guard = enter_project(project_path);
    if (!guard) return std::move(guard).take_error();
    auto live = d::live_print_spec_for(*book, project_path, paper, channel, list_price);
    if (!live) return std::move(live).take_error();
    return d::write_live_print_spec_json(*live);
  });
}

app::Answer pdf_page_metrics(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  return task_job([=]() -> Result<std::string> {
    auto measured = open_measured_print_project(project_path);
    if (!measured) return std::move(measured).take_error();
    return d::write_page_metrics_json(measured->metrics);
  });
}

app::Answer pdf_folio_map(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  return task_job([=]() -> Result<std::string> {
    auto guard = enter_project(project_path);
    if (!guard) return std::move(guard).take_error();
    auto before = p::take_preview_fingerprint(project_path);
    auto project = load_print_project(project_path);
    if (!project) return std::move(project).take_error();
    auto map = d::build_folio_map(project->book, project_path);
    if (!map) return std::move(map).take_error();
    p::refresh_preview_record(project_path, before, map->page_count);
    return d::write_folio_map_json(*map);
  });
}

app::Answer apply_gutter_fix(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  return task_job([=]() -> Result<std::string> {
    auto book = apply_gutter_fix_to_project(project_path);
    if (!book) return std::move(book).take_error();
    return model::to_json_value_boxed(std::move(*book));
  });
}

}  // namespace

namespace {

// One run of the print composition, as the measuring commands read it: its pages, whether it was
// set as Large Print, the folios the contents lines print (keyed by section, as the contents
// reads them), the page each section starts on, and the folio and page of each index mark.
// An earlier run's folios are what the run prints first in its contents and index.
Result<domain::TypesetSummary> typeset_for_measure(const model::Book& book,
                                                   const std::filesystem::path& project,
                                                   const domain::EarlierFolios& earlier,
                                                   const domain::ExportMark& mark) {
  print::PdfExportRequest request(book, project);
  request.provenance_link = mark;
  if (earlier.contents_folios || earlier.index) {
    print::PageFacts known;
    if (earlier.contents_folios) known.section_labels = *earlier.contents_folios;
    // The index marks' pages go back as the anchors the composition recorded them under.
    if (earlier.index) {
      for (const auto& [mark, label] : earlier.index->first)
        known.anchor_labels.emplace(print::index_mark_anchor(mark), label);
      for (const auto& [mark, page] : earlier.index->second)
        known.anchor_pages.emplace(print::index_mark_anchor(mark), page);
    }
    request.known_facts = std::move(known);
  }
  auto run = print::collect_cover_risks(request);
  if (!run) return std::move(run).take_error();
  domain::TypesetSummary summary;
  summary.page_count = static_cast<std::uint32_t>(run->pages.size());
  summary.large_print = run->large_print;
  summary.contents_folios = run->facts.section_labels;
  summary.section_pages = run->places.section_pages;
  // By index-mark id, as the document build answers them.
  auto index = print::index_page_maps_of(run->facts.anchor_labels, run->facts.anchor_pages);
  summary.index_folios = std::move(index.labels);
  summary.index_pages = std::move(index.page_numbers);
  return summary;
}

}  // namespace

void register_print_spec_commands(app::AppContext& app) {
  // The measuring and proof commands typeset through the print composition.
  domain::set_book_typesetter(typeset_for_measure);
  domain::set_export_mark_reader([](const std::filesystem::path& project) -> domain::ExportMark {
    auto certificate = exporting::provenance_certificate_for_exports(project);
    if (!certificate) return std::nullopt;
    return std::move(certificate->verify_url);
  });
  domain::set_print_renderer([](const model::Book& book, const std::filesystem::path& project) {
    return compose_print_pdf(book, project, false);
  });
  app::register_command(app, "print_spec", print_spec);
  app::register_command(app, "print_spec_live", print_spec_live);
  app::register_command(app, "pdf_page_metrics", pdf_page_metrics);
  app::register_command(app, "pdf_folio_map", pdf_folio_map);
  app::register_command(app, "apply_gutter_fix", apply_gutter_fix);
}

}  // namespace sorvel::commands
