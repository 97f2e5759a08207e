#include "src/persistence/world/markdown/markdown_scan.hpp"

#include <md4c.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <optional>

#include "src/persistence/world/markdown/markdown_entities.hpp"

namespace sorvel::persistence {
namespace {

struct Line {
  std::size_t start = 0;
  std::size_t end = 0;   // before the line feed
  std::size_t next = 0;  // start of the next line
};

std::vector<Line> split_lines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t feed = text.find('\n', at);
    Line line{at, feed == std::string_view::npos ? text.size() : feed, 0};
    line.next = feed == std::string_view::npos ? text.size() : feed + 1;
    std::size_t end = line.end;
    if (end > line.start && text[end - 1] == '\r') --end;
    line.end = end;
    lines.push_back(line);
    at = line.next;
  }
  return lines;
}


std::string normalize_label(std::string_view label) {
  std::string out;
  bool space = false;
  for (char c : label) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      space = !out.empty();
      continue;
    }
    if (space) out.push_back(' ');
    space = false;
    out.push_back(c);
  }
  // Labels match as CommonMark matches them: after Unicode case folding, not ASCII lower-casing.
  std::string folded;
  icu::UnicodeString::fromUTF8(icu::StringPiece(out.data(), static_cast<int32_t>(out.size())))
      .foldCase(U_FOLD_CASE_DEFAULT)
      .toUTF8String(folded);
  return folded;
}

bool is_punct(char c) { return std::ispunct(static_cast<unsigned char>(c)) != 0; }

// The length of the character reference ("&name;", "&#233;", "&#xE9;") at the start of `text`,
// or 0 when none stands there.
std::size_t reference_length(std::string_view text) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  const auto hex_digit = [&](char c) { return digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  std::size_t at = 1;
  if (at < text.size() && text[at] == '#') {
    ++at;
    const bool hex = at < text.size() && (text[at] == 'x' || text[at] == 'X');
    if (hex) ++at;
    const std::size_t digits = at;
    while (at < text.size() && (hex ? hex_digit(text[at]) : digit(text[at]))) ++at;
    if (at == digits || at - digits > (hex ? 6u : 7u)) return 0;
  } else {
    if (at >= text.size() || !letter(text[at])) return 0;
    while (at < text.size() && (letter(text[at]) || digit(text[at]))) ++at;
    if (at - 1 > 32) return 0;
  }
  return at < text.size() && text[at] == ';' ? at + 1 : 0;
}

// Backslash escapes and character references resolved, as CommonMark reads destinations, titles
// and link texts.
std::string unescape(std::string_view raw) {
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\' && i + 1 < raw.size() && is_punct(raw[i + 1])) {
      out.push_back(raw[++i]);
      continue;
    }
    if (raw[i] == '&') {
      if (const std::size_t length = reference_length(raw.substr(i))) {
        append_character_reference(out, raw.substr(i, length));
        i += length - 1;
        continue;
      }
    }
    out.push_back(raw[i]);
  }
  return out;
}

// A link reference definition's destination and title.
struct Definition {
  std::string destination;
  std::string title;
};

// Labels of links and definitions hold at most this many characters.
constexpr std::size_t kMaxLabel = 999;

// Where the link label opened by the "[" at `open` stops: at its closing "]", at an unescaped
// "[", or at `end`; `closed` when a "]" ends it within `kMaxLabel` characters.
struct LabelStop {
  std::size_t at = 0;
  bool closed = false;
};

LabelStop label_stop(std::string_view text, std::size_t open, std::size_t end) {
  std::size_t at = open + 1, characters = 0;
  while (at < end && text[at] != '[' && text[at] != ']' && characters <= kMaxLabel) {
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) ++characters;
    at += text[at] == '\\' && at + 1 < end && is_punct(text[at + 1]) ? 2 : 1;
  }
  return {at, at < end && text[at] == ']' && characters <= kMaxLabel};
}

class Inline {
 public:
  Inline(std::string_view text, bool math, const std::map<std::string, Definition>& definitions,
         const std::vector<SourceSpan>& prefixes, MarkdownScan& out)
      : text_(text), math_(math), definitions_(definitions), prefixes_(prefixes), out_(out) {}

  void scan(std::size_t start, std::size_t end) {
    std::size_t at = start;
    while (at < end) at = step(at, end, true);
  }

 private:
  // Reads one inline element at `at`; answers where scanning goes on. `record` is false inside a
  // link or picture text, whose parts are protected with the whole.
  std::size_t step(std::size_t at, std::size_t end, bool record) {
    const char c = text_[at];
    if (c == '\\') return std::min(end, at + 2);
    if (c == '`') {
      std::size_t run = at;
      while (run < end && text_[run] == '`') ++run;
      const std::size_t length = run - at;
      std::size_t look = run;
      while (look < end) {
        const std::size_t found = text_.find('`', look);
        if (found == std::string_view::npos || found >= end) break;
        std::size_t close = found;
        while (close < end && text_[close] == '`') ++close;
        if (close - found == length) {
          if (record) out_.inline_literals.push_back({at, close});
          return close;
        }
        look = close;
      }
      return run;
    }
    if (c == '$' && math_) {
      const bool display = at + 1 < end && text_[at + 1] == '$';
      const std::string_view fence = display ? "$$" : "$";
      const std::size_t open = at + fence.size();
      if (open < end && !(text_[open] == ' ' && !display)) {
        std::size_t look = open;
        while (look < end) {
          const std::size_t found = text_.find(fence, look);
          if (found == std::string_view::npos || found + fence.size() > end) break;
          if (text_[found - 1] == '\\') {
            look = found + 1;
            continue;
          }
          if (!display && (found == open || text_[found - 1] == ' ')) {
            look = found + 1;
            continue;
          }
          if (record) out_.inline_literals.push_back({at, found + fence.size()});
          return found + fence.size();
        }
      }
      return at + fence.size();
    }
    if (c == '<') {
      if (auto close = autolink(at, end)) {
        if (record) {
          // An autolink is a link whose text is its address, as the parser reads it.
          const std::string address(text_.substr(at + 1, *close - at - 2));
          ScannedLink link;
          link.span = {at, *close};
          link.text = address;
          link.destination = address.find(':') == std::string::npos ? "mailto:" + address : address;
          out_.links.push_back(std::move(link));
        }
        return *close;
      }
      if (auto close = raw_html(at, end)) {
        if (record) out_.inline_literals.push_back({at, *close});
        return *close;
      }
      return at + 1;
    }
    if (c == '!' && at + 1 < end && text_[at + 1] == '[') {
      if (auto done = bracketed(at + 1, end, true, at)) return *done;
      return at + 2;
    }
    if (c == '[') {
      if (auto done = bracketed(at, end, false, at)) return *done;
      return at + 1;
    }
    return at + 1;
  }

