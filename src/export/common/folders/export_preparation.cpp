/*
 * Builds the export copy in stages, each working on the newest copy so far: branch marking, named
 * styles, then text frames for the text exports. An empty optional from a stage means the book
 * before it still stands.
 */
#include "src/export/common/folders/export_preparation.hpp"

#include "src/domain/layout/styles/pro_typography.hpp"
#include "src/export/common/branch_identity.hpp"

namespace sorvel::exporting {

Result<std::optional<model::Book>> prepare_book_for_export(const model::Book& book) {
  auto marked = mark_branch_export(book);
  if (!marked) return std::move(marked).take_error();
  // Styles are applied on top of the marked copy, so returning the styled one alone is enough.
  if (std::optional<model::Book> styled = domain::apply_pro_styles(*marked ? **marked : book)) return styled;
  return std::move(*marked);
}

Result<std::optional<model::Book>> prepare_book_for_text_export(const model::Book& book) {
  auto prepared = prepare_book_for_export(book);
  if (!prepared) return std::move(prepared).take_error();
  auto framed = domain::pro_typography_frames(*prepared ? **prepared : book, false, true);
  if (!framed) return std::move(framed).take_error();
  if (*framed) return std::move(*framed);
  return std::move(*prepared);
}

}  // namespace sorvel::exporting
