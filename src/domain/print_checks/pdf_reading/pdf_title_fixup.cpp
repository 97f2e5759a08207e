#include "src/domain/print_checks/pdf_reading/pdf_title_fixup.hpp"

#include <algorithm>
#include <optional>

#include "model/story/utf.hpp"
#include "src/domain/qpdf_module/qpdf_functions.hpp"

namespace sorvel::domain {

namespace {

bool ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void put16(std::string& out, unsigned unit) {
  out += static_cast<char>(unit >> 8);
  out += static_cast<char>(unit & 0xff);
}

}  // namespace

std::string utf16be_text_string(std::string_view utf8) {
  std::string out = "\xfe\xff";
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t c = model::utf::next(utf8, i);
    if (c >= 0x10000) {
      c -= 0x10000;
      put16(out, 0xd800 + (c >> 10));
      put16(out, 0xdc00 + (c & 0x3ff));
    } else {
      put16(out, c);
    }
  }
  return out;
}

Result<std::string> fix_pdf_title_author(std::string bytes, std::string_view title, std::string_view author,
                                         bool always_title) {
  const bool set_title = always_title || !ascii(title);
  const bool set_author = !ascii(author);
  if (!set_title && !set_author) return bytes;
  auto qpdf = qpdf_functions();
  if (!qpdf) return make_error(qpdf.error());
  std::optional<std::string> title_text, author_text;
  if (set_title) title_text = utf16be_text_string(title);
  if (set_author) author_text = utf16be_text_string(author);
  return (*qpdf)->rewrite_title_author(std::move(bytes), title_text, author_text);
}

}  // namespace sorvel::domain