  // Where the autolink at `at` ("<") ends: an absolute address (a scheme of 2 to 32 characters,
  // ":", no blanks, controls or angle brackets) or an e-mail address; none otherwise.
  std::optional<std::size_t> autolink(std::size_t at, std::size_t end) {
    const std::size_t close = text_.find('>', at + 1);
    if (close == std::string_view::npos || close >= end) return std::nullopt;
    const std::string_view inner = text_.substr(at + 1, close - at - 1);
    const auto alpha = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
    const auto alnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    const std::size_t colon = inner.find(':');
    if (colon != std::string_view::npos && colon >= 2 && colon <= 32 && alpha(inner[0]) &&
        std::all_of(inner.begin() + 1, inner.begin() + static_cast<std::ptrdiff_t>(colon),
                    [&](char c) { return alnum(c) || c == '+' || c == '.' || c == '-'; }) &&
        std::none_of(inner.begin(), inner.end(),
                     [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == '<' || c == '>'; }))
      return close + 1;
    const std::size_t at_sign = inner.find('@');
    if (at_sign == std::string_view::npos || at_sign == 0) return std::nullopt;
    const std::string_view local = inner.substr(0, at_sign);
    if (!std::all_of(local.begin(), local.end(), [&](char c) {
          return alnum(c) || std::string_view(".!#$%&'*+/=?^_`{|}~-").find(c) != std::string_view::npos;
        }))
      return std::nullopt;
    std::string_view domain = inner.substr(at_sign + 1);
    while (true) {
      const std::size_t dot = domain.find('.');
      const std::string_view label = domain.substr(0, dot);
      if (label.empty() || label.size() > 63 || !alnum(label.front()) || !alnum(label.back()) ||
          !std::all_of(label.begin(), label.end(), [&](char c) { return alnum(c) || c == '-'; }))
        return std::nullopt;
      if (dot == std::string_view::npos) return close + 1;
      domain.remove_prefix(dot + 1);
    }
  }

  // Where the raw HTML at `at` ("<") ends: a comment, or what `html_tag` reads.
  std::optional<std::size_t> raw_html(std::size_t at, std::size_t end) {
    if (text_.substr(at, end - at).starts_with("<!--")) {
      const std::size_t comment_end = text_.find("-->", at + 4);
      if (comment_end == std::string_view::npos || comment_end + 3 > end) return std::nullopt;
      return comment_end + 3;
    }
    return html_tag(at, end);
  }

  // Raw HTML or an autolink at `at`: both are read before brackets.
  std::optional<std::size_t> html_or_autolink(std::size_t at, std::size_t end) {
    if (auto close = autolink(at, end)) return close;
    return raw_html(at, end);
  }

