// export_pdf: the book typeset into its print PDF and stored at the path the author chose.
#include "src/commands/exports/export_pdf.hpp"

#include <filesystem>
#include <string>

#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/exports/exports.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/commands/writing/pages/print_layout.hpp"
#include "src/domain/qpdf_module/qpdf_functions.hpp"
#include "src/export/epub/epub_package.hpp"
#include "src/export/print/driver/pdf_export.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/export_outputs.hpp"
#include "src/persistence/projects/preview_record.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/provenance/provenance_store.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::commands {

namespace fs = std::filesystem;
namespace p = sorvel::persistence;

Result<std::string> compose_print_pdf(const model::Book& book, const fs::path& project, bool watermark) {
  print::PdfExportRequest request(book, project);
  request.watermark = watermark;
  auto result = print::run_pdf_export(request);
  if (!result) return make_error(result.error());
  // A print file must not lose words: a box whose text is cut off stops the export.
  if (!result->frame_overflows.empty())
    return make_error("Some text in a box on page " + std::to_string(result->frame_overflows.begin()->first) +
                      " is cut off. Open Check editions on that page, then make the box taller or use smaller text.");
  return std::move(result->bytes);
}

Result<void> write_print_pdf_file(const model::Book& book, const fs::path& project, const fs::path& output,
                                  bool watermark) {
  auto lock = p::storage_lock();
  if (auto outside = p::ensure_output_outside_pending_recovery(project); !outside) return outside;
  if (auto outside = p::check_export_output(output); !outside) return outside;
  auto bytes = compose_print_pdf(book, project, watermark);
  if (!bytes) return make_error(bytes.error());
  if (auto written = p::write_file_atomically(output, *bytes); !written) {
    return make_error("Cannot create PDF: " + written.error());
  }
  return {};
}

Result<std::vector<fs::path>> export_epub_files(const model::Book& book, const fs::path& project,
                                                const fs::path& output, bool watermark) {
  auto written = exporting::export_epub_for_targets(book, project, output, watermark, nullptr);
  if (!written) return std::move(written).take_error();
  std::vector<fs::path> paths;
  for (auto& file : *written) paths.push_back(std::move(file.path));
  return paths;
}

namespace {

// The number of pages the file's page tree counts, read whole at any size and however long it
// takes: the file is the one just written. The pages themselves are not needed here.
Result<std::uint32_t> read_page_count(std::string_view bytes, std::string_view name) {
  auto qpdf = domain::qpdf_functions();
  if (!qpdf) return make_error(qpdf.error());
  return (*qpdf)->read_pdf_page_count(bytes, name, domain::kWholePdfRead);
}

app::Answer export_pdf(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  auto output_path = path_arg(call, "outputPath");
  bool watermark = call.optional_arg<bool>("watermark").value_or(false);
  return task_job([project_path, output_path, watermark]() -> Result<std::string> {
    // The fingerprint is taken before the book is read, so the record only ever holds a count
    // that belongs to the files the typesetting read.
    std::optional<p::PreviewSource> before;
    return run_file_export(
        project_path, output_path,
        [&](model::Book& book) -> Result<std::string> {
          if (auto written = write_print_pdf_file(book, project_path, output_path, watermark); !written)
            return make_error(written.error());
          // The page count comes from the file as written; a file that does not read back only
          // means the preview record waits for the next run.
          if (auto bytes = p::read_whole_file(output_path, p::FileKind::Asset, p::Links::Follow))
            if (auto pages = read_page_count(*bytes, fs::path(output_path).filename().string()))
              p::refresh_preview_record(project_path, before, *pages);
          return json_text(output_path);
        },
        Apparatus::left_to_exporter, [&] { before = p::take_preview_fingerprint(project_path); });
  });
}

}  // namespace

void register_export_pdf_commands(app::AppContext& app) {
  app::register_command(app, "export_pdf", export_pdf);
}

}  // namespace sorvel::commands
