// Plain text into chapters: heading lines ("Chapter 12", "PROLOGUE", "THE END") start chapters,
// blank lines end paragraphs, and the lines of a paragraph join with single spaces.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "src/import/import_types.hpp"

namespace sorvel::importers {

// The bytes as text: unchanged when they are UTF-8, else every invalid sequence as U+FFFD.
std::string decode_text_lossy(std::string_view bytes);

std::vector<model::Section> split_text_into_chapters(std::string_view text, bool recognise_headings,
                                                     const std::string& default_title);

// A new book from text: headings recognised unless `split` is Never, in which case the whole
// text is one chapter titled `single_title`.
model::Book text_to_book(std::string_view text, std::string title, ChapterSplit split, const std::string& single_title);

// Reads a UTF-8 text file ("Cannot read file: …" otherwise) into a new book titled after it.
Result<model::Book> read_text_manuscript(const std::filesystem::path& path, ChapterSplit split,
                                         const ImportProgress& progress);

// The whole file for a manuscript reader, or "Cannot read file: " and the reason.
Result<std::string> read_manuscript_bytes(const std::filesystem::path& path);

// The file name's title, or "Imported Book" when it gives none.
std::string book_title_from_path(const std::filesystem::path& path);

}  // namespace sorvel::importers