  static bool html_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  }
  static bool ascii_alpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
  static bool ascii_alnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

  // Where the raw HTML at `at` ("<") ends, as CommonMark reads it: an open tag with well-formed
  // attributes, a closing tag, a processing instruction up to "?>", a declaration ("<!" and a
  // letter) up to ">", or a CDATA section up to "]]>"; none when the text is no HTML.
  std::optional<std::size_t> html_tag(std::size_t at, std::size_t end) {
    const auto until = [&](std::size_t from, std::string_view marker) -> std::optional<std::size_t> {
      const std::size_t found = text_.find(marker, from);
      if (found == std::string_view::npos || found + marker.size() > end) return std::nullopt;
      return found + marker.size();
    };
    std::size_t i = at + 1;
    if (i >= end) return std::nullopt;
    if (text_[i] == '?') return until(i + 1, "?>");
    if (text_.substr(i, end - i).starts_with("![CDATA[")) return until(i + 8, "]]>");
    if (text_[i] == '!') {
      if (i + 1 >= end || !ascii_alpha(text_[i + 1])) return std::nullopt;
      return until(i + 2, ">");
    }
    const bool closing = text_[i] == '/';
    if (closing) ++i;
    if (i >= end || !ascii_alpha(text_[i])) return std::nullopt;
    while (i < end && (ascii_alnum(text_[i]) || text_[i] == '-')) ++i;
    if (closing) {
      while (i < end && html_space(text_[i])) ++i;
      return i < end && text_[i] == '>' ? std::optional<std::size_t>(i + 1) : std::nullopt;
    }
    while (true) {
      std::size_t j = i;
      while (j < end && html_space(text_[j])) ++j;
      if (j < end && text_[j] == '>') return j + 1;
      if (j + 1 < end && text_[j] == '/' && text_[j + 1] == '>') return j + 2;
      // Each attribute follows a blank: a name, then perhaps "=" and a value.
      if (j == i || j >= end) return std::nullopt;
      if (!ascii_alpha(text_[j]) && text_[j] != '_' && text_[j] != ':') return std::nullopt;
      ++j;
      while (j < end && (ascii_alnum(text_[j]) || text_[j] == '_' || text_[j] == '.' || text_[j] == ':' ||
                         text_[j] == '-'))
        ++j;
      i = j;
      std::size_t k = j;
      while (k < end && html_space(text_[k])) ++k;
      if (k >= end || text_[k] != '=') continue;
      ++k;
      while (k < end && html_space(text_[k])) ++k;
      if (k >= end) return std::nullopt;
      const char quote = text_[k];
      if (quote == '"' || quote == '\'') {
        const std::size_t closed = text_.find(quote, k + 1);
        if (closed == std::string_view::npos || closed >= end) return std::nullopt;
        i = closed + 1;
      } else {
        const std::size_t value = k;
        while (k < end && !html_space(text_[k]) && std::string_view("\"'=<>`").find(text_[k]) == std::string_view::npos)
          ++k;
        if (k == value) return std::nullopt;
        i = k;
      }
    }
  }

  // The closing bracket matching the one at `open`, skipping escapes, code spans and HTML.
  std::optional<std::size_t> matching_bracket(std::size_t open, std::size_t end) {
    int depth = 0;
    for (std::size_t at = open; at < end;) {
      const char c = text_[at];
      if (c == '\\') {
        at += 2;
        continue;
      }
      if (c == '`') {
        const std::size_t next = step(at, end, false);
        at = next;
        continue;
      }
      if (c == '<') {
        if (auto close = html_or_autolink(at, end)) {
          at = *close;
          continue;
        }
      }
      if (c == '[') ++depth;
      if (c == ']') {
        --depth;
        if (depth == 0) return at;
      }
      ++at;
    }
    return std::nullopt;
  }

  std::size_t skip_spaces(std::size_t at, std::size_t end, bool one_newline) {
    bool newline = false;
    while (at < end && (text_[at] == ' ' || text_[at] == '\t' || text_[at] == '\n' || text_[at] == '\r')) {
      if (text_[at] == '\n') {
        if (!one_newline || newline) break;
        newline = true;
      }
      ++at;
    }
    return at;
  }

  struct Target {
    std::string destination;
    bool has_title = false;
    std::size_t end = 0;
    std::string title;
  };

  // "(destination title)" at `at`, or nothing.
  std::optional<Target> inline_target(std::size_t at, std::size_t end) {
    if (at >= end || text_[at] != '(') return std::nullopt;
    std::size_t i = skip_spaces(at + 1, end, true);
    Target target;
    if (i < end && text_[i] == '<') {
      std::size_t j = i + 1;
      while (j < end && text_[j] != '>' && text_[j] != '\n' && text_[j] != '<') j += text_[j] == '\\' ? 2 : 1;
      if (j >= end || text_[j] != '>') return std::nullopt;
      target.destination = unescape(text_.substr(i + 1, j - i - 1));
      i = j + 1;
    } else {
      std::size_t j = i;
      int parens = 0;
      while (j < end) {
        const char c = text_[j];
        if (c == '\\' && j + 1 < end) {
          j += 2;
          continue;
        }
        if (static_cast<unsigned char>(c) <= 0x20) break;
        if (c == '(') ++parens;
        if (c == ')') {
          if (parens == 0) break;
          --parens;
        }
        ++j;
      }
      if (parens != 0) return std::nullopt;
      target.destination = unescape(text_.substr(i, j - i));
      i = j;
    }
    const std::size_t before_title = i;
    i = skip_spaces(i, end, true);
    if (i < end && (text_[i] == '"' || text_[i] == '\'' || text_[i] == '(')) {
      if (i == before_title) return std::nullopt;
      const char close = text_[i] == '(' ? ')' : text_[i];
      std::size_t j = i + 1;
      while (j < end && text_[j] != close) {
        // A title in parentheses holds no unescaped "(": the brackets are no link.
        if (close == ')' && text_[j] == '(') return std::nullopt;
        j += text_[j] == '\\' ? 2 : 1;
      }
      if (j >= end) return std::nullopt;
      target.has_title = j > i + 1;
      target.title = unescape(text_.substr(i + 1, j - i - 1));
      i = skip_spaces(j + 1, end, true);
    }
    if (i >= end || text_[i] != ')') return std::nullopt;
    target.end = i + 1;
    return target;
  }

  // The source from `from` to `to` without the quote markers and indentation of the lines it
  // goes on over: a label as its paragraph reads it.
  std::string label_text(std::size_t from, std::size_t to) const {
    std::string out;
    auto prefix = std::lower_bound(prefixes_.begin(), prefixes_.end(), from,
                                   [](const SourceSpan& span, std::size_t at) { return span.end <= at; });
    for (std::size_t at = from; at < to;) {
      if (prefix != prefixes_.end() && prefix->start <= at) {
        at = std::max(at, prefix->end);
        ++prefix;
        continue;
      }
      const std::size_t stop = prefix != prefixes_.end() ? std::min(to, prefix->start) : to;
      out.append(text_.substr(at, stop - at));
      at = stop;
    }
    return out;
  }

  bool plain(std::size_t start, std::size_t end) {
    for (std::size_t at = start; at < end; ++at) {
      const char c = text_[at];
      if (c == '\\') {
        if (at + 1 < end && text_[at + 1] == '\n') return false;
        ++at;
        continue;
      }
      if (c == '*' || c == '_' || c == '`' || c == '<' || c == '\n' || c == '~') return false;
      if (c == '!' && at + 1 < end && text_[at + 1] == '[') return false;
      if (math_ && c == '$') return false;
    }
    return true;
  }

  // Whether a link (not a picture) opens between `start` and `end`; what the trial finds is not kept.
  bool holds_link(std::size_t start, std::size_t end) {
    for (std::size_t at = start; at < end; at += text_[at] == '\\' ? 2 : 1) {
      // Code spans, raw HTML and autolinks are read before brackets: no link opens inside them.
      if (text_[at] == '`') {
        at = step(at, end, false) - 1;
        continue;
      }
      if (text_[at] == '<') {
        if (auto close = html_or_autolink(at, end)) {
          at = *close - 1;
          continue;
        }
      }
      if (text_[at] != '[' || (at > start && text_[at - 1] == '!')) continue;
      const std::size_t links = out_.links.size(), images = out_.images.size(),
                        nested = out_.nested_images.size(), literals = out_.inline_literals.size();
      const bool found = bracketed(at, end, false, at).has_value();
      out_.links.resize(links);
      out_.images.resize(images);
      out_.nested_images.resize(nested);
      out_.inline_literals.resize(literals);
      if (found) return true;
    }
    return false;
  }

  // A link or picture whose text opens at `open`; `start` is where its source begins ("!" of a
  // picture). Answers where scanning goes on, or nothing when the brackets make no link.
  std::optional<std::size_t> bracketed(std::size_t open, std::size_t end, bool image, std::size_t start) {
    const auto close = matching_bracket(open, end);
    if (!close) return std::nullopt;
    const std::string_view inner = text_.substr(open + 1, *close - open - 1);
    std::optional<Target> target = inline_target(*close + 1, end);
    if (!target) {
      // Reference forms: [text][label], [text][] and [text].
      std::string label = label_text(open + 1, *close);
      std::size_t after = *close + 1;
      if (after < end && text_[after] == '[') {
        // A label keeps its escaped brackets; one that does not close makes [text] a reference
        // of its own, and an empty or blank one takes the text's.
        const auto [label_close, closed] = label_stop(text_, after, end);
        if (closed) {
          const std::string_view written = text_.substr(after + 1, label_close - after - 1);
          if (written.find_first_not_of(" \t\r\n") != std::string_view::npos)
            label = label_text(after + 1, label_close);
          after = label_close + 1;
        }
      }
      const auto found = definitions_.find(normalize_label(label));
      if (found == definitions_.end()) return std::nullopt;
      // A reference carries its definition's title, as an inline link carries its own: a link
      // with one is not plain, and a picture shows it.
      target = Target{found->second.destination, !found->second.title.empty(), after, found->second.title};
    }
    if (image) {
      (nesting_ > 0 ? out_.nested_images : out_.images)
          .push_back({{start, target->end}, target->destination, {}, target->title, {open + 1, *close}, {}});
      // Pictures in the description are pictures of their own; links there are part of its text.
      const std::size_t links = out_.links.size();
      ++nesting_;
      for (std::size_t at = open + 1; at < *close;) at = step(at, *close, false);
      --nesting_;
      out_.links.resize(links);
      return target->end;
    }
    if (inner.find("](") != std::string_view::npos && inner.find('[') != std::string_view::npos &&
        holds_link(open + 1, *close)) {
      // Links do not nest: an inner link wins, and the outer bracket is text; the scan goes on
      // inside it. A picture in the text is no link.
      return open + 1;
    }
    ScannedLink link;
    link.span = {start, target->end};
    link.text = unescape(inner);
    link.destination = target->destination;
    link.has_title = target->has_title;
    link.plain_text = plain(open + 1, *close);
    // Pictures inside the text are found for the picture list too.
    for (std::size_t at = open + 1; at < *close;) {
      if (text_[at] == '!' && at + 1 < *close && text_[at + 1] == '[') {
        if (auto done = bracketed(at + 1, *close, true, at)) {
          at = *done;
          continue;
        }
      }
      at += text_[at] == '\\' ? 2 : 1;
    }
    out_.links.push_back(std::move(link));
    return target->end;
  }

  std::string_view text_;
  bool math_;
  const std::map<std::string, Definition>& definitions_;
  const std::vector<SourceSpan>& prefixes_;
  MarkdownScan& out_;
  int nesting_ = 0;  // inside the description of this many pictures
};

