// The direct PDF objects callers hand to the writer: content-stream operands, page extra
// dictionaries, annotation and information entries. Indirect objects are the writer's own
// business and never appear here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace sorvel::pdfwriter {

struct PdfObject;

struct PdfName {
  std::string name;  // without the leading '/'
};

// A byte string, written in literal "( )" form or hexadecimal "< >" form.
struct PdfString {
  std::string bytes;
  bool hexadecimal = false;
};

struct PdfArray {
  std::vector<PdfObject> items;
};

// Entries keep the order they were set in; setting a key again replaces its value.
struct PdfDictionary {
  std::vector<std::pair<std::string, PdfObject>> entries;

  void set(std::string key, PdfObject value);
  const PdfObject* find(std::string_view key) const;
};

struct PdfObject {
  using Variant =
      std::variant<std::nullptr_t, bool, std::int64_t, double, PdfName, PdfString, PdfArray, PdfDictionary>;
  Variant value;

  PdfObject() : value(nullptr) {}
  PdfObject(bool b) : value(b) {}
  PdfObject(int i) : value(std::int64_t{i}) {}
  PdfObject(std::int64_t i) : value(i) {}
  PdfObject(double d) : value(d) {}
  PdfObject(PdfName n) : value(std::move(n)) {}
  PdfObject(PdfString s) : value(std::move(s)) {}
  PdfObject(PdfArray a) : value(std::move(a)) {}
  PdfObject(PdfDictionary d) : value(std::move(d)) {}
};

inline PdfName pdf_name(std::string name) { return PdfName{std::move(name)}; }

// A PDF text string of UTF-8 text: FE FF and the text in UTF-16BE, in hexadecimal form.
// Malformed UTF-8 bytes become U+FFFD.
PdfString pdf_text_string(std::string_view utf8);

// Serialises one direct object as it appears in a file or a content stream.
void append_pdf_object(std::string& out, const PdfObject& object);
// A real number in the short form content streams use: at most 5 decimals, no exponent.
void append_pdf_number(std::string& out, double value);

}  // namespace sorvel::pdfwriter
