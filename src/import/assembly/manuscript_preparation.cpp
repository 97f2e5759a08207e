/*
 * Reads a manuscript into a prepared book: prepare_manuscript checks the format against the
 * source, calls the reader for that format, and then reads the comments against the finished book.
 * A failure ends the work at once with an error string, in many cases a code that
 * coded_import_error joins to the file name. The name helpers look at the last path component
 * alone, and the two that give an extension differ: one serves the format check, the stricter one
 * the choice of a re-import format.
 */
#include "src/import/assembly/manuscript_preparation.hpp"

#include <sys/stat.h>

#include "json/text.hpp"
#include "json/utf8/ascii_case.hpp"
#include "json/utf8/lenient_utf8.hpp"
#include "src/import/comments/manuscript_comments.hpp"
#include "src/import/docx_importer/docx_importer.hpp"
#include "src/import/formats/epub_importer.hpp"
#include "src/import/formats/markdown_importer.hpp"
#include "src/import/formats/odt_importer.hpp"
#include "src/import/formats/rtf_manuscript.hpp"
#include "src/import/formats/text_importer.hpp"
#include "src/import/portable/portable_bundle.hpp"
#include "src/import/scrivener/scrivener_reader.hpp"
#include "src/persistence/files/file_system.hpp"

namespace sorvel::importers {
std::optional<std::string> last_path_component(const std::filesystem::path& path) {
  std::string_view text = path.native();
  // Each turn cuts one trailing piece: "Novel.scriv/./" loses "/", then "/.", which leaves
  // "Novel.scriv". A lone "." is cut to nothing, but a period that ends a longer name, as in
  // "Novel.", stays.
  while (!text.empty() && (text.back() == '/' || text.ends_with("/.") || text == "."))
    text.remove_suffix(text == "." ? 1 : (text.back() == '/' ? 1 : 2));
  const auto slash = text.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? text : text.substr(slash + 1);
  if (name.empty() || name == "..") return std::nullopt;
  return std::string(name);
}

std::string extension_of(const std::filesystem::path& path) {
  // After the last period of the name, so ".md" counts as Markdown (path::extension() gives it none).
  const std::string name = last_path_component(path).value_or("");
  const auto period = name.rfind('.');
  if (period == std::string::npos) return "";
  std::string extension = name.substr(period + 1);
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return extension;
}

std::string path_extension(const std::filesystem::path& path) {
  const std::string name = last_path_component(path).value_or("");
  const auto period = name.rfind('.');
  if (period == std::string::npos || period == 0) return "";
  // Only the extension has to be text: "Café.md" in a Latin-1 name is still Markdown.
  const std::string_view extension = std::string_view(name).substr(period + 1);
  if (!json::is_valid_utf8(extension)) return "";
  return json::ascii_lower(extension);
}

std::string coded_import_error(std::string_view code, const std::filesystem::path& path) {
  const auto name = last_path_component(path);
  if (!name) return std::string(code);
  // A file name may hold bytes that are not valid UTF-8, so they are replaced before the name goes
  // into the message.
  return std::string(code) + ":" + json::replace_invalid_utf8(*name);
}

namespace {

// Links followed; a name holding a NUL names no folder (the system call would look at the part
// before the NUL).
bool is_existing_folder(const std::filesystem::path& path) {
  // A failed lookup and one that finds nothing both count as no folder. The order matters, as each
  // check makes the next access valid.
  auto info = persistence::followed_metadata(path);
  return info && info->has_value() && S_ISDIR((*info)->st_mode);
}

}  // namespace

Result<void> check_manuscript_format(const std::filesystem::path& source, const std::string& format) {
  const std::string extension = extension_of(source);
  // A Scrivener project may be given as its .scrivx file or as a folder, and the disk is looked at
  // only when the extension does not settle it. A portable source fits under any name. An unknown
  // format never fits, so the last branch of prepare_manuscript is reached by "txt" alone.
  const bool fits = (format == "docx" && extension == "docx") || (format == "odt" && extension == "odt") ||
                    (format == "md" && (extension == "md" || extension == "markdown")) ||
                    (format == "epub" && extension == "epub") || (format == "rtf" && extension == "rtf") ||
                    (format == "txt" && extension == "txt") ||
                    (format == "scriv" && (extension == "scrivx" || is_existing_folder(source))) ||
                    format == "portable";
  if (!fits) return make_error(coded_import_error("IMPORT_UNSUPPORTED", source));
  return {};
}

std::string import_error_from_reader(const ImportError& error, const std::filesystem::path& source) {
  // A code alone would not tell the author which picture to mend, so this one is said in words.
  if (error.picture) {
    // A path without a file name still gives a whole sentence, which then begins with "The
    // manuscript could not be imported".
    const auto name = last_path_component(source);
    return json::replace_invalid_utf8(name.value_or("The manuscript")) +
           " could not be imported: its picture " + json::replace_invalid_utf8(*error.picture) +
           " is missing from the file or damaged. Save it again from the program that made it, with its "
           "pictures, then import it.";
  }
  switch (error.kind) {
    case ImportError::Kind::TrackedChanges:
      return error.text();
    case ImportError::Kind::Io:
      return coded_import_error("IMPORT_CANNOT_READ", source);
    case ImportError::Kind::Zip:
      return coded_import_error("IMPORT_NOT_THIS_FORMAT", source);
    case ImportError::Kind::Xml:
    case ImportError::Kind::Failed:
      break;
  }
  // The remaining kinds are told apart by the wording of the error text, with case respected, so
  // rewording an error can change its code. The zip phrases are tried first: a text with both "not
  // a zip" and "content.xml" gives IMPORT_NOT_THIS_FORMAT.
  const std::string text = error.text();
  if (text.find("invalid Zip") != std::string::npos || text.find("not a zip") != std::string::npos ||
      text.find("Invalid zip") != std::string::npos)
    return coded_import_error("IMPORT_NOT_THIS_FORMAT", source);
  if (text.find("word/document.xml") != std::string::npos || text.find("content.xml") != std::string::npos)
    return coded_import_error("IMPORT_UNREADABLE_CONTENT", source);
  return coded_import_error("IMPORT_FAILED", source);
}

Result<PreparedManuscript> prepare_manuscript(const std::filesystem::path& source,
                                              const std::filesystem::path& staging, const std::string& format,
                                              ChapterSplit split, const ImportProgress& progress) {
  if (auto fits = check_manuscript_format(source, format); !fits) return std::move(fits).take_error();
  PreparedManuscript prepared;
  if (format == "docx" || format == "odt" || format == "epub") {
    // The EPUB reader takes no chapter split and is handed the dropped-picture count to fill in;
    // for DOCX and ODT that count stays 0.
    auto book = format == "docx"  ? import_docx(source, staging, split, progress)
                : format == "odt" ? import_odt(source, staging, split, progress)
                                  : import_epub(source, staging, progress, &prepared.pictures_dropped);
    if (auto* failure = std::get_if<ImportError>(&book))
      return make_error(import_error_from_reader(*failure, source));
    prepared.book = std::move(std::get<model::Book>(book));
  } else if (format == "md") {
    auto imported = import_markdown(source, staging, split, progress);
    if (!imported) return make_error(coded_import_error("IMPORT_CANNOT_READ", source));
    prepared.book = std::move(imported->book);
    prepared.pictures_dropped = imported->pictures_dropped;
  } else if (format == "rtf") {
    auto imported = read_rtf_manuscript(source, staging, progress);
    // Searching backwards from position 0 tests only the start of the error text, so "Cannot read"
    // further along does not count.
    if (!imported)
      return make_error(coded_import_error(
          imported.error().rfind("Cannot read", 0) == 0 ? "IMPORT_CANNOT_READ" : "IMPORT_NOT_THIS_FORMAT",
          source));
    prepared.book = std::move(imported->book);
    prepared.pictures_dropped = imported->pictures_dropped;
  } else if (format == "scriv") {
    auto imported = read_scrivener_manuscript(source, staging, progress);
    // The reader's own error is passed on unchanged, as for a portable bundle below, with no code
    // or file name added here.
    if (!imported) return std::move(imported).take_error();
    prepared.book = std::move(imported->book);
    prepared.unreadable = std::move(imported->unreadable);
    prepared.left_behind = std::move(imported->left_behind);
    prepared.pictures_dropped = imported->pictures_dropped;
    prepared.left_behind_documents = imported->left_behind_documents;
  } else if (format == "portable") {
    auto book = read_portable_bundle(source, staging);
    if (!book) return std::move(book).take_error();
    prepared.book = std::move(*book);
  } else {
    auto book = read_text_manuscript(source, split, progress);
    if (!book) return make_error(coded_import_error("IMPORT_CANNOT_READ", source));
    prepared.book = std::move(*book);
  }
  // Comes last because the comments are read against the finished book; anything that sets or
  // replaces the book has to happen before this.
  auto comments = read_manuscript_comments(source, format, prepared.book);
  prepared.comments = std::move(comments.comments);
  prepared.comments_dropped = comments.dropped;
  return prepared;
}

// Narrower than the formats prepare_manuscript accepts: "novel.epub" can be imported but gives
// nothing here, and the same goes for a .scrivx file.
std::optional<model::ReimportFormat> reimport_format_from_extension(const std::filesystem::path& source) {
  const std::string extension = path_extension(source);
  if (extension == "docx") return model::ReimportFormat::docx;
  if (extension == "odt") return model::ReimportFormat::odt;
  if (extension == "md" || extension == "markdown") return model::ReimportFormat::markdown;
  if (extension == "rtf") return model::ReimportFormat::rtf;
  if (extension == "txt") return model::ReimportFormat::txt;
  return std::nullopt;
}

}  // namespace sorvel::importers