// How a link reference definition reads at the start of a paragraph's text.
struct DefinitionRead {
  enum class Outcome { None, Found, NeedsMore };
  Outcome outcome = Outcome::None;
  std::string label;  // normalized
  Definition definition;
  std::size_t end = 0;  // past the line feed of its last line, or the text's end
};

// A link reference definition at the start of `text`: the lines of a paragraph from the one it
// begins on, joined by line feeds, each without its leading blanks. Its label, destination or
// title may reach over lines; when it would read past the text and `whole` is false, the
// paragraph's next lines are needed first.
DefinitionRead read_definition(std::string_view text, bool whole) {
  using Outcome = DefinitionRead::Outcome;
  const auto more = [&] { return DefinitionRead{whole ? Outcome::None : Outcome::NeedsMore, {}, {}, 0}; };
  const auto blanks = [&](std::size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    return at;
  };
  // Blanks, at most one line feed, blanks.
  const auto blanks_and_feed = [&](std::size_t at) {
    at = blanks(at);
    return at < text.size() && text[at] == '\n' ? blanks(at + 1) : at;
  };
  const auto escaped = [&](std::size_t at) {
    return text[at] == '\\' && at + 1 < text.size() && is_punct(text[at + 1]);
  };
  if (text.empty() || text[0] != '[') return {};
  const auto [close, closed] = label_stop(text, 0, text.size());
  if (close >= text.size()) return more();
  const std::string_view label = text.substr(1, close - 1);
  if (!closed || label.find_first_not_of(" \t\n") == std::string_view::npos) return {};
  if (close + 1 >= text.size() || text[close + 1] != ':') return {};

  std::size_t at = blanks_and_feed(close + 2);
  if (at >= text.size()) return more();  // the destination may stand on the next line
  std::string destination;
  if (text[at] == '<') {
    std::size_t j = at + 1;
    while (j < text.size() && text[j] != '>') {
      if (text[j] == '\n' || text[j] == '<') return {};
      j += escaped(j) ? 2 : 1;
    }
    if (j >= text.size()) return {};
    destination = unescape(text.substr(at + 1, j - at - 1));
    at = j + 1;
  } else {
    std::size_t j = at;
    int parens = 0;
    while (j < text.size()) {
      if (escaped(j)) {
        j += 2;
        continue;
      }
      const char c = text[j];
      if (static_cast<unsigned char>(c) <= 0x20) break;
      if (c == '(') ++parens;
      if (c == ')') {
        if (parens == 0) break;
        --parens;
      }
      ++j;
    }
    if (j == at || parens != 0) return {};
    destination = unescape(text.substr(at, j - at));
    at = j;
  }

  // What ends the definition's line: blanks, then a line feed or the text's end.
  const auto line_end = [&](std::size_t from) -> std::optional<std::size_t> {
    const std::size_t e = blanks(from);
    if (e >= text.size()) return e;
    if (text[e] == '\n') return e + 1;
    return std::nullopt;
  };
  // A title set apart from the destination by blanks or a line feed; when none reads, or more
  // than blanks follows it on its line, the definition ends with its destination's line.
  const std::size_t before_title = at;
  const std::size_t t = blanks_and_feed(at);
  if (t >= text.size()) {
    if (!whole) return more();  // the title may stand on the next line
  } else if (t > before_title && (text[t] == '"' || text[t] == '\'' || text[t] == '(')) {
    const char closer = text[t] == '(' ? ')' : text[t];
    std::size_t j = t + 1;
    bool open_paren = false;  // "(" inside a title in parentheses: no title
    while (j < text.size() && text[j] != closer) {
      if (escaped(j)) {
        j += 2;
        continue;
      }
      if (closer == ')' && text[j] == '(') {
        open_paren = true;
        break;
      }
      ++j;
    }
    if (j >= text.size() && !whole) return more();
    if (j < text.size() && !open_paren) {
      if (const auto end = line_end(j + 1))
        return {Outcome::Found, normalize_label(label),
                Definition{destination, unescape(text.substr(t + 1, j - t - 1))}, *end};
    }
  }
  if (const auto end = line_end(before_title))
    return {Outcome::Found, normalize_label(label), Definition{destination, {}}, *end};
  return {};
}

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool blank_char(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The tag name at `at`, lower-cased, and where it ends.
std::pair<std::string, std::size_t> tag_name(std::string_view text, std::size_t at) {
  const std::size_t start = at;
  if (at >= text.size() || !ascii_letter(text[at])) return {std::string(), start};
  while (at < text.size() && (ascii_letter(text[at]) || ascii_digit(text[at]) || text[at] == '-')) ++at;
  return {lowered(text.substr(start, at - start)), at};
}

// A whole open tag ("<a href='x'>", "<br/>") or closing tag ("</a>") at the start of `text`,
// and only blanks after it.
bool lone_complete_tag(std::string_view text) {
  std::size_t at = 1;
  const bool closing = at < text.size() && text[at] == '/';
  if (closing) ++at;
  auto [name, after] = tag_name(text, at);
  if (name.empty()) return false;
  at = after;
  const auto skip_blanks = [&] {
    const std::size_t from = at;
    while (at < text.size() && blank_char(text[at])) ++at;
    return at > from;
  };
  if (!closing) {
    while (true) {
      const std::size_t before = at;
      if (!skip_blanks() || at >= text.size()) {
        at = before;
        break;
      }
      const char c = text[at];
      if (!(ascii_letter(c) || c == '_' || c == ':')) {
        at = before;
        break;
      }
      while (at < text.size() && (ascii_letter(text[at]) || ascii_digit(text[at]) ||
                                  text[at] == '_' || text[at] == '.' || text[at] == ':' || text[at] == '-'))
        ++at;
      const std::size_t after_name = at;
      skip_blanks();
      if (at < text.size() && text[at] == '=') {
        ++at;
        skip_blanks();
        if (at >= text.size()) return false;
        if (text[at] == '"' || text[at] == '\'') {
          const std::size_t close = text.find(text[at], at + 1);
          if (close == std::string_view::npos) return false;
          at = close + 1;
        } else {
          const std::size_t from = at;
          while (at < text.size() && !blank_char(text[at]) &&
                 std::string_view("\"'=<>`").find(text[at]) == std::string_view::npos)
            ++at;
          if (at == from) return false;
        }
      } else {
        at = after_name;
      }
    }
    skip_blanks();
    if (at < text.size() && text[at] == '/') ++at;
  } else {
    skip_blanks();
  }
  if (at >= text.size() || text[at] != '>') return false;
  ++at;
  while (at < text.size() && blank_char(text[at])) ++at;
  // "<pre>" and its kin begin raw text first; "</pre>" and "<pre/>" begin this block, as the
  // reference parsers read them.
  return at == text.size();
}

// The kind of HTML block a line opens, numbered as CommonMark numbers its seven start
// conditions, or 0. Kinds 1 to 5 end at the line holding their end marker, 6 and 7 at a blank
// line; kind 7 cannot interrupt a paragraph.
int html_block_kind(std::string_view rest) {
  if (rest.size() < 2 || rest[0] != '<') return 0;
  static const char* const kRaw[] = {"script", "pre", "style", "textarea"};
  static const char* const kBlock[] = {
      "address", "article", "aside", "base", "basefont", "blockquote", "body", "caption", "center",
      "col", "colgroup", "dd", "details", "dialog", "dir", "div", "dl", "dt", "fieldset", "figcaption",
      "figure", "footer", "form", "frame", "frameset", "h1", "h2", "h3", "h4", "h5", "h6", "head",
      "header", "hr", "html", "iframe", "legend", "li", "link", "main", "menu", "menuitem", "nav",
      "noframes", "ol", "optgroup", "option", "p", "param", "section", "source", "summary", "table",
      "tbody", "td", "tfoot", "th", "thead", "title", "tr", "track", "ul"};
  const auto name_ends = [&](std::size_t at) {
    return at == rest.size() || rest[at] == ' ' || rest[at] == '\t' || rest[at] == '>';
  };
  {
    auto [name, after] = tag_name(rest, 1);
    for (const char* raw : kRaw)
      if (name == raw && name_ends(after)) return 1;
  }
  if (rest.starts_with("<!--")) return 2;
  if (rest.starts_with("<?")) return 3;
  if (rest.size() > 2 && rest[1] == '!' && ascii_letter(rest[2])) return 4;
  if (rest.starts_with("<![CDATA[")) return 5;
  {
    auto [name, after] = tag_name(rest, rest[1] == '/' ? 2 : 1);
    if (!name.empty() && (name_ends(after) || rest.substr(after).starts_with("/>")))
      for (const char* block : kBlock)
        if (name == block) return 6;
  }
  return lone_complete_tag(rest) ? 7 : 0;
}

// Whether the line ends an HTML block of kinds 1 to 5.
bool ends_html_block(int kind, std::string_view line) {
  switch (kind) {
    case 1: {
      const std::string low = lowered(line);
      return low.find("</script>") != std::string::npos || low.find("</pre>") != std::string::npos ||
             low.find("</style>") != std::string::npos || low.find("</textarea>") != std::string::npos;
    }
    case 2: return line.find("-->") != std::string_view::npos;
    case 3: return line.find("?>") != std::string_view::npos;
    case 4: return line.find('>') != std::string_view::npos;
    case 5: return line.find("]]>") != std::string_view::npos;
    default: return false;
  }
}

// The descriptions of the pictures as CommonMark reads them (no extensions): text and code
// appended, references decoded, NUL as U+FFFD, a line feed for each line break, nothing of raw
// HTML, the text of pictures nested in a picture part of it. Each picture is tied to where it
// stands by the source offset of the first of its events that points into the text.
struct ParsedDescription {
  std::optional<std::size_t> anchor;
  std::string text;
  std::string words;    // the same with each line break one blank
  bool nested = false;  // inside another picture's description
};

struct DescriptionReader {
  std::string_view source;
  std::vector<ParsedDescription> pictures;
  std::vector<std::size_t> open;  // the pictures being read, outermost first

  void note_position(const MD_CHAR* data) {
    if (data < source.data() || data >= source.data() + source.size()) return;
    for (const std::size_t i : open)
      if (!pictures[i].anchor) pictures[i].anchor = static_cast<std::size_t>(data - source.data());
  }
  void append(std::string_view piece) {
    for (const std::size_t i : open) {
      pictures[i].text.append(piece);
      pictures[i].words.append(piece);
    }
  }
  void append_break() {
    for (const std::size_t i : open) {
      pictures[i].text += '\n';
      pictures[i].words += ' ';
    }
  }
};

int enter_picture(MD_SPANTYPE type, void*, void* user) {
  auto& reader = *static_cast<DescriptionReader*>(user);
  if (type != MD_SPAN_IMG) return 0;
  reader.pictures.push_back({std::nullopt, {}, {}, !reader.open.empty()});
  reader.open.push_back(reader.pictures.size() - 1);
  return 0;
}

int leave_picture(MD_SPANTYPE type, void*, void* user) {
  auto& reader = *static_cast<DescriptionReader*>(user);
  if (type == MD_SPAN_IMG && !reader.open.empty()) reader.open.pop_back();
  return 0;
}

int any_block(MD_BLOCKTYPE, void*, void*) { return 0; }

int picture_text(MD_TEXTTYPE type, const MD_CHAR* data, MD_SIZE size, void* user) {
  auto& reader = *static_cast<DescriptionReader*>(user);
  if (reader.open.empty()) return 0;
  reader.note_position(data);
  const std::string_view piece(data, size);
  switch (type) {
    case MD_TEXT_NORMAL:
    case MD_TEXT_CODE:
      reader.append(piece);
      break;
    case MD_TEXT_ENTITY: {
      std::string decoded;
      append_character_reference(decoded, piece);
      reader.append(decoded);
      break;
    }
    case MD_TEXT_NULLCHAR:
      reader.append("\xEF\xBF\xBD");
      break;
    case MD_TEXT_BR:
    case MD_TEXT_SOFTBR:
      reader.append_break();
      break;
    default:  // raw HTML is markup, not words
      break;
  }
  return 0;
}

// Ties each parsed description to the scanned picture of `images` whose text holds its anchor.
// The pictures of one list lie apart (a picture inside another is in the other list).
void tie_descriptions(std::vector<ParsedDescription>& parsed, bool nested,
                      std::vector<ScannedImage>& images) {
  std::vector<std::size_t> order(images.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return images[a].text.start < images[b].text.start; });
  std::vector<bool> described(images.size(), false);
  for (auto& picture : parsed) {
    if (!picture.anchor || picture.nested != nested) continue;
    const auto after =
        std::upper_bound(order.begin(), order.end(), *picture.anchor,
                         [&](std::size_t at, std::size_t i) { return at < images[i].text.start; });
    if (after == order.begin()) continue;
    const std::size_t i = *(after - 1);
    if (*picture.anchor >= images[i].text.end || described[i]) continue;
    images[i].alt = std::move(picture.text);
    images[i].alt_words = std::move(picture.words);
    described[i] = true;
  }
}

