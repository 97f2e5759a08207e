/*
 * Chains the steps that ready the book for one composition pass: a step reads the newest copy and
 * stores its own result over it, so later steps see the earlier changes. A step that gives no new
 * book leaves the copy as it was, and when none gives one `book` stays empty and the caller's book
 * stands.
 */
#include "src/export/print/driver/print_working_copy.hpp"

#include "src/domain/layout/styles/pro_typography.hpp"
#include "src/export/common/folders/export_preparation.hpp"
#include "src/export/common/sections/note_numbering.hpp"
#include "src/export/print/driver/document_builder.hpp"
#include "src/export/print/notes/endnote_gathering.hpp"
#include "src/persistence/apparatus/apparatus_store.hpp"

namespace sorvel::print {

Result<PrintWorkingCopy> prepare_print_working_copy(const model::Book& book,
                                                    const std::filesystem::path& project_folder,
                                                    const domain::apparatus::IndexMarkPageMaps& index_page_maps) {
  PrintWorkingCopy working;
  // Looked up afresh for each step: the caller's book until a step has stored a copy, then that
  // copy, which the next `take` overwrites in place.
  const auto newest = [&]() -> const model::Book& { return working.book ? *working.book : book; };
  const auto take = [&](std::optional<model::Book>&& changed) {
    if (changed) working.book = std::move(*changed);
  };
  auto prepared = exporting::prepare_book_for_export(book);
  if (!prepared) return make_error(prepared.error());
  take(std::move(*prepared));
  auto framed = domain::pro_typography_frames(newest(), is_large_print_edition(newest()), false);
  if (!framed) return make_error(framed.error());
  take(std::move(*framed));
  const model::ApparatusFile apparatus = persistence::load_apparatus_file(project_folder);
  // Stored without `take` because the flag has to be raised together with the new copy.
  if (auto rendered = domain::apparatus::append_apparatus_back_matter(newest(), apparatus, index_page_maps)) {
    working.apparatus_applied = true;
    working.book = std::move(*rendered);
  }
  // The book's notes section goes after the bibliography and the index.
  take(gather_endnotes_for_print(newest()));
  // Numbered last, once the apparatus has set its citation notes into the text.
  take(exporting::number_notes(newest()));
  return working;
}

}  // namespace sorvel::print
