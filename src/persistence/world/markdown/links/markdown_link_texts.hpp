// The texts of the links of a Markdown text as CommonMark reads them, for the note link pass.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::persistence {

// One link (not a picture): where its first event points into the source, its text from its
// text events (escapes resolved, references decoded) and whether every event inside it is text.
struct ParsedLinkText {
  std::optional<std::size_t> anchor;
  std::string text;
  bool plain = true;
};

// In document order; `math` reads dollar-sign math as such.
std::vector<ParsedLinkText> parse_link_texts(std::string_view markdown, bool math);

// The links of parse_link_texts whose first event points into the source, in source order.
std::vector<ParsedLinkText> anchored_link_texts(std::string_view markdown, bool math);

// Among `anchored` (from anchored_link_texts), the link whose first event stands in
// [start, end), the span of a link as the scan found it; none when the parser reads it otherwise.
const ParsedLinkText* link_text_within(const std::vector<ParsedLinkText>& anchored, std::size_t start,
                                       std::size_t end);

}  // namespace sorvel::persistence
