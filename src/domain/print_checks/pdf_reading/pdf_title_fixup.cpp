/*
 * Decides which of title and author need rewriting, encodes those and passes the bytes to qpdf;
 * when neither does, the bytes return without qpdf being asked for.
 */
#include "src/domain/print_checks/pdf_reading/pdf_title_fixup.hpp"

#include <algorithm>
#include <optional>

#include "pdfwriter/objects/pdf_objects.hpp"
#include "src/domain/qpdf_module/qpdf_functions.hpp"

namespace sorvel::domain {

namespace {

bool ascii(std::string_view text) {
  // The cast matters where `char` is signed: byte 0xE2 would be negative there and pass as ASCII.
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string utf16be_text_string(std::string_view utf8) { return pdfwriter::pdf_text_string(utf8).bytes; }

Result<std::string> fix_pdf_title_author(const model::Book& book, std::string bytes, std::string_view title) {
  const std::string& author = book.metadata.author_name;
  const bool set_title = model::carries_branch_mark(book) || !ascii(title);
  const bool set_author = !ascii(author);
  if (!set_title && !set_author) return bytes;
  auto qpdf = qpdf_functions();
  if (!qpdf) return make_error(qpdf.error());
  // An entry left empty here is one that needs no replacing.
  std::optional<std::string> title_text, author_text;
  if (set_title) title_text = utf16be_text_string(title);
  if (set_author) author_text = utf16be_text_string(author);
  return (*qpdf)->rewrite_title_author(std::move(bytes), title_text, author_text);
}

}  // namespace sorvel::domain
