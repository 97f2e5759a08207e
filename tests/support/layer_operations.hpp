// A layer's operations as a reader of its content sees them: operations that went onto the
// layer written (text drawn in an embedded face) read back into operators and operands, the
// others as they are. Numbers read as reals, hexadecimal strings as their bytes.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "pdfwriter/pdf_document.hpp"

namespace sorvel::test_support {

namespace layer_operations_detail {

inline int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

// One operand starting at `at` (past any blank), or nothing when an operator starts there.
inline bool read_operand(std::string_view text, std::size_t& at, pdfwriter::PdfObject& out) {
  namespace pw = pdfwriter;
  const char c = text[at];
  if (c == '/') {
    std::size_t end = at + 1;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) &&
           std::string_view("/[]<>()").find(text[end]) == std::string_view::npos)
      ++end;
    out = pw::pdf_name(std::string(text.substr(at + 1, end - at - 1)));
    at = end;
    return true;
  }
  if (c == '<') {
    std::string bytes;
    std::size_t end = text.find('>', at);
    for (std::size_t i = at + 1; i + 1 < end; i += 2)
      bytes += static_cast<char>(hex_value(text[i]) * 16 + hex_value(text[i + 1]));
    out = pw::PdfString{bytes, true};
    at = end + 1;
    return true;
  }
  if (c == '[') {
    pw::PdfArray array;
    ++at;
    while (at < text.size()) {
      while (at < text.size() && text[at] == ' ') ++at;
      if (text[at] == ']') {
        ++at;
        break;
      }
      pw::PdfObject item;
      if (!read_operand(text, at, item)) break;
      array.items.push_back(std::move(item));
    }
    out = std::move(array);
    return true;
  }
  if (c == '-' || c == '.' || std::isdigit(static_cast<unsigned char>(c))) {
    char* end = nullptr;
    const std::string number(text.substr(at, text.find_first_of(" \n]", at) - at));
    out = std::strtod(number.c_str(), &end);
    at += number.size();
    return true;
  }
  return false;
}

}  // namespace layer_operations_detail

inline std::vector<pdfwriter::ContentOperation> layer_operations(const pdfwriter::PdfLayer& layer) {
  std::vector<pdfwriter::ContentOperation> out;
  for (const auto& operation : layer.operations) {
    // Text written beside the composition is read where it was written.
    const std::string_view text = pdfwriter::operation_text(operation);
    if (!operation.operands.empty() || text.find_first_of(" \n") == std::string_view::npos) {
      out.push_back(operation);
      continue;
    }
    pdfwriter::ContentOperation reading;
    for (std::size_t at = 0; at < text.size();) {
      if (text[at] == ' ' || text[at] == '\n') {
        ++at;
        continue;
      }
      pdfwriter::PdfObject operand;
      if (layer_operations_detail::read_operand(text, at, operand)) {
        reading.operands.push_back(std::move(operand));
        continue;
      }
      const std::size_t end = std::min(text.find_first_of(" \n", at), text.size());
      reading.op = std::string(text.substr(at, end - at));
      out.push_back(std::move(reading));
      reading = {};
      at = end;
    }
  }
  return out;
}

}  // namespace sorvel::test_support
