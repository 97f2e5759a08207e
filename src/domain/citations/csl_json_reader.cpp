// CSL-JSON records: one object or an array of them.
#include "src/domain/citations/csl_json_reader.hpp"

#include <cstdint>
#include <limits>
#include <utility>

#include "json/text.hpp"
#include "model/story/utf.hpp"
#include "src/domain/citations/reference_text.hpp"

namespace sorvel::domain::references {

namespace {

// The part rule: numbers as their JSON text, non-blank strings unchanged, the first array
// element that gives something.
std::optional<std::string> name_part(const json::Value& v) {
  if (v.is_number()) return json::write_compact(v);
  if (v.is_string()) {
    if (trimmed(v.as_string()).empty()) return std::nullopt;
    return v.as_string();
  }
  if (v.is_array()) {
    for (const json::Value& e : v.as_array()) {
      if (auto part = name_part(e)) return part;
    }
  }
  return std::nullopt;
}

// One element of a date's parts: a JSON integer, or a string whose trimmed text is one (an
// optional sign, then digits). Its value while it fits 64 bits, and its low 32 bits, all a year
// keeps of it.
struct DatePart {
  std::uint32_t low_bits = 0;
  std::optional<std::int64_t> value;
};

std::optional<DatePart> integer_of(const json::Value& v) {
  if (v.kind() == json::Kind::UInt) {
    const std::uint64_t u = v.as_uint();
    std::optional<std::int64_t> value;
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      value = static_cast<std::int64_t>(u);
    return DatePart{static_cast<std::uint32_t>(u), value};
  }
  if (v.kind() == json::Kind::Int) {
    const std::int64_t i = v.as_int();
    return DatePart{static_cast<std::uint32_t>(static_cast<std::uint64_t>(i)), i};
  }
  if (!v.is_string()) return std::nullopt;
  const std::string text = trimmed(v.as_string());
  std::string_view t = text;
  const bool negative = t.starts_with('-');
  if (negative || t.starts_with('+')) t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  std::uint32_t low = 0;
  std::uint64_t magnitude = 0;
  bool fits = true;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint32_t>(c - '0');
    low = low * 10 + digit;
    if (magnitude > (std::numeric_limits<std::uint64_t>::max() - 9) / 10) fits = false;
    if (fits) magnitude = magnitude * 10 + digit;
  }
  DatePart part{negative ? 0u - low : low, std::nullopt};
  if (fits && magnitude <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    part.value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  return part;
}

std::vector<model::Contributor> names_of(const json::Value& v) {
  std::vector<model::Contributor> names;
  if (!v.is_array()) return names;
  for (const json::Value& e : v.as_array()) {
    if (auto name = contributor_from_value(e)) names.push_back(std::move(*name));
  }
  return names;
}

void set_from_keys(PendingSource& p, const json::Value& record, std::string_view field,
                   std::initializer_list<std::string_view> keys) {
  for (std::string_view key : keys) {
    const json::Value* v = record.find(key);
    if (!v) continue;
    auto text = json_value_text(*v);
    if (text && !trimmed(*text).empty()) {
      set_reference_field(p, field, *text);
      return;
    }
  }
}

model::Source read_record(const json::Value& record, std::size_t index, ReferenceImport& result) {
  PendingSource p;
  p.citekey = json_value_text(record["id"]).value_or("");
  const std::string position = std::to_string(index + 1);
  if (const json::Value& type = record["type"]; type.is_string()) {
    p.kind = source_kind_from_csl_type(type.as_string());
    if (p.kind == model::SourceKind::Other && type.as_string() != "document") {
      result.warnings.push_back("Record " + position + " (\"" + p.citekey + "\"): unknown type \"" +
                                type.as_string() + "\"; imported as a generic source.");
    }
  }
  p.authors = names_of(record["author"]);
  p.editors = names_of(record["editor"]);
  p.translators = names_of(record["translator"]);
  set_from_keys(p, record, "title", {"title"});
  set_from_keys(p, record, "container-title", {"container-title", "containerTitle"});
  set_from_keys(p, record, "publisher", {"publisher"});
  set_from_keys(p, record, "publisher-place", {"publisher-place", "publisherPlace"});
  set_from_keys(p, record, "volume", {"volume"});
  set_from_keys(p, record, "issue", {"issue", "number"});
  set_from_keys(p, record, "page", {"page", "pages"});
  set_from_keys(p, record, "edition", {"edition"});
  set_from_keys(p, record, "DOI", {"DOI", "doi"});
  set_from_keys(p, record, "URL", {"URL", "url"});
  set_from_keys(p, record, "ISBN", {"ISBN", "isbn"});
  set_from_keys(p, record, "note", {"note"});
  const ReferenceDate issued = parse_csl_date(record["issued"]);
  p.year = issued.year;
  p.month = issued.month;
  p.day = issued.day;
  if (const ReferenceDate accessed = parse_csl_date(record["accessed"]); accessed.year) {
    set_reference_field(p, "accessed", format_accessed_date(accessed));
  }
  if (trimmed(p.title).empty()) {
    result.warnings.push_back("Record " + position + " (\"" + p.citekey +
                              "\") has no title; imported as an untitled source.");
  }
  return finish_reference(std::move(p), index);
}

}  // namespace

std::optional<model::Contributor> contributor_from_value(const json::Value& value) {
  model::Contributor c;
  if (value.is_string()) {
    c.literal = model::utf::non_empty_trimmed(value.as_string());
    if (!c.literal) return std::nullopt;
    return c;
  }
  if (!value.is_object()) return std::nullopt;
  if (const json::Value* v = value.find("family")) c.family = name_part(*v);
  if (const json::Value* v = value.find("given")) c.given = name_part(*v);
  if (const json::Value* v = value.find("literal")) c.literal = name_part(*v);
  if (!c.family && !c.given && !c.literal) return std::nullopt;
  return c;
}

std::optional<std::string> json_value_text(const json::Value& value) {
  if (value.is_number()) return json::write_compact(value);
  if (value.is_string()) {
    if (trimmed(value.as_string()).empty()) return std::nullopt;
    return value.as_string();
  }
  if (value.is_array()) {
    for (const json::Value& e : value.as_array()) {
      if (auto text = json_value_text(e)) return text;
    }
  }
  return std::nullopt;
}

ReferenceDate parse_csl_date(const json::Value& value) {
  ReferenceDate date;
  if (!value.is_object()) return date;
  const json::Value& parts = value["date-parts"];
  if (parts.is_array() && parts.size() > 0 && parts[0].is_array()) {
    const json::Value& p = parts[0];
    if (auto year = integer_of(p[0])) date.year = static_cast<std::int32_t>(year->low_bits);
    if (auto month = integer_of(p[1]); month && month->value && *month->value >= 1 && *month->value <= 12)
      date.month = static_cast<std::uint32_t>(*month->value);
    if (auto day = integer_of(p[2]); day && day->value && *day->value >= 1 && *day->value <= 31)
      date.day = static_cast<std::uint32_t>(*day->value);
    return date;
  }
  std::string text;
  if (const json::Value* raw = value.find("raw")) {
    if (raw->is_string()) text = raw->as_string();
  } else if (const json::Value& literal = value["literal"]; literal.is_string()) {
    text = literal.as_string();
  }
  return parse_ris_date(text, false);
}

Result<ReferenceImport> read_csl_json_records(std::string_view text) {
  while (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  auto parsed = json::parse(text);
  if (!parsed) return make_error("CSL-JSON is not valid JSON: " + parsed.error());
  const json::Value& root = *parsed;
  if (!root.is_array() && !root.is_object())
    return make_error("CSL-JSON must be a record or an array of records.");
  ReferenceImport result;
  if (root.is_object()) {
    result.sources.push_back(read_record(root, 0, result));
    return result;
  }
  const json::Array& records = root.as_array();
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!records[i].is_object()) {
      result.warnings.push_back("Record " + std::to_string(i + 1) +
                                " is not a CSL-JSON object and could not be imported.");
      continue;
    }
    result.sources.push_back(read_record(records[i], i, result));
  }
  return result;
}

}  // namespace sorvel::domain::references
