#include "model/story/exact_markdown.hpp"

#include <array>
#include <cstdint>
#include <string_view>

#include "model/story/utf.hpp"

namespace sorvel::model {
namespace {

enum Mark : std::size_t { italic, bold, strike, code, marks };
using Marks = std::array<bool, marks>;

bool on(const std::optional<bool>& mark) { return mark.value_or(false); }
Marks shown_marks(const TextRun& run) {
  return {on(run.italic), on(run.bold), on(run.strikethrough), on(run.code)};
}

struct Span {
  std::string text;
  Marks marks{};
};

std::string reference(char32_t c) { return "&#" + std::to_string(static_cast<std::uint32_t>(c)) + ";"; }

// The White_Space character that starts `text` (or ends it) as a reference, taken off `text`;
// "" when another character stands there.
std::string take_space(std::string_view& text, bool at_end) {
  if (text.empty()) return {};
  std::size_t at = 0;
  if (at_end) {
    at = text.size() - 1;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  }
  std::size_t after = at;
  const char32_t c = utf::next(text, after);
  if (!utf::is_white_space(c)) return {};
  if (at_end)
    text.remove_suffix(text.size() - at);
  else
    text.remove_prefix(after);
  return reference(c);
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

void escape_into(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\r') {
      out += reference(static_cast<char32_t>(c));  // a raw line break would end the line
      continue;
    }
    const bool reference_like = c == '&' && i + 1 < text.size() && text[i + 1] == '#';
    if (c == '*' || c == '_' || c == '~' || c == '`' || c == '\\' || reference_like) out += '\\';
    out += c;
  }
}

// What stands at a change of marks: closings (the inner first) before openings (the outer
// first), "*" and "**" side by side (the reader takes "***" as both), so no delimiter meets
// another of its own character.
std::string delimiters(const Marks& from, const Marks& to) {
  static constexpr std::string_view kDelimiter[] = {"*", "**", "~~", "`"};
  std::string out;
  for (std::size_t m = 0; m < marks; ++m)
    if (from[m] && !to[m]) out += kDelimiter[m];
  for (std::size_t m = marks; m-- > 0;)
    if (!from[m] && to[m]) out += kDelimiter[m];
  return out;
}

// A block marker a reader would see at the start of a line (or of a list item or quote): "#" a
// heading, ">" a quote, "- ", "+ " and "1. " a list item, "--" a break, "![" a picture.
void escape_line_start(std::string& out) {
  if (out.empty()) return;
  const auto blank_or_end = [&](std::size_t at) { return at >= out.size() || is_blank(out[at]); };
  const char c = out[0];
  if (c == '#' || c == '>' || c == '|' || ((c == '-' || c == '+') && (blank_or_end(1) || out[1] == c)) ||
      (c == '!' && out.size() > 1 && out[1] == '[')) {
    out.insert(0, 1, '\\');
    return;
  }
  // The reader's numbered item: a digit first and ". " within the first four characters ("3a. ").
  const std::size_t dot = out.find(". ");
  if (c >= '0' && c <= '9' && dot < 4) {
    out.replace(dot, 1, reference(U'.'));
    return;
  }
  const std::size_t digits = out.find_first_not_of("0123456789");
  if (digits > 0 && digits != std::string::npos && out[digits] == ')' && blank_or_end(digits + 1))
    out.insert(digits, 1, '\\');
}

}  // namespace

std::string exact_markdown_runs(const std::vector<TextRun>& runs) {
  std::vector<Span> spans;
  for (const TextRun& run : runs) {
    if (run.text.empty()) continue;
    if (!spans.empty() && spans.back().marks == shown_marks(run))
      spans.back().text += run.text;
    else
      spans.push_back({run.text, shown_marks(run)});
  }
  std::string out;
  Marks now{};
  for (std::size_t k = 0; k < spans.size(); ++k) {
    std::string_view text = spans[k].text;
    // The trimming reader keeps a blank at either end of the block only as a reference.
    std::string lead = k == 0 ? take_space(text, false) : "";
    std::string trail = k + 1 == spans.size() ? take_space(text, true) : "";
    // Delimiters between two blanks are read as text: the blank before them goes as a reference.
    if (k + 1 < spans.size() && !text.empty() && is_blank(text.back()) && is_blank(spans[k + 1].text.front()))
      trail = take_space(text, true);
    out += delimiters(now, spans[k].marks);
    const bool first = out.empty();
    std::string written = lead;
    escape_into(written, text);
    if (first && lead.empty()) escape_line_start(written);
    out += written + trail;
    now = spans[k].marks;
  }
  out += delimiters(now, Marks{});
  return out;
}

std::string exact_markdown_text(std::string_view text) {
  TextRun run;
  run.text = std::string(text);
  return exact_markdown_runs({run});
}

}  // namespace sorvel::model
