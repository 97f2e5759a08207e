/*
 * Keeps a book and its derived-edition list in step although they are two separate files, using a
 * pending record that holds both versions of the book and the new list. Saving, loading and
 * updating the list each begin by settling a leftover record, so they start from a finished state.
 * Settlement compares the files on disk with the record and then either drops the record or
 * completes the list. The save applies the same record-to-book test as the settlement, so that a
 * record it writes can be settled later.
 */
#include "src/persistence/editions/derived_edition_save.hpp"

#include "json/text.hpp"
#include "model/series/document_copies.hpp"
#include "src/persistence/editions/derived_editions_file.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBookUnreadable = "This book could not be read, so the export was not recorded.";
constexpr std::string_view kPendingUnreadable =
    "A pending derived-edition save could not be read. The project was not changed.";
constexpr std::string_view kPendingDamaged =
    "A pending derived-edition save is damaged. The project was not changed.";
constexpr std::string_view kPendingInvalid =
    "A pending derived-edition save is not valid. The project was not changed.";
constexpr std::string_view kPendingUnverified =
    "A pending derived-edition save could not verify this project.";
constexpr std::string_view kPendingOtherBook =
    "A pending derived-edition save belongs to a different book. The project was not changed.";
constexpr std::string_view kPendingBookChanged =
    "The book changed while a derived-edition save was pending. The project was not changed.";
constexpr std::string_view kPendingNotRecovered =
    "The pending derived-edition record could not be recovered.";

fs::path transaction_path(const fs::path& project) { return project / kDerivedEditionTransactionFile; }

// A failure to remove it is left to the next settlement.
void remove_transaction(const fs::path& project) {
  // With an error code passed in, `fs::remove` reports failure there instead of throwing; a file
  // that is already gone is no failure either.
  std::error_code ignored;
  fs::remove(transaction_path(project), ignored);
  storage_step("derived-edition-transaction-removed");
}

Error text_of(std::string_view text) { return make_error(std::string(text)); }

// The two books are read with the book reader, so their companion preferences are too.
Result<model::DerivedEditionTransaction> visit_book_in_edition_transaction(std::string_view text) {
  return json::read_text<model::DerivedEditionTransaction>(text);
}

}  // namespace

// Whatever the JSON form leaves out cannot make two books differ. This is the test that tells the
// old book from the new one, both before a save and when an interrupted one is settled.
bool books_equal_as_json(const model::Book& a, const model::Book& b) {
  return json::to_value(a) == json::to_value(b);
}

Result<model::Book> read_book_for_editions(const fs::path& project) {
  auto loaded = load_project(project);
  if (!loaded) return text_of(kBookUnreadable);
  return std::move(loaded->book);
}

std::string project_error_text(const ProjectError& error) { return format_project_error(error); }

// Success also means that there was nothing to settle. The checks run first, and the list is
// written or the record removed only after all of them have passed.
Result<void> settle_pending_derived_edition_save(const fs::path& project) {
  StorageGuard guard = storage_lock();
  if (auto r = check_suggestion_recovery(project); !r) return r;
  if (auto r = ensure_no_pending_recovery(project); !r) return r;
  if (auto r = check_derived_edition_paths(project); !r) return r;
  auto info = followed_metadata(transaction_path(project));
  if (!info || !info->has_value()) return {};
  // The whole file: it holds two books, each of which may be as large as a book file can be.
  auto bytes = read_whole_file(transaction_path(project), FileKind::Book, Links::Refuse);
  if (!bytes) return text_of(kPendingUnreadable);
  auto pending = visit_book_in_edition_transaction(*bytes);
  if (!pending) return text_of(kPendingDamaged);
  const auto& editions = pending->editions.editions;
  // The record must be an exact member of its own list and fit the new book. Without these tests a
  // damaged pending file could be written out as the project's list further down.
  if (pending->version != 1 || !validate_derived_editions_file(pending->editions) ||
      std::find(editions.begin(), editions.end(), pending->record) == editions.end() ||
      !derived_edition_matches_book(pending->record, pending->book)) {
    return text_of(kPendingInvalid);
  }
  auto loaded = load_project(project);
  if (!loaded) return text_of(kPendingUnverified);
  // One id has to be shared by the book on disk and both books in the record, so a pending file
  // that came from another project's folder is not applied here.
  if (loaded->book.id != pending->book.id || loaded->book.id != pending->original_book.id)
    return text_of(kPendingOtherBook);
  for (const model::Book* book : {&pending->original_book, &pending->book}) {
    if (auto state = companion_book_state(project, *book); !state)
      return make_error(project_error_text(state.error()));
  }
  auto current = read_derived_editions_file(project);
  if (!current) return std::move(current).take_error();
  // Two cases need no more work. If the list is already the new one, the save got through its last
  // write and only the record was left. If the book is still the original, the new book never
  // arrived and the save counts as not made. When both recorded books are equal, the second case
  // applies even though the list was not yet written.
  if (*current == pending->editions || books_equal_as_json(loaded->book, pending->original_book)) {
    remove_transaction(project);
    return {};
  }
  // The list is still not the new one here, so only the new book may be on disk. A book that
  // equals neither version was changed in between, and the record stays.
  if (!books_equal_as_json(loaded->book, pending->book)) return text_of(kPendingBookChanged);
  // If this write fails the record is kept, so the next settlement can try the same step again.
  if (!store_derived_editions_file(project, pending->editions)) return text_of(kPendingNotRecovered);
  remove_transaction(project);
  return {};
}

