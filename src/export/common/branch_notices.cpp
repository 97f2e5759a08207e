/*
 * Prepends the book's identity label and localized notice to plain or Markdown text.
 */
#include "src/export/common/branch_notices.hpp"

#include "src/export/common/branch_identity.hpp"
#include "src/persistence/world/portable_media/portable_image_links.hpp"

namespace sorvel::exporting {

std::string text_branch_notice(const model::Book& book, std::string text) {
  const auto title = branch_identity_label(book);
  if (!title) return text;
  return *title + "\n" + std::string(branch_identity_for(book.metadata.language).notice) + "\n\n" + text;
}

std::string markdown_branch_notice(const model::Book& book, std::string text) {
  const auto title = branch_identity_label(book);
  if (!title) return text;
  // The bare ">" line keeps title and notice as two paragraphs of one quote; the blank line after
  // it ends the quote before the text.
  return "> " + persistence::escape_markdown_text(*title) + "\n>\n> " +
         std::string(branch_identity_for(book.metadata.language).notice) + "\n\n" + text;
}

}  // namespace sorvel::exporting
