// RIS records: tag lines, continuation lines, "ER" ends a record.
#include "src/domain/citations/ris_reader.hpp"

#include <charconv>
#include <cstdio>
#include <utility>
#include <vector>

#include "model/story/utf.hpp"
#include "src/domain/citations/reference_text.hpp"

namespace sorvel::domain::references {

namespace {

bool is_tag_character(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

std::optional<std::int32_t> signed_from_text(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::int32_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

model::SourceKind kind_of_ris_type(std::string_view type) {
  using K = model::SourceKind;
  static constexpr std::pair<std::string_view, K> kTypes[] = {
      {"BOOK", K::Book},
      {"EBOOK", K::Book},
      {"EDBOOK", K::Book},
      {"CHAP", K::Chapter},
      {"ECHAP", K::Chapter},
      {"JOUR", K::ArticleJournal},
      {"EJOUR", K::ArticleJournal},
      {"NEWS", K::ArticleNewspaper},
      {"MGZN", K::ArticleMagazine},
      {"ELEC", K::Webpage},
      {"BLOG", K::Webpage},
      {"WEB", K::Webpage},
      {"ICOMM", K::Webpage},
      {"THES", K::Thesis},
      {"RPRT", K::Report},
      {"UNPB", K::Manuscript},
      {"MANSCPT", K::Manuscript},
      {"INTV", K::Interview},
      {"MPCT", K::MotionPicture},
      {"VIDEO", K::MotionPicture},
      {"PCOMM", K::PersonalCommunication},
  };
  for (const auto& [name, kind] : kTypes) {
    if (name == type) return kind;
  }
  return K::Other;
}

std::string_view csl_key_of_tag(std::string_view tag) {
  static constexpr std::pair<std::string_view, std::string_view> kTags[] = {
      {"TI", "title"},
      {"T1", "title"},
      {"CT", "title"},
      {"T2", "container-title"},
      {"JO", "container-title"},
      {"JF", "container-title"},
      {"J2", "container-title"},
      {"BT", "container-title"},
      {"PB", "publisher"},
      {"CY", "publisher-place"},
      {"AD", "publisher-place"},
      {"PP", "publisher-place"},
      {"VL", "volume"},
      {"IS", "issue"},
      {"CP", "issue"},
      {"DO", "DOI"},
      {"UR", "URL"},
      {"L1", "URL"},
      {"SN", "ISBN"},
      {"ET", "edition"},
      {"N1", "note"},
      {"AB", "note"},
      {"N2", "note"},
  };
  for (const auto& [name, key] : kTags) {
    if (name == tag) return key;
  }
  return "";
}

}  // namespace

std::optional<RisLine> parse_ris_line(std::string_view line) {
  if (line.size() <= 2 || !is_tag_character(line[0]) || !is_tag_character(line[1])) return std::nullopt;
  const std::string rest = trimmed(line.substr(2));
  if (rest.empty() || rest.front() != '-') return std::nullopt;
  return RisLine{std::string(line.substr(0, 2)), trimmed(std::string_view(rest).substr(1))};
}

ReferenceDate parse_ris_date(std::string_view value, bool month_names) {
  const std::string text = trimmed(value);
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '-' || text[i] == '/') {
      pieces.push_back(std::string_view(text).substr(start, i - start));
      start = i + 1;
    }
  }
  ReferenceDate date;
  date.year = signed_from_text(trimmed(pieces[0]));
  if (!date.year) {
    date.year = find_year_in_text(text);
    return date;
  }
  if (pieces.size() >= 2) {
    // Without a second separator the month is everything after the first.
    const std::string_view month =
        pieces.size() == 2 ? std::string_view(text).substr(pieces[0].size() + 1) : pieces[1];
    date.month = month_names ? parse_month(month) : parse_month_number(month);
  }
  if (pieces.size() >= 3) {
    if (auto d = unsigned_from_text(trimmed(pieces[2])); d && *d >= 1 && *d <= 31) date.day = d;
  }
  return date;
}

std::string format_accessed_date(const ReferenceDate& date) {
  if (!date.year) return "";
  char buf[48];
  // Four digits at least, the sign apart: -5 is -0005.
  const long long year = *date.year;
  int n = std::snprintf(buf, sizeof buf, "%s%04lld", year < 0 ? "-" : "", year < 0 ? -year : year);
  std::string out(buf, static_cast<std::size_t>(n));
  if (date.month) {
    n = std::snprintf(buf, sizeof buf, "-%02u", static_cast<unsigned>(*date.month));
    out.append(buf, static_cast<std::size_t>(n));
    if (date.day) {
      n = std::snprintf(buf, sizeof buf, "-%02u", static_cast<unsigned>(*date.day));
      out.append(buf, static_cast<std::size_t>(n));
    }
  }
  return out;
}

namespace {

model::Source build_record(const std::vector<RisLine>& fields, std::size_t number, ReferenceImport& result) {
  PendingSource p;
  bool has_type = false;
  std::optional<std::string> start_page;
  std::optional<std::string> end_page;
  for (const RisLine& f : fields) {
    const std::string& tag = f.tag;
    if (tag == "TY") {
      has_type = true;
      p.kind = kind_of_ris_type(uppercase(trimmed(f.value)));
    } else if (tag == "AU" || tag == "A1" || tag == "A2" || tag == "ED" || tag == "A4") {
      model::Contributor name = parse_person_name(f.value);
      if (!name.family && !name.given && !name.literal) continue;
      auto& list = (tag == "AU" || tag == "A1") ? p.authors : tag == "A4" ? p.translators : p.editors;
      list.push_back(std::move(name));
    } else if (tag == "SP" || tag == "EP") {
      (tag == "SP" ? start_page : end_page) = model::utf::non_empty_trimmed(f.value);
    } else if (tag == "PY" || tag == "DA" || tag == "Y1") {
      const ReferenceDate date = parse_ris_date(f.value);
      if (!p.year) p.year = date.year;
      if (!p.month) p.month = date.month;
      if (!p.day) p.day = date.day;
    } else if (tag == "Y2") {
      const ReferenceDate date = parse_ris_date(f.value);
      if (date.year) set_reference_field(p, "accessed", format_accessed_date(date));
    } else if (tag == "ID") {
      p.citekey = trimmed(f.value);
    } else if (const auto key = csl_key_of_tag(tag); !key.empty()) {
      set_reference_field(p, key, f.value);
    }
  }
  if (start_page) p.pages = end_page ? *start_page + "-" + *end_page : *start_page;
  const std::string label =
      p.citekey.empty() ? "record " + std::to_string(number + 1) : "\"" + p.citekey + "\"";
  if (!has_type) result.warnings.push_back("RIS " + label + " has no TY line; imported as a generic source.");
  if (trimmed(p.title).empty()) {
    result.warnings.push_back("RIS " + label + " has no title; imported as an untitled source.");
  }
  return finish_reference(std::move(p), number);
}

}  // namespace

ReferenceImport read_ris_records(std::string_view text) {
  // A byte-order mark would hide the first record's TY line.
  while (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  ReferenceImport result;
  std::vector<RisLine> pending;
  const auto take_line = [&](std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto tagged = parse_ris_line(line);
    if (!tagged) {
      if (!pending.empty() && !trimmed(line).empty()) pending.back().value += " " + trimmed(line);
      return;
    }
    if (tagged->tag != "ER") {
      pending.push_back(std::move(*tagged));
    } else if (!pending.empty()) {
      result.sources.push_back(build_record(pending, result.sources.size(), result));
      pending.clear();
    }
  };
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      take_line(text.substr(start, i - start));
      start = i + 1;
    }
  }
  take_line("ER  - ");
  if (result.sources.empty()) result.warnings.push_back("No RIS records could be read from this file.");
  return result;
}

}  // namespace sorvel::domain::references