void describe_images(std::string_view text, MarkdownScan& scan) {
  DescriptionReader reader{text, {}, {}};
  MD_PARSER parser{};
  parser.flags = 0;
  parser.enter_block = any_block;
  parser.leave_block = any_block;
  parser.enter_span = enter_picture;
  parser.leave_span = leave_picture;
  parser.text = picture_text;
  if (md_parse(text.data(), static_cast<MD_SIZE>(text.size()), &parser, &reader) != 0) return;
  tie_descriptions(reader.pictures, false, scan.images);
  tie_descriptions(reader.pictures, true, scan.nested_images);
}

// The column after the character `c` that stands at `column`: tabs stop every four columns.
std::size_t next_column(char c, std::size_t column) { return c == '\t' ? column + 4 - column % 4 : column + 1; }

// One list item marker at the start of `content`, which stands at column `column`: the bytes it
// takes with the blanks after it and the columns its content moves in by. Five columns of blank
// or more after the marker take one column and begin indented code (`code`).
struct ListMarker {
  std::size_t bytes = 0;
  std::size_t columns = 0;
  bool code = false;
  explicit operator bool() const { return bytes > 0; }
};

ListMarker list_marker(std::string_view content, std::size_t column) {
  std::size_t marker = 0;
  if (!content.empty() && (content[0] == '-' || content[0] == '+' || content[0] == '*')) {
    marker = 1;
  } else {
    while (marker < content.size() && marker < 9 && content[marker] >= '0' && content[marker] <= '9') ++marker;
    if (marker == 0 || marker >= content.size() || (content[marker] != '.' && content[marker] != ')')) return {};
    ++marker;
  }
  if (marker == content.size()) return {marker, marker + 1, false};
  if (content[marker] != ' ' && content[marker] != '\t') return {};
  std::size_t blanks = marker, at = column + marker;
  while (blanks < content.size() && (content[blanks] == ' ' || content[blanks] == '\t'))
    at = next_column(content[blanks++], at);
  const std::size_t width = at - (column + marker);
  if (blanks == content.size()) return {blanks, marker + 1, false};
  if (width > 4) return {blanks, marker + 1, true};
  return {blanks, marker + width, false};
}

