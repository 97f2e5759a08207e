#include "src/export/preview/screen_reader.hpp"

#include <cstdint>
#include <limits>

#include "json/text.hpp"
#include "src/archive/zip_reader.hpp"
#include "src/export/epub/epub_package.hpp"
#include "src/export/preview/spoken_items.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/projects/project_paths.hpp"
#include "src/persistence/projects/project_store.hpp"

namespace sorvel::exporting {
namespace fs = std::filesystem;

namespace {

// Removes the working folder however the preview ends; a folder that will not go is left.
struct WorkingFolder {
  fs::path path;
  ~WorkingFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// The EPUB was written by this preview a moment ago into its own folder: it is read whole, with
// none of the caps that guard archives from elsewhere (a long chapter of one repeated line packs
// far tighter than any bomb ratio).
archive::ZipLimits own_epub_limits() {
  constexpr std::uint64_t kAny = std::numeric_limits<std::uint64_t>::max();
  archive::ZipLimits limits;
  limits.max_entries = kAny;
  limits.max_entry_size = kAny;
  limits.max_total_size = kAny;
  limits.max_ratio = 0;
  limits.max_archive_size = kAny;
  return limits;
}

}  // namespace

Result<std::string> read_preview_epub(const PreviewDocument& preview, const std::string& language) {
  // A file that will not open is told apart from one that opens and holds no readable package.
  const archive::ZipLimits limits = own_epub_limits();
  auto opened = persistence::open_for_reading(preview.epub, persistence::Links::Follow,
                                              std::numeric_limits<std::uint64_t>::max());
  if (opened.problem != persistence::OpenProblem::None) return make_error("The EPUB could not be opened.");
  auto archive = archive::ZipArchive::from_open_file(std::move(opened.file), limits);
  if (!archive) return make_error("The EPUB could not be read.");
  // An entry that is there but cannot be opened or read is unreadable, not missing.
  auto document_index = archive->find("OEBPS/" + preview.document);
  if (!document_index) return make_error("The generated EPUB did not contain the section document it reported.");
  constexpr const char* kDocumentUnreadable = "The section document could not be read.";
  if (!archive->open_entry(*document_index)) return make_error(kDocumentUnreadable);
  auto document = archive->read(*document_index);
  if (!document || !json::is_valid_utf8(*document)) return make_error(kDocumentUnreadable);
  auto package_index = archive->find("OEBPS/content.opf");
  if (!package_index) return make_error("The generated EPUB has no package metadata file.");
  constexpr const char* kPackageUnreadable = "The generated EPUB metadata could not be read.";
  if (!archive->open_entry(*package_index)) return make_error(kPackageUnreadable);
  auto package = archive->read(*package_index);
  if (!package || !json::is_valid_utf8(*package)) return make_error(kPackageUnreadable);
  return screen_reader_script_json(read_spoken_items(*document, language), read_accessibility_metadata(*package));
}

Result<PreviewDocument> export_preview_epub(const model::Book& book, const fs::path& project, const fs::path& preview,
                                            const std::string& section_id) {
  auto written = export_epub_for_targets(book, project, preview, false, nullptr);
  if (!written) return std::move(written).take_error();
  for (const EpubWritten& file : *written)
    for (const auto& [id, document] : file.sections)
      if (id == section_id) return PreviewDocument{file.path, document};
  return make_error("That section is not in the exported book — it may be excluded from this format.");
}

Result<std::string> build_screen_reader_script(const std::string& project_path, const std::string& section_id) {
  auto project = persistence::require_existing_project_dir(project_path);
  if (!project) return std::move(project).take_error();
  auto loaded = persistence::load_project(*project);
  if (!loaded) return make_error("The saved book could not be read.");
  const model::Book& book = loaded->book;
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (ec) return make_error("A working folder could not be made.");
  WorkingFolder folder{temp / ("sorvel-sr-" + persistence::new_uuid_v4())};
  if (!fs::create_directories(folder.path, ec) || ec) {
    folder.path.clear();  // not ours to remove
    return make_error("A working folder could not be made.");
  }
  auto preview = export_preview_epub(book, *project, folder.path / "preview.epub", section_id);
  if (!preview) return make_error("The EPUB could not be made, so there is nothing to read: " + preview.error());
  return read_preview_epub(*preview, book.metadata.language);
}

}  // namespace sorvel::exporting
