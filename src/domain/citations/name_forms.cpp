// Name forms and name lists.
#include "src/domain/citations/name_forms.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "json/utf8/utf8.hpp"
#include "src/domain/citations/reference_text.hpp"
#include "src/domain/layout/helpers/small_lists.hpp"

namespace sorvel::domain::references {
namespace {

// The first character of a piece in upper case; full mapping, so it may be several characters.
std::string upper_initial(std::string_view piece) {
  const std::u32string chars = decode(piece);
  if (chars.empty()) return {};
  std::string first;
  json::append_utf8(first, chars.front());
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(first.data(), static_cast<std::int32_t>(first.size())))
      .toUpper(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

// The initials of each given name, a hyphenated name's pieces joined by "-" (ab-cd ef: A.-C. E.).
std::string apa_initials(std::string_view given) {
  std::string out;
  for (const std::string& word : split_words(given, false)) {
    std::string initials;
    for (const std::string& initial : hyphen_piece_initials(word)) {
      if (!initials.empty()) initials += "-";
      initials += initial;
    }
    if (initials.empty()) continue;
    if (!out.empty()) out += " ";
    out += initials;
  }
  return out;
}

std::string initials_of(std::string_view text, std::string_view mark) {
  std::string out;
  for (const std::string& piece : split_words(text, true)) out += upper_initial(piece) + std::string(mark);
  return out;
}

// Harvard and Vancouver: the inverted text cut at its first comma, the rest made initials.
std::string initials_after_family(const model::Contributor& c, std::string (*made)(std::string_view),
                                  std::string_view between) {
  const std::string inverted = inverted_name(c);
  const auto comma = inverted.find(',');
  if (comma == std::string::npos) return inverted;
  const std::string family = inverted.substr(0, comma);
  const std::string rest = trimmed(std::string_view(inverted).substr(comma + 1));
  if (rest.empty()) return family;
  return family + std::string(between) + made(rest);
}

}  // namespace

std::string natural_name(const model::Contributor& c) {
  if (c.literal) return *c.literal;
  if (c.family && c.given) return c.given->empty() ? *c.family : *c.given + " " + *c.family;
  return c.family ? *c.family : c.given.value_or("");
}

std::string inverted_name(const model::Contributor& c) {
  if (c.literal) return *c.literal;
  if (c.family && c.given) return c.given->empty() ? *c.family : *c.family + ", " + *c.given;
  return c.family ? *c.family : c.given.value_or("");
}

std::string short_name(const model::Contributor& c) {
  if (c.literal) return *c.literal;
  return c.family ? *c.family : c.given.value_or("");
}

std::string apa_name(const model::Contributor& c) {
  if (c.literal) return *c.literal;
  const std::string initials = apa_initials(c.given.value_or(""));
  const std::string family = c.family.value_or("");
  if (family.empty()) return initials;
  return initials.empty() ? family : family + ", " + initials;
}

std::string contributor_name_given_first(const model::Contributor& c) {
  const std::string name = apa_name(c);
  const auto cut = name.find(", ");
  if (cut == std::string::npos) return name;
  return name.substr(cut + 2) + " " + name.substr(0, cut);
}

std::string dotted_initials(std::string_view text) { return initials_of(text, "."); }

std::string bare_initials(std::string_view text) { return initials_of(text, ""); }

std::string harvard_name(const model::Contributor& c) { return initials_after_family(c, dotted_initials, ", "); }

std::string vancouver_name(const model::Contributor& c) { return initials_after_family(c, bare_initials, " "); }

std::string join_names(std::vector<std::string> names, std::string_view conjunction,
                       bool comma_before_conjunction_for_two) {
  std::erase_if(names, [](const std::string& n) { return trimmed(n).empty(); });
  if (names.empty()) return {};
  if (names.size() == 1) return names[0];
  const std::string tail = std::string(conjunction) + " " + names.back();
  if (names.size() == 2) return names[0] + (comma_before_conjunction_for_two ? ", " : " ") + tail;
  std::string out;
  for (std::size_t i = 0; i + 1 < names.size(); ++i) out += names[i] + ", ";
  return out + tail;
}

std::string natural_name_list(const std::vector<model::Contributor>& contributors, std::size_t max_names,
                              const CitationTerms& terms) {
  if (contributors.size() > max_names) {
    return natural_name(contributors.front()) + " " + std::string(terms.et_al);
  }
  std::vector<std::string> names;
  for (const auto& c : contributors) names.push_back(natural_name(c));
  return join_names(std::move(names), "and", false);
}

std::string inverted_name_list(const std::vector<model::Contributor>& contributors, std::size_t max_names,
                               std::size_t names_kept, const CitationTerms& terms) {
  if (contributors.empty()) return {};
  const auto written = [&](std::size_t i) {
    return i == 0 ? inverted_name(contributors[i]) : natural_name(contributors[i]);
  };
  if (contributors.size() > max_names) {
    const std::size_t kept = std::clamp<std::size_t>(names_kept, 1, contributors.size());
    std::string out;
    for (std::size_t i = 0; i < kept; ++i) out += (i ? ", " : "") + written(i);
    return out + ", " + std::string(terms.et_al);
  }
  std::vector<std::string> names;
  for (std::size_t i = 0; i < contributors.size(); ++i) names.push_back(written(i));
  return join_names(std::move(names), "and", true);
}

std::string apa_author_list(const std::vector<model::Contributor>& contributors) {
  std::vector<std::string> names;
  for (const auto& c : contributors) names.push_back(apa_name(c));
  if (names.size() < 21) return join_names(std::move(names), "&", true);
  std::string out;
  for (std::size_t i = 0; i < 19; ++i) out += (i ? ", " : "") + names[i];
  return out + ", . . . " + names.back();
}

}  // namespace sorvel::domain::references
