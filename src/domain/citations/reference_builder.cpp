// The reference text builder and the shared field formatters.
#include "src/domain/citations/reference_builder.hpp"

#include <array>
#include <charconv>

#include "src/domain/citations/reference_text.hpp"

namespace sorvel::domain::references {
namespace {

constexpr std::string_view kItalicOpen = "{i}";
constexpr std::string_view kItalicClose = "{/i}";
constexpr std::string_view kDoiResolver = "https://doi.org";

bool ends_with(std::string_view text, std::string_view tail) { return !tail.empty() && text.ends_with(tail); }

std::string_view trim_end_white(std::string_view text) {
  std::u32string chars = decode(text);
  while (!chars.empty() && is_white_space(chars.back())) chars.pop_back();
  return text.substr(0, encode(chars).size());
}

std::optional<char32_t> first_char(std::string_view text) {
  const std::u32string chars = decode(text);
  if (chars.empty()) return std::nullopt;
  return chars.front();
}

// A decimal number with an optional leading "+", nothing else.
template <typename Number>
std::optional<Number> plain_number(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
  Number n{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

std::string labelled_pages(const std::optional<std::string>& pages, bool plain_hyphen_is_range,
                           bool comma_is_range) {
  const auto text = trimmed_field(pages);
  if (!text) return {};
  const std::string range = normalize_page_range(*text);
  const bool many = range.find("\u2013") != std::string::npos ||
                    (comma_is_range && range.find(',') != std::string::npos) ||
                    (plain_hyphen_is_range && range.find('-') != std::string::npos);
  return (many ? "pp. " : "p. ") + range;
}

}  // namespace

std::optional<char32_t> last_significant_char(std::string_view text, std::string_view close_quote) {
  for (;;) {
    if (ends_with(text, kItalicClose)) {
      text = trim_end_white(text.substr(0, text.size() - kItalicClose.size()));
    } else if (ends_with(text, kItalicOpen)) {
      text = trim_end_white(text.substr(0, text.size() - kItalicOpen.size()));
    } else if (ends_with(text, close_quote)) {
      text = trim_end_white(text.substr(0, text.size() - close_quote.size()));
    } else {
      break;
    }
  }
  const std::u32string chars = decode(text);
  if (chars.empty()) return std::nullopt;
  return chars.back();
}

void ReferenceBuilder::push(std::string_view separator, std::string_view part_text) {
  const std::string part = trimmed(part_text);
  if (part.empty()) return;
  if (text_.empty() || separator.empty()) {
    text_ += part;
    return;
  }
  const char32_t f = *first_char(separator);
  const auto g = last_significant_char(text_, terms_->close_quote);
  const std::size_t first_len = encode(std::u32string(1, f)).size();
  if (g && (*g == f || (f == U'.' && (*g == U'?' || *g == U'!')))) {
    text_ += std::string(separator.substr(first_len)) + part;
  } else if (terms_->punctuation_inside_quotes && ends_with(text_, terms_->close_quote) &&
             (f == U'.' || f == U',')) {
    text_.resize(text_.size() - terms_->close_quote.size());
    text_ += static_cast<char>(f);
    text_ += terms_->close_quote;
    text_ += std::string(separator.substr(1)) + part;
  } else {
    text_ += std::string(separator) + part;
  }
}

std::string ReferenceBuilder::finish() const { return finish_reference_text(text_, *terms_); }

std::string finish_reference_text(std::string_view text, const CitationTerms& terms) {
  if (trimmed(text).empty()) return {};
  const auto g = last_significant_char(text, terms.close_quote);
  if (g && (*g == U'.' || *g == U'?' || *g == U'!')) return std::string(text);
  if (terms.punctuation_inside_quotes && ends_with(text, terms.close_quote)) {
    return std::string(text.substr(0, text.size() - terms.close_quote.size())) + "." +
           std::string(terms.close_quote);
  }
  return std::string(text) + ".";
}

std::string styled_title(std::string_view text, bool italic, const CitationTerms& terms) {
  const std::string title = trimmed(text);
  if (title.empty()) return {};
  if (italic) return std::string(kItalicOpen) + title + std::string(kItalicClose);
  return std::string(terms.open_quote) + title + std::string(terms.close_quote);
}

std::string italicize(std::string_view text) { return styled_title(text, true, localized_citation_terms("en")); }

std::optional<std::string> trimmed_field(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string t = trimmed(*text);
  if (t.empty()) return std::nullopt;
  return t;
}

std::string year_text(const model::Source& source) {
  return source.issued_year ? std::to_string(*source.issued_year) : "n.d.";
}

std::string format_date(std::optional<std::int32_t> year, std::optional<std::uint32_t> month,
                        std::optional<std::uint32_t> day, const CitationTerms& terms, bool short_month_form) {
  static constexpr std::array<std::string_view, 12> kShortEnglish = {
      "Jan.", "Feb.", "Mar.", "Apr.", "May", "June", "July", "Aug.", "Sept.", "Oct.", "Nov.", "Dec."};
  std::string month_name;
  if (month && *month >= 1 && *month <= 12) {
    month_name = std::string(short_month_form && terms.language == "en" ? kShortEnglish[*month - 1]
                                                                        : terms.months[*month - 1]);
  }
  const std::string y = year ? std::to_string(*year) : "";
  if (month_name.empty()) return y;
  if (short_month_form || terms.day_before_month) {
    if (!day) return year ? month_name + " " + y : month_name;
    const std::string d = std::to_string(*day) + (terms.period_after_day ? "." : "");
    return year ? d + " " + month_name + " " + y : d + " " + month_name;
  }
  if (!day) return year ? month_name + " " + y : month_name;
  return year ? month_name + " " + std::to_string(*day) + ", " + y : month_name + " " + std::to_string(*day);
}

std::string format_accessed_date(const model::Source& source, bool short_month_form, const CitationTerms& terms) {
  const auto accessed = trimmed_field(source.accessed);
  if (!accessed) return {};
  std::string_view date(*accessed);
  if (auto cut = date.find_first_of("T "); cut != std::string_view::npos) date = date.substr(0, cut);
  std::string_view parts[3];
  for (int i = 0; i < 3; ++i) {
    const auto dash = date.find('-');
    parts[i] = date.substr(0, dash);
    if (dash == std::string_view::npos) {
      date = {};
      for (int j = i + 1; j < 3; ++j) parts[j] = {};
      break;
    }
    date.remove_prefix(dash + 1);
  }
  const auto year = plain_number<std::int32_t>(parts[0]);
  if (!year) return *accessed;
  auto month = plain_number<std::uint32_t>(parts[1]);
  if (month && (*month < 1 || *month > 12)) month.reset();
  auto day = plain_number<std::uint32_t>(parts[2]);
  if (day && (*day < 1 || *day > 31)) day.reset();
  return format_date(year, month, day, terms, short_month_form);
}

std::string format_edition(const std::optional<std::string>& edition, const CitationTerms& terms) {
  const auto text = trimmed_field(edition);
  if (!text) return {};
  if (auto n = plain_number<std::uint32_t>(*text);
      n && text->find_first_not_of("+0123456789") == std::string::npos) {
    return format_ordinal(terms.ordinal_form, *n) + " " + std::string(terms.edition_abbreviation);
  }
  const std::string lower = lowercase(*text);
  if (lower.find("ed.") != std::string::npos || lower.find("edition") != std::string::npos ||
      lower.find(lowercase(terms.edition_abbreviation)) != std::string::npos) {
    return *text;
  }
  return *text + " " + std::string(terms.edition_abbreviation);
}

std::string source_link(const model::Source& source) {
  if (auto doi = trimmed_field(source.doi)) {
    if (doi->starts_with("http")) return *doi;
    return std::string(kDoiResolver) + "/" + *doi;
  }
  return trimmed_field(source.url).value_or("");
}

std::string normalize_page_range(std::string_view text) {
  const std::u32string chars = decode(text);
  std::u32string out = chars;
  const auto digit = [](char32_t c) { return c >= U'0' && c <= U'9'; };
  for (std::size_t i = 1; i + 1 < chars.size(); ++i) {
    if ((chars[i] == U'-' || chars[i] == U'\u2010') && digit(chars[i - 1]) && digit(chars[i + 1])) out[i] = U'\u2013';
  }
  return encode(out);
}

std::string pages_with_label(const std::optional<std::string>& pages) { return labelled_pages(pages, false, true); }

std::string harvard_pages_with_label(const std::optional<std::string>& pages) {
  return labelled_pages(pages, true, false);
}

std::string publication_facts(const model::Source& source, bool omit_year, const CitationTerms& terms) {
  ReferenceBuilder builder(terms);
  builder.push("", source.place.value_or(""));
  builder.push(": ", source.publisher.value_or(""));
  if (!omit_year && source.issued_year) builder.push(", ", std::to_string(*source.issued_year));
  return builder.text();
}

std::string place_and_publisher(const model::Source& source) {
  const auto place = trimmed_field(source.place);
  const auto publisher = trimmed_field(source.publisher);
  if (place && publisher) return *place + ": " + *publisher;
  return place ? *place : publisher.value_or("");
}

}  // namespace sorvel::domain::references
