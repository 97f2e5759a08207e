/*
 * Maps each release format to the exporter that makes it, and runs a whole preset through that
 * mapping. Settings that a format needs are changed on a copy of the book, so one product's
 * settings do not reach the next. The batch takes the storage lock, checks both places for a
 * pending recovery, and then turns each export's outcome into a result entry instead of stopping
 * at a failure.
 */
#include "src/commands/release/release_formats.hpp"

#include "src/commands/exports/export_pdf.hpp"
#include "src/export/common/folders/export_folders.hpp"
#include "src/export/epub/epub_package.hpp"
#include "src/export/release/release_names.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::commands {
namespace {

namespace fs = std::filesystem;
using model::ReleaseFormat;

Result<void> export_epub_for_platform(const model::Book& book, const fs::path& project,
                                      const fs::path& output, model::EpubTarget target, bool review_edition,
                                      bool watermark) {
  // The caller's book is const and serves the next format too, so the single target and the review
  // flag go into a copy. The flag is only switched on here: a book whose own settings already have
  // it on keeps it for the other formats.
  model::Book copy = book;
  copy.export_settings.epub.targets = std::vector<model::EpubTarget>{target};
  if (review_edition) copy.export_settings.epub.arc = true;
  auto written = exporting::export_epub_for_targets(copy, project, output, watermark, nullptr);
  if (!written) return std::move(written).take_error();
  return {};
}

}  // namespace

Result<void> export_release_artifact(const model::Book& book, const fs::path& project,
                                     const fs::path& output, ReleaseFormat format, bool watermark) {
  switch (format) {
    case ReleaseFormat::kindle_epub:
      return export_epub_for_platform(book, project, output, model::EpubTarget::kindle, false, watermark);
    case ReleaseFormat::apple_epub:
      return export_epub_for_platform(book, project, output, model::EpubTarget::apple, false, watermark);
    case ReleaseFormat::kobo_epub:
      return export_epub_for_platform(book, project, output, model::EpubTarget::kobo, false, watermark);
    case ReleaseFormat::generic_epub:
      return export_epub_for_platform(book, project, output, model::EpubTarget::generic, false, watermark);
    case ReleaseFormat::arc_epub:
      return export_epub_for_platform(book, project, output, model::EpubTarget::generic, true, watermark);
    case ReleaseFormat::print_pdf:
      return write_print_pdf_file(book, project, output, watermark);
    case ReleaseFormat::large_print_pdf: {
      model::Book copy = book;
      // A reference into the copy, so assigning it changes the settings the exporter reads. A name
      // such as "6 x 9 Large Print" stays as it is; "6 x 9" or an unset name becomes "Large
      // Print".
      auto& name = copy.export_settings.print.trim_size_name;
      if (!name || name->find("Large Print") == std::string::npos) name = "Large Print";
      return write_print_pdf_file(copy, project, output, watermark);
    }
  }
  // Reached only by a value outside the listed cases, since each case returns.
  return make_error("Unknown release format.");
}

Result<std::vector<ReleaseArtifactResult>> export_release_artifacts(const model::Book& book,
                                                                    const fs::path& project,
                                                                    const model::ReleasePreset& preset,
                                                                    const fs::path& pack_folder,
                                                                    const ProgressSink& progress) {
  namespace p = sorvel::persistence;
  // The callers in release_pack.cpp already hold a guard when they get here, so the lock has to be
  // one that the same thread can take again.
  p::StorageGuard guard = p::storage_lock();
  if (auto r = p::ensure_output_outside_pending_recovery(project); !r) return std::move(r).take_error();
  // The created folder stays, empty, when it is refused.
  if (auto r = p::ensure_output_outside_pending_recovery(pack_folder); !r) return std::move(r).take_error();
  // File names carry the local date; the folder was named by the UTC date.
  const std::string date = exporting::local_date_text();
  std::vector<ReleaseArtifactResult> results;
  const auto& formats = preset.formats;
  for (std::size_t i = 0; i < formats.size(); ++i) {
    // The date was read once before the loop, so a batch that runs past midnight still gives all
    // its files the same date.
    const fs::path path = pack_folder / exporting::release_artifact_file_name(book, formats[i], date);
    auto written = export_release_artifact(book, project, path, formats[i], preset.watermark);
    ReleaseArtifactResult result{exporting::release_format_name(formats[i]), written.ok(),
                                 written ? persistence::path_display_text(path) : written.error()};
    // The index counts from 0: three formats report 0, 1 and 2 of 3. The call comes before the
    // move below, which empties result, and an empty ProgressSink would throw here.
    progress({result.artifact, i, formats.size(), result.ok});
    results.push_back(std::move(result));
  }
  return results;
}

}  // namespace sorvel::commands
