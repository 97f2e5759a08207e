// The screen-reader preview of one section: the book exported as its EPUB into a private working
// folder, the section's document read back from the package and turned into announcements, and
// the package's accessibility claims beside them. The working folder is always removed.
#pragma once

#include <filesystem>
#include <string>

#include "json/result.hpp"
#include "model/book/book.hpp"

namespace sorvel::exporting {

struct PreviewDocument {
  std::filesystem::path epub;
  std::string document;  // the file name of the section's document inside OEBPS/
};

// Exports the book as the EPUB export does and finds the first written file that holds the
// section.
Result<PreviewDocument> export_preview_epub(const model::Book& book, const std::filesystem::path& project,
                                            const std::filesystem::path& preview, const std::string& section_id);

// The script of a preview already written: the section's document and the package's accessibility
// metadata read back from the EPUB, or the sentence naming the step that failed.
Result<std::string> read_preview_epub(const PreviewDocument& preview, const std::string& language);

// The answer of `screen_reader_script` as JSON text: the project folder checked, its saved book
// loaded (the EPUB run adds the apparatus itself), exported and read; or the sentence that says
// what went wrong.
Result<std::string> build_screen_reader_script(const std::string& project_path, const std::string& section_id);

}  // namespace sorvel::exporting
