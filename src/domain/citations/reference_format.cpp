// Format detection: JSON with "type" or "title" first, then a BibTeX entry head, then an RIS
// TY line.
#include "src/domain/citations/reference_format.hpp"

#include <algorithm>

#include "json/utf8/lenient_utf8.hpp"
#include "src/domain/citations/bibtex_reader.hpp"
#include "src/domain/citations/csl_json_reader.hpp"
#include "src/domain/citations/reference_text.hpp"
#include "src/domain/citations/ris_reader.hpp"

namespace sorvel::domain::references {

namespace {

constexpr std::string_view kUnrecognised = "Unrecognised reference format: expected CSL-JSON, BibTeX or RIS.";

bool has_ris_type_line(std::string_view text) {
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    if (auto line = parse_ris_line(text.substr(start, end - start)); line && line->tag == "TY") return true;
    start = end + 1;
  }
  return false;
}

Result<ReferenceImport> read_in_detected_format(std::string_view text) {
  std::string_view rest = text;
  while (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
  const std::string trimmed_rest = trimmed(rest);
  // Trailing white space does not matter to any of the tests below.
  rest = trimmed_rest;
  if (rest.empty()) return make_error(std::string(kUnrecognised));
  if ((rest.front() == '{' || rest.front() == '[') &&
      (rest.find("\"type\"") != std::string_view::npos || rest.find("\"title\"") != std::string_view::npos)) {
    return read_csl_json_records(text);
  }
  if (looks_like_bibtex(rest)) return read_bibtex_entries(text);
  if (has_ris_type_line(rest)) return read_ris_records(text);
  return make_error(std::string(kUnrecognised));
}

}  // namespace

Result<ReferenceImport> detect_reference_format(std::string_view text) {
  // A file read as bytes may not be UTF-8; its bad bytes become U+FFFD so that every source
  // written from it is valid text.
  const std::string valid_text = json::lenient_utf8(text);
  auto result = read_in_detected_format(valid_text);
  if (result) make_citekeys_unique(result->sources);
  return result;
}

}  // namespace sorvel::domain::references