// Changes only the copy in memory; writing it is left to the caller. The list is read after
// settling because settlement may itself have replaced the file.
Result<model::DerivedEditionsFile> upsert_derived_edition(const fs::path& project,
                                                          const model::DerivedEditionRecord& record) {
  if (auto settled = settle_pending_derived_edition_save(project); !settled)
    return std::move(settled).take_error();
  auto list = read_derived_editions_file(project);
  if (!list) return list;
  // Validation on reading allows one entry for each pair of base profile and kind, so the first
  // match is the only one. A new "large-print" record for base "p1" takes the old one's place and
  // keeps its position.
  auto same = std::find_if(list->editions.begin(), list->editions.end(), [&](const auto& r) {
    return r.base_profile_id == record.base_profile_id && r.kind == record.kind;
  });
  if (same != list->editions.end()) {
    *same = record;
  } else {
    list->editions.push_back(record);
  }
  return list;
}

Result<SavedDerivedEdition> save_derived_edition(const fs::path& project,
                                                 const model::DerivedEditionRecord& record,
                                                 const model::Book& expected_book, const model::Book& book) {
  // Held to the end, so that the comparison with the book on disk still holds when the new book is
  // written.
  StorageGuard guard = storage_lock();
  if (auto settled = settle_pending_derived_edition_save(project); !settled)
    return std::move(settled).take_error();
  auto current = read_book_for_editions(project);
  if (!current) return std::move(current).take_error();
  if (book.id != current->id || expected_book.id != book.id)
    return make_error("The open book changed before the derived edition could be saved.");
  if (!books_equal_as_json(*current, expected_book))
    return make_error("The book was edited after the derived edition was prepared. Nothing was saved.");
  if (auto state = companion_book_state(project, book); !state)
    return make_error(project_error_text(state.error()));
  // From here on the normalized record is used, so the book match, the list and the pending record
  // all see the same trimmed ISBN.
  auto normalized = normalize_derived_edition_record(record);
  if (!normalized) return std::move(normalized).take_error();
  if (!derived_edition_matches_book(*normalized, book))
    return make_error("The derived-edition relationship does not match the book and was not saved.");
  auto list = upsert_derived_edition(project, *normalized);
  if (!list) return std::move(list).take_error();

  const model::DerivedEditionTransaction pending{1, *normalized, *list, model::clone_book(expected_book),
                                                 model::clone_book(book)};
  std::string pending_text;
  json::write_pretty(pending, pending_text);
  // Up to this write a failure leaves the book and the list as they were after settling. It must
  // come before the book is touched, or a crash between the two later writes would leave nothing
  // to settle from.
  if (!write_file_atomically(transaction_path(project), pending_text))
    return make_error("The derived-edition save could not be prepared.");

  // The book is written back after a failed step; the list is never rolled back, it is last.
  auto roll_back = [&](std::string_view failure) -> Error {
    // Writes back the book read from disk at the start. If that fails too, the record stays: the
    // next settlement finds either the old book and drops the record, or the new one and completes
    // the list.
    if (save_updated_member_book(project, *current)) remove_transaction(project);
    return text_of(failure);
  };
  if (!save_updated_member_book(project, book))
    return roll_back("The derived-edition book could not be saved.");
  if (!store_derived_editions_file(project, *list))
    return roll_back("The derived-edition record could not be saved.");
  // Removed last. After a crash just before this line the list equals the recorded one, so
  // settlement only has to drop the record.
  remove_transaction(project);
  return SavedDerivedEdition{std::move(*list), book};
}

Result<model::DerivedEditionsFile> load_derived_editions(const fs::path& project) {
  if (auto settled = settle_pending_derived_edition_save(project); !settled)
    return std::move(settled).take_error();
  // The book is read only as a test and then discarded: a project whose book does not load gives
  // that error instead of a list.
  if (auto book = read_book_for_editions(project); !book) return std::move(book).take_error();
  return read_derived_editions_file(project);
}

}  // namespace sorvel::persistence