// A line that opens a fenced code block: three or more backticks (none in the rest of the line)
// or tildes.
bool opens_fence(std::string_view content) {
  if (content.empty() || (content[0] != '`' && content[0] != '~')) return false;
  std::size_t run = 0;
  while (run < content.size() && content[run] == content[0]) ++run;
  return run >= 3 && !(content[0] == '`' && content.substr(run).find('`') != std::string_view::npos);
}

// Where the reading of one line stands: the byte `pos`, the column `col` of that byte, and the
// column `cur` reached, past `col` when a tab at `pos` is partly taken by a container.
struct Cursor {
  std::size_t pos = 0;
  std::size_t col = 0;
  std::size_t cur = 0;
};

// The first byte after the blanks at the cursor, its column, and the columns of blank before it.
struct Blanks {
  std::size_t first = 0;
  std::size_t column = 0;
  std::size_t width = 0;
};

Blanks blanks_at(std::string_view text, const Cursor& at, std::size_t end) {
  std::size_t pos = at.pos, col = at.col;
  while (pos < end && (text[pos] == ' ' || text[pos] == '\t')) col = next_column(text[pos++], col);
  return {pos, col, col > at.cur ? col - at.cur : 0};
}

// Takes `columns` columns of blank at the cursor; a tab may be taken in part.
void take_columns(std::string_view text, Cursor& at, std::size_t columns) {
  const std::size_t target = at.cur + columns;
  while (at.cur < target && at.pos < text.size() && (text[at.pos] == ' ' || text[at.pos] == '\t')) {
    const std::size_t after = next_column(text[at.pos], at.col);
    if (after <= target) {
      ++at.pos;
      at.col = at.cur = after;
    } else {
      at.cur = target;
    }
  }
}

// A thematic break: three or more "*", "-" or "_" of one kind, with only blanks among and after them.
bool thematic_break(std::string_view content) {
  if (content.empty() || (content[0] != '*' && content[0] != '-' && content[0] != '_')) return false;
  std::size_t marks = 0;
  for (char c : content) {
    if (c == content[0]) {
      ++marks;
    } else if (c != ' ' && c != '\t') {
      return false;
    }
  }
  return marks >= 3;
}

// A heading opened by one to six "#" and a blank or the line's end ("#tag" is text).
bool atx_heading(std::string_view content) {
  std::size_t run = 0;
  while (run < content.size() && content[run] == '#') ++run;
  return run >= 1 && run <= 6 && (run == content.size() || content[run] == ' ' || content[run] == '\t');
}

