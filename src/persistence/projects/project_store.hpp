// Loading a project into memory and writing a book back: the loader every feature uses, and
// the checks that keep a stored book from being overwritten by an older or mismatched copy.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "model/book/book.hpp"
#include "src/persistence/projects/project_error.hpp"

namespace sorvel::persistence {

struct LoadedProject {
  model::ProjectManifest manifest;
  model::Book book;
  model::StylesFile styles;
};

// Turns the book file's text into the book. The default parses it whole; opening a large book
// by its outline passes one that leaves most blocks in the text (it may keep the text).
using BookReader = std::function<Result<model::Book>(std::string& text)>;

// The book file and the styles file, read whole under the storage lock.
ProjectResult<model::Book> read_book_file(const std::filesystem::path& path, const BookReader* reader = nullptr);
ProjectResult<model::StylesFile> read_styles_file(const std::filesystem::path& path);

// Why a load refuses a branch working copy whose book is not the branch's (an invalid manifest).
inline constexpr const char* kBookBranchMismatch = "The book does not match its experimental branch snapshot";

// Runs the recoveries and the gates, then reads manifest, book and styles (styles built from the
// book when its file is missing). Changes nothing on disk beyond what a recovery finishes.
ProjectResult<LoadedProject> load_project(const std::filesystem::path& folder, const BookReader* reader = nullptr);

// Walks sections (into volumes) for playlist and listening-cue blocks: refuses a revision other
// than 1 and sets `found_music` when it meets one. The book form walks its box-set books too.
Result<void> check_music_versions(const std::vector<model::Section>& sections, bool& found_music);
// The book's own form answers whether it met any music.
Result<bool> check_bible_source_music(const model::Book& book);

// The saved file's view: every playlist or listening-cue block, in its outline and in each
// box-set book's, must carry the JSON number 1 as its revision, else the refusal that keeps the
// newer file unchanged.
Result<void> check_saved_music(const model::StoredBookView& stored);

// The book must agree with the experimental branch whose working copy the folder is; a book
// that claims a branch outside a working copy is refused.
ProjectStatus companion_book_state(const std::filesystem::path& folder, const model::Book& book);

// Music check, then raises a version "1" manifest to "2" when the book holds music. Does not
// write the book.
ProjectStatus save_book_file(const std::filesystem::path& folder, const model::Book& book);

// Compares the stored book with the one about to replace it; writes nothing.
ProjectStatus save_book_file_checked(const std::filesystem::path& book_path, const model::Book& book);

// The save of the book the author holds: under one hold of the storage lock, the gates and the
// checks above, then the book file and after it the manifest (new updatedAt, version "2" with
// music).
//
// With `commit`, the checks are made the same way but nothing of the book is written here: the
// book's text and the manifest to write after it are handed to `commit` (the series rename
// plan writes them in its one transaction with every other file of the plan).
struct MemberBookFiles {
  std::string book_file;  // the manifest's `bookFile`, inside the project folder
  std::string book_text;
  model::ProjectManifest manifest;
};
using MemberBookCommit = std::function<ProjectStatus(MemberBookFiles files)>;
ProjectStatus save_updated_member_book(const std::filesystem::path& folder, const model::Book& book,
                                       const MemberBookCommit& commit = {});

// Stores book, styles and manifest (three separate atomic replacements, in that order).
ProjectStatus save_project_files(const std::filesystem::path& folder, const model::Book& book,
                                 const model::StylesFile& styles);

}  // namespace sorvel::persistence
