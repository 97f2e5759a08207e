#include "src/import/formats/markdown_inline.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "json/utf8/utf8.hpp"

namespace sorvel::importers {
namespace {

// Each delimiter kind pairs only with its own kind; a mark is on while any of its kinds is open.
enum Kind : std::size_t { star_italic, star_bold, under_italic, under_bold, strike, code, kinds };

struct Token {
  std::string text;          // the characters as written
  std::optional<Kind> kind;  // none: plain text
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// Any byte of a multi-byte character counts as a letter, so "_" between letters of any script
// stays text.
bool is_word_byte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// As in CommonMark: a backslash keeps any ASCII punctuation after it as text.
bool is_escapable(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

// "&#N;" or "&#xH;" at `at`: the character it stands for in UTF-8, and its length; none when it is
// not a reference to a character.
std::optional<std::pair<std::string, std::size_t>> character_reference(std::string_view text,
                                                                       std::size_t at) {
  if (text.substr(at, 2) != "&#") return std::nullopt;
  std::size_t i = at + 2;
  const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
  if (hex) ++i;
  std::uint32_t value = 0;
  const std::size_t digits_from = i;
  for (; i < text.size() && i - digits_from < 7; ++i) {
    const char c = text[i];
    const int digit = c >= '0' && c <= '9'          ? c - '0'
                      : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                    : -1;
    if (digit < 0) break;
    value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
  }
  if (i == digits_from || i >= text.size() || text[i] != ';') return std::nullopt;
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  std::string utf8;
  json::append_utf8(utf8, static_cast<char32_t>(value));
  return std::pair(std::move(utf8), i + 1 - at);
}

void add_text(std::vector<Token>& tokens, std::string_view text) {
  if (tokens.empty() || tokens.back().kind) tokens.push_back({std::string(), std::nullopt});
  tokens.back().text += text;
}

std::vector<Token> tokenize(std::string_view text) {
  std::vector<Token> tokens;
  std::array<std::size_t, kinds> seen{};  // delimiters of each kind so far: odd means open
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    if (c == '\\' && at + 1 < text.size() && is_escapable(text[at + 1])) {
      add_text(tokens, text.substr(at + 1, 1));
      at += 2;
      continue;
    }
    if (auto character = c == '&' ? character_reference(text, at) : std::nullopt) {
      add_text(tokens, character->first);
      at += character->second;
      continue;
    }
    if (c != '*' && c != '_' && c != '~' && c != '`') {
      add_text(tokens, text.substr(at, 1));
      ++at;
      continue;
    }
    std::size_t length = text.find_first_not_of(c, at);
    length = (length == std::string_view::npos ? text.size() : length) - at;
    const bool space_before = at == 0 || is_space(text[at - 1]);
    const bool space_after = at + length >= text.size() || is_space(text[at + length]);
    const bool inside_word =
        at > 0 && at + length < text.size() && is_word_byte(text[at - 1]) && is_word_byte(text[at + length]);
    const std::size_t longest = c == '`' ? 1 : 6;
    const bool usable = !(space_before && space_after) && !(c == '_' && inside_word) &&
                        (c == '~' ? length == 2 : length <= longest);
    auto put = [&](Kind kind, std::size_t count) {
      tokens.push_back({std::string(count, c), kind});
      ++seen[kind];
    };
    if (usable && c == '~') {
      put(strike, 2);
    } else if (usable && c == '`') {
      put(code, 1);
    } else if (usable) {
      const Kind italic = c == '*' ? star_italic : under_italic;
      const Kind bold = c == '*' ? star_bold : under_bold;
      const bool bold_open = seen[bold] % 2 == 1, italic_open = seen[italic] % 2 == 1;
      // Four to six: one run's marks closing where the next one's open ("***a*****b**" is a bold
      // italic "a" then a bold "b"), the inner bold first.
      const std::size_t closing = length <= 3 ? 0 : (bold_open ? 2 : 0) + (italic_open ? 1 : 0);
      const std::size_t opening = length - closing;
      if (length > 3 && (closing == 0 || opening > 3)) {
        add_text(tokens, text.substr(at, length));
      } else {
        if (closing > 0 && bold_open) put(bold, 2);
        if (closing > 0 && italic_open) put(italic, 1);
        if (opening == 1) put(italic, 1);
        if (opening == 2) put(bold, 2);
        // Three at once: the writer's italic outside bold, so an open bold closes first.
        if (opening == 3 && closing == 0 && bold_open)
          put(bold, 2), put(italic, 1);
        else if (opening == 3)
          put(italic, 1), put(bold, 2);
      }
    } else {
      add_text(tokens, text.substr(at, length));
    }
    at += length;
  }
  // The last delimiter of a kind left open has no partner: it is text.
  for (std::size_t kind = 0; kind < kinds; ++kind) {
    if (seen[kind] % 2 == 0) continue;
    for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) {
      if (it->kind == static_cast<Kind>(kind)) {
        it->kind.reset();
        break;
      }
    }
  }
  return tokens;
}

}  // namespace

std::vector<model::TextRun> markdown_inline_runs(std::string_view text) {
  std::vector<model::TextRun> runs;
  std::array<bool, kinds> open{};
  auto on = [](bool value) { return value ? std::optional<bool>(true) : std::nullopt; };
  for (const Token& token : tokenize(text)) {
    if (token.kind) {
      open[*token.kind] = !open[*token.kind];
      continue;
    }
    model::TextRun run;
    run.bold = on(open[star_bold] || open[under_bold]);
    run.italic = on(open[star_italic] || open[under_italic]);
    run.strikethrough = on(open[strike]);
    run.code = on(open[code]);
    if (!runs.empty() && runs.back().bold == run.bold && runs.back().italic == run.italic &&
        runs.back().strikethrough == run.strikethrough && runs.back().code == run.code) {
      runs.back().text += token.text;
    } else {
      run.text = token.text;
      runs.push_back(std::move(run));
    }
  }
  return runs;
}

}  // namespace sorvel::importers