// The underline of a heading: a run of "=" or of "-", and only blanks after it.
bool setext_underline(std::string_view content) {
  if (content.empty() || (content[0] != '=' && content[0] != '-')) return false;
  std::size_t run = 0;
  while (run < content.size() && content[run] == content[0]) ++run;
  return content.find_first_not_of(" \t", run) == std::string_view::npos;
}

// A container a line must continue: a block quote (its ">"), or a list item whose content lies
// `width` columns in from the content of the container around it.
struct Container {
  bool quote = false;
  std::size_t width = 0;
  bool holds = false;  // a line of content has been read into it
};

// Takes the quote marker at the cursor with the one column of blank after it, when one stands there.
bool take_quote_marker(std::string_view text, Cursor& at, std::size_t end) {
  const Blanks b = blanks_at(text, at, end);
  if (b.width > 3 || b.first >= end || text[b.first] != '>') return false;
  at = {b.first + 1, b.column + 1, b.column + 1};
  if (at.pos < end && text[at.pos] == ' ') {
    ++at.pos;
    at.col = at.cur = at.col + 1;
  } else if (at.pos < end && text[at.pos] == '\t') {
    at.cur = at.col + 1;
  }
  return true;
}

// The leaf block that runs on over lines.
enum class Leaf { None, Paragraph, Fenced, Indented, Html };

}  // namespace

