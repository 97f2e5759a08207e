#include "pdfwriter/objects/pdf_objects.hpp"

#include <charconv>
#include <cmath>

#include "pdfwriter/fonts/text_encoding.hpp"

namespace sorvel::pdfwriter {

void PdfDictionary::set(std::string key, PdfObject value) {
  for (auto& [k, v] : entries) {
    if (k == key) {
      v = std::move(value);
      return;
    }
  }
  entries.emplace_back(std::move(key), std::move(value));
}

const PdfObject* PdfDictionary::find(std::string_view key) const {
  for (const auto& [k, v] : entries) {
    if (k == key) return &v;
  }
  return nullptr;
}

PdfString pdf_text_string(std::string_view utf8) {
  PdfString result{"\xFE\xFF", true};
  append_utf16be(result.bytes, decode_utf8(utf8));
  return result;
}

namespace {

constexpr char hex_digits[] = "0123456789ABCDEF";

bool is_regular_name_char(unsigned char c) {
  if (c < 0x21 || c > 0x7E) return false;
  switch (c) {
    case '(':
    case ')':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
    case '/':
    case '%':
    case '#':
      return false;
    default:
      return true;
  }
}

void append_name(std::string& out, std::string_view name) {
  out += '/';
  for (unsigned char c : name) {
    if (is_regular_name_char(c)) {
      out += static_cast<char>(c);
    } else {
      out += '#';
      out += hex_digits[c >> 4];
      out += hex_digits[c & 15];
    }
  }
}

void append_string(std::string& out, const PdfString& s) {
  if (s.hexadecimal) {
    out += '<';
    for (unsigned char c : s.bytes) {
      out += hex_digits[c >> 4];
      out += hex_digits[c & 15];
    }
    out += '>';
    return;
  }
  out += '(';
  for (unsigned char c : s.bytes) {
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c > 0x7E) {
      // Octal escapes keep the stream free of line-end bytes a reader could normalise.
      out += '\\';
      out += static_cast<char>('0' + (c >> 6));
      out += static_cast<char>('0' + ((c >> 3) & 7));
      out += static_cast<char>('0' + (c & 7));
    } else {
      out += static_cast<char>(c);
    }
  }
  out += ')';
}

}  // namespace

void append_pdf_number(std::string& out, double value) {
  if (!std::isfinite(value)) value = 0;
  const double steps = std::round(value * 100000.0);
  // Page coordinates and sizes, nearly every number written, are written from their count of
  // hundred-thousandths, digit by digit; the same digits as the general way below, whose
  // fixed-point formatting is the most of a content stream's writing.
  if (std::fabs(steps) < 1e15) {
    const bool negative = steps < 0;
    auto count = static_cast<unsigned long long>(negative ? -steps : steps);
    if (count == 0) {
      out += '0';  // no "-0"
      return;
    }
    char buffer[32];
    char* end = buffer + sizeof buffer;
    char* at = end;
    unsigned fraction = static_cast<unsigned>(count % 100000);
    count /= 100000;
    if (fraction != 0) {
      int digits = 5;
      while (fraction % 10 == 0) {
        fraction /= 10;
        --digits;
      }
      for (int i = 0; i < digits; ++i, fraction /= 10) *--at = static_cast<char>('0' + fraction % 10);
      *--at = '.';
    }
    do {
      *--at = static_cast<char>('0' + count % 10);
      count /= 10;
    } while (count != 0);
    if (negative) *--at = '-';
    out.append(at, end);
    return;
  }
  double rounded = steps / 100000.0;
  char buffer[64];
  std::to_chars_result r;
  if (std::fabs(rounded) < 1e15 && rounded == std::trunc(rounded)) {
    r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(rounded));
  } else {
    r = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 5);
    char* end = r.ptr;
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
    r.ptr = end;
  }
  out.append(buffer, r.ptr);
}

void append_pdf_object(std::string& out, const PdfObject& object) {
  struct Writer {
    std::string& out;
    void operator()(std::nullptr_t) { out += "null"; }
    void operator()(bool b) { out += b ? "true" : "false"; }
    void operator()(std::int64_t i) {
      char buffer[24];
      auto r = std::to_chars(buffer, buffer + sizeof buffer, i);
      out.append(buffer, r.ptr);
    }
    void operator()(double d) { append_pdf_number(out, d); }
    void operator()(const PdfName& n) { append_name(out, n.name); }
    void operator()(const PdfString& s) { append_string(out, s); }
    void operator()(const PdfArray& a) {
      out += '[';
      for (std::size_t i = 0; i < a.items.size(); ++i) {
        if (i) out += ' ';
        append_pdf_object(out, a.items[i]);
      }
      out += ']';
    }
    void operator()(const PdfDictionary& d) {
      out += "<<";
      for (const auto& [key, value] : d.entries) {
        append_name(out, key);
        out += ' ';
        append_pdf_object(out, value);
      }
      out += ">>";
    }
  };
  std::visit(Writer{out}, object.value);
}

}  // namespace sorvel::pdfwriter
