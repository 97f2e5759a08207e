/*
 * Runs the branch marking before one of two domain preparations, passed in as a function pointer,
 * and hands back the newest copy that exists.
 */
#include "src/export/common/export_preparation.hpp"

#include "src/domain/layout/styles/pro_typography.hpp"
#include "src/export/common/branch_identity.hpp"

namespace sorvel::exporting {
namespace {

using Prepare = Result<std::optional<model::Book>> (*)(const model::Book&);

Result<std::optional<model::Book>> marked_then(const model::Book& book, Prepare prepare) {
  auto marked = mark_branch_export(book);
  if (!marked) return std::move(marked).take_error();
  auto prepared = prepare(*marked ? **marked : book);
  if (!prepared) return std::move(prepared).take_error();
  // This copy was made from the marked book when there was one, so it replaces it; otherwise the
  // marked copy goes out, or nothing.
  if (*prepared) return std::move(*prepared);
  return std::move(*marked);
}

}  // namespace

Result<std::optional<model::Book>> prepare_marked_book_for_export(const model::Book& book) {
  return marked_then(book, domain::prepare_book_for_export);
}

Result<std::optional<model::Book>> prepare_marked_book_for_text_export(const model::Book& book) {
  return marked_then(book, domain::prepare_book_for_text_export);
}

}  // namespace sorvel::exporting