MarkdownScan scan_markdown(std::string_view text, bool math) {
  MarkdownScan out;
  const std::vector<Line> lines = split_lines(text);
  std::map<std::string, Definition> definitions;
  std::vector<SourceSpan> paragraphs;
  // Before the text of each line that goes on with a paragraph: its containers' markers and
  // its indentation, in the order of the lines.
  std::vector<SourceSpan> prefixes;
  std::vector<Container> containers;

  Leaf leaf = Leaf::None;
  std::size_t block_start = 0, block_end = 0;  // the open code or HTML block
  char fence = 0;
  std::size_t fence_run = 0;
  int html_kind = 0;
  bool definitions_before = false;  // the last line ended link reference definitions
  const auto close_leaf = [&] {
    if (leaf == Leaf::Fenced || leaf == Leaf::Indented) {
      out.code_blocks.push_back({block_start, block_end});
      if (leaf == Leaf::Fenced) out.fenced_code_blocks.push_back({block_start, block_end});
    } else if (leaf == Leaf::Html) {
      out.inline_literals.push_back({block_start, block_end});
    }
    leaf = Leaf::None;
  };

  // The text a line adds to the paragraph of the line before, read through the containers that
  // paragraph stands in (lazily past those it does not continue); none when the line is blank or
  // begins a block of its own.
  const auto continuation_of = [&](const Line& next) -> std::optional<std::string_view> {
    Cursor c{next.start, 0, 0};
    std::size_t m = 0;
    for (; m < containers.size(); ++m) {
      if (containers[m].quote) {
        if (!take_quote_marker(text, c, next.end)) break;
      } else {
        const Blanks nb = blanks_at(text, c, next.end);
        if (nb.first == next.end || nb.width < containers[m].width) break;
        take_columns(text, c, containers[m].width);
      }
    }
    const Blanks nb = blanks_at(text, c, next.end);
    const std::string_view r = text.substr(nb.first, next.end - nb.first);
    if (r.empty()) return std::nullopt;
    if (nb.width < 4) {
      const ListMarker marker = list_marker(r, nb.column);
      // Outside the paragraph's containers any item begins; within them only one with text
      // that is not numbered from other than 1 ends the paragraph.
      const bool item = marker && (m < containers.size() ||
                                   (marker.bytes < r.size() &&
                                    (!ascii_digit(r[0]) || r.substr(0, r.find_first_of(".)")) == "1")));
      if (r.starts_with('>') || item || opens_fence(r) || atx_heading(r) || thematic_break(r) ||
          (m == containers.size() && setext_underline(r)) ||
          (html_block_kind(r) != 0 && (html_block_kind(r) != 7 || m < containers.size())))
        return std::nullopt;
    }
    return r;
  };

  // A link reference definition beginning with `rest`, the text of line `i`, read over as many
  // of the paragraph's next lines as it needs: registered, and its last line answered.
  const auto take_definition = [&](std::size_t i, std::string_view rest) -> std::optional<std::size_t> {
    if (rest.empty() || rest[0] != '[') return std::nullopt;
    std::string content(rest);
    std::vector<std::size_t> starts{0};  // where each line read stands in `content`
    std::size_t next = i + 1, wanted = 1;
    bool whole = false;
    while (true) {
      const DefinitionRead read = read_definition(content, whole);
      if (read.outcome == DefinitionRead::Outcome::None) return std::nullopt;
      if (read.outcome == DefinitionRead::Outcome::Found) {
        const auto within = std::upper_bound(starts.begin(), starts.end(), read.end - 1);
        const std::size_t last = i + static_cast<std::size_t>(within - starts.begin()) - 1;
        definitions.emplace(read.label, read.definition);
        out.definitions.push_back({lines[i].start, lines[last].end});
        return last;
      }
      // Twice as many further lines each time, so a long title is read in linear time.
      for (std::size_t k = 0; k < wanted && !whole; ++k) {
        const auto more = next < lines.size() ? continuation_of(lines[next]) : std::nullopt;
        if (!more) {
          whole = true;
          break;
        }
        starts.push_back(content.size() + 1);
        content += '\n';
        content += *more;
        ++next;
      }
      wanted *= 2;
    }
  };

  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    Cursor at{line.start, 0, 0};
    // The containers this line continues.
    std::size_t matched = 0;
    for (; matched < containers.size(); ++matched) {
      if (containers[matched].quote) {
        if (!take_quote_marker(text, at, line.end)) break;
      } else {
        const Blanks b = blanks_at(text, at, line.end);
        // A blank line goes on in a list item, unless the item has held nothing since its
        // marker: an item begins with at most one blank line.
        if (b.first == line.end) {
          if (!containers[matched].holds) break;
          continue;
        }
        if (b.width < containers[matched].width) break;
        take_columns(text, at, containers[matched].width);
      }
    }
    const bool all_matched = matched == containers.size();
    Blanks b = blanks_at(text, at, line.end);
    const bool empty = b.first == line.end;

    // Code and HTML blocks go on while every container does.
    if (all_matched && leaf == Leaf::Fenced) {
      const std::string_view r = text.substr(b.first, line.end - b.first);
      std::size_t run = 0;
      while (run < r.size() && r[run] == fence) ++run;
      block_end = line.end;
      if (b.width < 4 && run >= fence_run && r.find_first_not_of(" \t", run) == std::string_view::npos)
        close_leaf();
      continue;
    }
    if (all_matched && leaf == Leaf::Indented && (empty || b.width >= 4)) {
      if (!empty) block_end = line.end;
      continue;
    }
    if (all_matched && leaf == Leaf::Html) {
      if (html_kind > 5 && empty) {
        close_leaf();
        continue;
      }
      block_end = line.end;
      if (html_kind <= 5 && ends_html_block(html_kind, text.substr(line.start, line.end - line.start)))
        close_leaf();
      continue;
    }
    if (leaf != Leaf::Paragraph) close_leaf();

    if (empty) {
      // A blank line ends a paragraph and every quote it does not continue.
      if (leaf == Leaf::Paragraph) leaf = Leaf::None;
      definitions_before = false;
      containers.resize(matched);
      continue;
    }

    // New containers: quotes and list items opened on this line.
    const bool paragraph_before = leaf == Leaf::Paragraph;
    const std::size_t kept = matched;
    std::vector<Container> opened;
    bool code_after_marker = false;
    Cursor content = at;
    while (true) {
      b = blanks_at(text, content, line.end);
      if (b.width >= 4 || b.first == line.end) break;
      Cursor next = content;
      if (take_quote_marker(text, next, line.end)) {
        opened.push_back({true, 0});
        content = next;
        continue;
      }
      const std::string_view r = text.substr(b.first, line.end - b.first);
      if (thematic_break(r)) break;  // "* * *" is a break, not a list item
      const ListMarker marker = list_marker(r, b.column);
      if (!marker) break;
      // An empty item, or a numbered one that does not start at 1, cannot end a paragraph.
      const bool can_interrupt = marker.bytes < r.size() && (!ascii_digit(r[0]) || r.substr(0, r.find_first_of(".)")) == "1");
      if ((paragraph_before || definitions_before) && opened.empty() && all_matched && !can_interrupt) break;
      opened.push_back({false, b.width + marker.columns});
      // Step over the marker and the blanks it takes.
      Cursor after{b.first + std::min(marker.bytes, r.size()), 0, 0};
      std::size_t column = b.column;
      for (std::size_t k = b.first; k < after.pos; ++k) column = next_column(text[k], column);
      after.col = column;
      after.cur = b.column + marker.columns;
      if (marker.code) {
        // The item's content starts one column after the marker; the rest is indented code.
        std::size_t pos = b.first, col = b.column;
        while (pos < line.end && text[pos] != ' ' && text[pos] != '\t') col = next_column(text[pos++], col);
        after = {pos, col, b.column + marker.columns};
        code_after_marker = true;
      }
      content = after;
      if (code_after_marker) break;
    }
    b = blanks_at(text, content, line.end);
    const std::string_view rest = text.substr(b.first, line.end - b.first);
    // Only a line indented less than four columns can begin a block of its own. Outside the
    // paragraph's containers any HTML block begins, since it interrupts no paragraph there.
    const bool starts_block =
        !opened.empty() || (b.width < 4 && (opens_fence(rest) || atx_heading(rest) ||
                                             thematic_break(rest) || html_block_kind(rest) != 0));
    // Fewer containers than the paragraph (or the definitions before it) stand in: the line goes
    // on with it lazily.
    if ((paragraph_before || definitions_before) && !all_matched && opened.empty() && !starts_block) {
      if (paragraph_before) {
        paragraphs.back().end = line.end;
        prefixes.push_back({line.start, b.first});
      } else if (const auto last = take_definition(i, rest)) {
        // The definitions' paragraph goes on with another definition.
        i = *last;
        continue;
      } else {
        paragraphs.push_back({b.first, line.end});
        leaf = Leaf::Paragraph;
      }
      definitions_before = false;
      continue;
    }
    containers.resize(kept);
    containers.insert(containers.end(), opened.begin(), opened.end());
    for (auto& container : containers) container.holds = true;
    const bool in_paragraph = paragraph_before && all_matched && opened.empty();
    // Definitions read so far stand where a paragraph does: the next line goes on with it.
    const bool after_definitions = definitions_before && all_matched && opened.empty();
    definitions_before = false;
    if (!in_paragraph && leaf == Leaf::Paragraph) leaf = Leaf::None;
    // A marker with nothing after it opens an item or quote that holds nothing yet.
    if (rest.empty()) {
      if (!opened.empty()) containers.back().holds = false;
      continue;
    }
    // A heading's underline, or a thematic break, ends the paragraph and holds no text.
    if (b.width < 4 && ((in_paragraph && setext_underline(rest)) || thematic_break(rest))) {
      leaf = Leaf::None;
      continue;
    }

    if (code_after_marker || (b.width >= 4 && !in_paragraph && !after_definitions)) {
      leaf = Leaf::Indented;
      block_start = line.start;
      block_end = line.end;
      continue;
    }
    if (b.width < 4 && opens_fence(rest)) {
      leaf = Leaf::Fenced;
      fence = rest[0];
      fence_run = 0;
      while (fence_run < rest.size() && rest[fence_run] == fence) ++fence_run;
      block_start = line.start;
      block_end = line.end;
      continue;
    }
    if (b.width < 4) {
      if (const int kind = html_block_kind(rest); kind != 0 && (kind != 7 || (!in_paragraph && !after_definitions))) {
        leaf = Leaf::Html;
        html_kind = kind;
        block_start = line.start;
        block_end = line.end;
        if (kind <= 5 && ends_html_block(kind, rest)) close_leaf();
        continue;
      }
    }
    // A line going on from definitions is read without its indentation, as a paragraph's is.
    if (!in_paragraph && (b.width < 4 || after_definitions)) {
      if (const auto last = take_definition(i, rest)) {
        i = *last;
        leaf = Leaf::None;
        definitions_before = true;
        continue;
      }
    }
    const bool heading = b.width < 4 && atx_heading(rest);
    if (in_paragraph && !heading && !paragraphs.empty()) {
      paragraphs.back().end = line.end;
      prefixes.push_back({line.start, b.first});
    } else {
      paragraphs.push_back({b.first, line.end});
    }
    leaf = heading ? Leaf::None : Leaf::Paragraph;
  }
  close_leaf();

  Inline scanner(text, math, definitions, prefixes, out);
  for (const auto& paragraph : paragraphs) scanner.scan(paragraph.start, paragraph.end);
  if (!out.images.empty()) describe_images(text, out);
  return out;
}

}  // namespace sorvel::persistence
