// The audiobook script package: a new dated folder in the book's exports with the credits, every
// narration script as spoken text and SSML, a pronunciation sheet and a manifest. Text only: no
// audio is made here.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "model/narration/narration_record.hpp"

namespace sorvel::exporting {

// The title exports show: the book's title, marked " — <label>" for a branch or a companion
// version (never twice).
std::string export_book_title(const model::Book& book);

// Writes the package into <project>/exports/<date>-audiobook (or "-2", "-3", … when taken). It is
// written under a hidden name and takes its dated name by one rename only when whole; a file that
// cannot be written is listed with its error and the others are still written.
Result<model::AudiobookExportResult> export_audiobook_package(const model::Book& book,
                                                              const std::filesystem::path& project);

}  // namespace sorvel::exporting
