/*
 * Scans the raw bytes of a drawing for its DOCTYPE, cuts out the bracketed internal subset and
 * collects the plain text entities declared there into a map from name to value. The scan goes
 * forward once over views of the caller's bytes, copying only names and accepted values. A
 * declaration that doesn't fit is skipped, not reported.
 */
#include "src/domain/layout/pictures/svg/svg_entities.hpp"

#include <cctype>

namespace sorvel::domain {
namespace {

constexpr std::size_t max_entities = 64;
constexpr std::size_t max_value_size = 1024;
// The DTD comes before the root; past this the bytes are not looked at.
constexpr std::size_t max_prolog_size = 65536;

bool xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The cast matters: std::isalnum is undefined for a negative char, which UTF-8 bytes can be.
bool name_character(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == ':';
}

void skip_space(std::string_view text, std::size_t& at) {
  while (at < text.size() && xml_space(text[at])) ++at;
}

}  // namespace

std::unordered_map<std::string, std::string> internal_text_entities(std::string_view bytes) {
  std::unordered_map<std::string, std::string> entities;
  const std::string_view text = bytes.substr(0, max_prolog_size);
  std::size_t at = text.find("<!DOCTYPE");
  if (at == std::string_view::npos) return entities;
  // The subset opens at the first "[" outside the public and system identifiers' quotes.
  for (at += 9; at < text.size() && text[at] != '[' && text[at] != '>'; ++at)
    if (text[at] == '"' || text[at] == '\'') {
      const std::size_t close = text.find(text[at], at + 1);
      if (close == std::string_view::npos) return entities;
      at = close;
    }
  if (at >= text.size() || text[at] != '[') return entities;
  const std::size_t end = text.find(']', at);
  // Without a "]" within the prolog limit the subset is empty, so a cut-off DTD yields no
  // entities.
  const std::string_view subset = text.substr(at + 1, end == std::string_view::npos ? 0 : end - at - 1);
  for (std::size_t from = subset.find("<!ENTITY"); from != std::string_view::npos;
       from = subset.find("<!ENTITY", from + 1)) {
    // For `<!ENTITY a "x">` at 0, the name is at 9, the quotes at 11 and 13, and ">" at 14.
    std::size_t i = from + 8;
    skip_space(subset, i);
    const std::size_t name_start = i;
    while (i < subset.size() && name_character(subset[i])) ++i;
    if (i == name_start || i >= subset.size() || !xml_space(subset[i])) continue;  // "%" or no name
    const std::string name(subset.substr(name_start, i - name_start));
    skip_space(subset, i);
    if (i >= subset.size() || (subset[i] != '"' && subset[i] != '\'')) continue;  // SYSTEM or PUBLIC
    const std::size_t close = subset.find(subset[i], i + 1);
    if (close == std::string_view::npos) break;
    const std::string_view value = subset.substr(i + 1, close - i - 1);
    std::size_t after = close + 1;
    skip_space(subset, after);
    if (after >= subset.size() || subset[after] != '>') continue;
    if (value.size() > max_value_size || value.find_first_of("&%<") != std::string_view::npos) continue;
    // A repeated name keeps its first value, as XML requires, and doesn't count again towards the
    // limit.
    entities.try_emplace(name, value);
    if (entities.size() == max_entities) break;
  }
  return entities;
}

}  // namespace sorvel::domain
