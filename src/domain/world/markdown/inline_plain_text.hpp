// Inline Markdown as a reader shows its words: escapes resolved, the words of code spans,
// emphasis and links kept without their markup. The note import and the portable folder's
// picture texts differ in what else they resolve, so each names its rules.
#pragma once

#include <string>
#include <string_view>

namespace sorvel::domain {

struct PlainTextRules {
  // HTML tags dropped, autolinks kept as their address, and "&amp;", "&lt;", "&gt;" and "&quot;"
  // resolved; otherwise all of them stay as written.
  bool markup = false;
  // What a line break (with the blanks around it) becomes.
  char line_break = ' ';
};

std::string inline_plain_text(std::string_view inline_markdown, PlainTextRules rules);

}  // namespace sorvel::domain
