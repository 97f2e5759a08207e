// Saving a derived edition together with the book it belongs to. The book and
// `derived-editions.json` must agree, so a save first writes the pending-save record
// `.derived-editions-transaction.json` (both books and the whole new list), then the book, then
// the list, then removes the record. Whatever a crash leaves is settled by the next derived-edition
// command or the next opening of the book: the list is written only when the book on disk is the
// new one, and the book is never written by the settlement.
#pragma once

#include <filesystem>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "model/book/derived_editions.hpp"
#include "src/persistence/projects/project_error.hpp"

namespace sorvel::persistence {

struct SavedDerivedEdition {
  model::DerivedEditionsFile editions;
  model::Book book;
};

// Two books are equal when their value forms are.
bool books_equal_as_json(const model::Book& a, const model::Book& b);

// The project's book as on disk; any load failure reads "This book could not be read, so the
// export was not recorded." (the cause is not passed on).
Result<model::Book> read_book_for_editions(const std::filesystem::path& project);

std::string project_error_text(const ProjectError& error);

// Settles an interrupted save, if any; a failure leaves the pending-save record where it is.
Result<void> settle_pending_derived_edition_save(const std::filesystem::path& project);

// The list with `record` in place of the one of the same base profile and kind, or at the end.
Result<model::DerivedEditionsFile> upsert_derived_edition(const std::filesystem::path& project,
                                                          const model::DerivedEditionRecord& record);

// Saves `book` and `record` while the book on disk still equals `expected_book`.
Result<SavedDerivedEdition> save_derived_edition(const std::filesystem::path& project,
                                                 const model::DerivedEditionRecord& record,
                                                 const model::Book& expected_book, const model::Book& book);

// The list for the editions panel, after settling an interrupted save.
Result<model::DerivedEditionsFile> load_derived_editions(const std::filesystem::path& project);

}  // namespace sorvel::persistence
