#include "src/export/common/branch_notices.hpp"

#include "src/export/common/branch_identity.hpp"

namespace sorvel::exporting {
namespace {

bool ascii_punctuation(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

// Every ASCII punctuation character escaped, so the label reads as text, not as Markdown.
std::string markdown_quote_line(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (ascii_punctuation(c)) out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

std::string text_branch_notice(const model::Book& book, std::string text) {
  const auto title = branch_identity_label(book);
  if (!title) return text;
  return *title + "\n" + std::string(branch_identity_for(book.metadata.language).notice) + "\n\n" + text;
}

std::string markdown_branch_notice(const model::Book& book, std::string text) {
  const auto title = branch_identity_label(book);
  if (!title) return text;
  return "> " + markdown_quote_line(*title) + "\n>\n> " +
         std::string(branch_identity_for(book.metadata.language).notice) + "\n\n" + text;
}

}  // namespace sorvel::exporting
