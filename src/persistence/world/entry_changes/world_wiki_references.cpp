/*
 * Finds the `[[ID]]` and `[[ID|label]]` links in a World's text and lists the fields of a World
 * that can hold them. The text is wrapped as bytes paired with their stored offsets, then either
 * scanned once as inline text or split into blocks whose pieces go to the same scanner one after
 * another. Splitting may drop bytes or join lines, so the offsets travel with the bytes and a link
 * is reported by its place in the stored text. One budget and one result list serve all blocks and
 * nested scans of a field; the first failure ends the search without a partial list.
 */
#include "src/persistence/world/entry_changes/world_wiki_references.hpp"

#include <algorithm>
#include <optional>
#include <set>

#include "json/text.hpp"
#include "src/domain/world/operations/json_pointers.hpp"
#include "src/persistence/world/references/entry_references.hpp"

namespace sorvel::persistence {

namespace {

// Stored offsets start at 0, so -1 can't be mistaken for the place of a real byte.
constexpr std::int64_t kInserted = -1;
constexpr const char* kBudgetText =
    "Wiki syntax exceeds the merge scanning limit. Simplify unmatched delimiters before merging.";
constexpr const char* kCrossingText =
    "A Wiki reference ID crosses transformed text. Put its ID on one line before merging.";

// The scanner's working text: bytes, each with the stored offset it came from (none for a byte
// the scanner inserted when it joined lines).
struct MappedText {
  // Both members have the same length, and `origin[i]` belongs to `bytes[i]`. Each operation below
  // changes the two together; a change to one alone would shift every later offset.
  std::string bytes;
  std::vector<std::int64_t> origin;

  std::size_t size() const { return bytes.size(); }
  char operator[](std::size_t i) const { return bytes[i]; }
  MappedText slice(std::size_t from, std::size_t to) const {
    MappedText out;
    out.bytes = bytes.substr(from, to - from);
    out.origin.assign(origin.begin() + static_cast<std::ptrdiff_t>(from),
                      origin.begin() + static_cast<std::ptrdiff_t>(to));
    return out;
  }
  void append(const MappedText& other) {
    bytes += other.bytes;
    origin.insert(origin.end(), other.origin.begin(), other.origin.end());
  }
  void push(char c, std::int64_t from) {
    bytes += c;
    origin.push_back(from);
  }
  // Whether [from, to) is an unbroken stretch of the stored text.
  bool whole(std::size_t from, std::size_t to) const {
    // Only the first byte needs the test for an inserted one. Further in, an inserted byte breaks
    // the sequence by itself, since -1 is never one more than the value before it. At the front,
    // -1 followed by offset 0 would look unbroken.
    if (from >= to || origin[from] == kInserted) return false;
    for (std::size_t i = from + 1; i < to; ++i)
      if (origin[i] != origin[i - 1] + 1) return false;
    return true;
  }
};

// Bounds the work spent on one text field. A refused charge leaves `left` as it was, and callers
// turn the refusal into an error.
struct Budget {
  std::uint64_t left = 0;
  bool spend(std::uint64_t units) {
    if (units > left) return false;
    left -= units;
    return true;
  }
};

// The scalar at `i` and its length; a malformed byte counts as one.
std::pair<char32_t, std::size_t> scalar_at(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
  // A sequence cut off by the end of the text is taken as a single byte, so the caller still
  // advances and no read passes the end.
  if (i + n > s.size()) return {b, 1};
  char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
  for (std::size_t k = 1; k < n; ++k) {
    const auto x = static_cast<unsigned char>(s[i + k]);
    if ((x >> 6) != 2) return {b, 1};
    c = (c << 6) | (x & 0x3F);
  }
  return {c, n};
}

bool is_ascii_punctuation(char c) {
  return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
         (c >= 0x7B && c <= 0x7E);
}

// [from, to) without leading and trailing text white space.
std::pair<std::size_t, std::size_t> trimmed(const MappedText& m, std::size_t from, std::size_t to) {
  while (from < to) {
    auto [c, n] = scalar_at(m.bytes, from);
    if (!is_text_space(c)) break;
    from += n;
  }
  while (to > from) {
    // Steps back over continuation bytes to the lead byte: for a trailing U+3000, stored as E3 80
    // 80, `back` ends at `to - 3`.
    std::size_t back = to - 1;
    while (back > from && (static_cast<unsigned char>(m.bytes[back]) & 0xC0) == 0x80) --back;
    auto [c, n] = scalar_at(m.bytes, back);
    // The scalar must end exactly at `to`; otherwise the bytes at the end are malformed or belong
    // to something else, and they stay.
    if (!is_text_space(c) || back + n != to) break;
    to = back;
  }
  return {from, to};
}
MappedText trim(const MappedText& m) {
  auto [a, b] = trimmed(m, 0, m.size());
  return m.slice(a, b);
}
std::size_t skip_space(const MappedText& m, std::size_t i) {
  while (i < m.size()) {
    auto [c, n] = scalar_at(m.bytes, i);
    if (!is_text_space(c)) break;
    i += n;
  }
  return i;
}
bool blank(const MappedText& line) { return skip_space(line, 0) == line.size(); }

class Scanner {
 public:
  // Holds both by reference, so the budget and the list must outlive the scanner, and successive
  // scans add to the same totals.
  Scanner(Budget& budget, std::vector<WikiReference>& out) : budget_(budget), out_(out) {}

  // Searches [from, to) for the first byte in `stops`, paying for each byte passed.
  Result<std::size_t> find(const MappedText& m, std::size_t from, std::size_t to, std::string_view stops) {
    std::size_t i = from;
    while (i < to && stops.find(m[i]) == std::string_view::npos) ++i;
    // The charge covers the bytes passed, not the stop byte. Finding nothing is no failure: the
    // answer is then `to`, which callers must test before reading that byte.
    if (!budget_.spend(i - from)) return make_error(kBudgetText);
    return i;
  }

  // Searches [from, to) for the end of a link destination: the first `)` or text white space
  // (which takes in U+00A0, U+3000 and the other wide spaces, not only ASCII blanks).
  Result<std::size_t> find_destination_end(const MappedText& m, std::size_t from, std::size_t to) {
    std::size_t i = from;
    while (i < to && m[i] != ')') {
      auto [c, n] = scalar_at(m.bytes, i);
      if (is_text_space(c)) break;
      // A scalar may reach beyond `to` when the range is a part of a longer text; the cap keeps
      // the result inside the range.
      i += std::min(n, to - i);
    }
    if (!budget_.spend(i - from)) return make_error(kBudgetText);
    return i;
  }

  // Reads inline text from left to right and appends links in the order of their offsets. The
  // range limits what a construct can see: in `*[[a|b*c]]` the emphasis closes at the second `*`,
  // the inner scan gets only `[[a|b`, and no link is found. Text scanned again inside a construct
  // is paid for again.
  Result<void> scan(const MappedText& m, std::size_t from, std::size_t to) {
    std::size_t pos = from;
    while (pos < to) {
      if (!budget_.spend(1)) return make_error(kBudgetText);
      const char c = m[pos];
      // An escaped mark can't open anything: in `\[[a|b]]` the first bracket is skipped with its
      // backslash, and the remaining single `[` starts no Wiki link.
      if (c == '\\' && pos + 1 < to && is_ascii_punctuation(m[pos + 1])) {
        pos += 2;
        continue;
      }
      if (c == '[' && pos + 1 < to && m[pos + 1] == '[') {
        auto bar = find(m, pos + 2, to, "]|");
        if (!bar) return std::move(bar).take_error();
        // `[[ID]]`: the reader links it as it links `[[ID|label]]`, showing the entry's name. One
        // whose ID runs over a line is no link.
        if (*bar + 1 < to && m[*bar] == ']' && m[*bar + 1] == ']' && *bar > pos + 2 &&
            m.whole(pos, *bar + 2)) {
          WikiReference found;
          found.bare = true;
          found.whole = true;
          // For `see [[e1]]`, `pos` is 4 and `bar` 8, so the ID spans 6 to 8 and the whole link 4
          // to 10. Ends are exclusive, taken as the last byte's origin plus one.
          found.entry_id = m.bytes.substr(pos + 2, *bar - pos - 2);
          found.id_start = static_cast<std::uint64_t>(m.origin[pos + 2]);
          found.id_end = static_cast<std::uint64_t>(m.origin[*bar - 1]) + 1;
          found.start = static_cast<std::uint64_t>(m.origin[pos]);
          found.end = static_cast<std::uint64_t>(m.origin[*bar + 1]) + 1;
          out_.push_back(std::move(found));
          pos = *bar + 2;
          continue;
        }
        if (*bar < to && m[*bar] == '|' && *bar > pos + 2) {
          auto close = find(m, *bar + 1, to, "]");
          if (!close) return std::move(close).take_error();
          // `close + 1 < to` already means that the search stopped on a `]`. A second one must
          // follow at once, so `[[a|b]c]]` is no link, while an empty label as in `[[a|]]` is
          // accepted.
          if (*close + 1 < to && m[*close + 1] == ']') {
            // An ID pieced together from two lines has no single range in the stored text. `[[ab`
            // and `cd|x]]` on two paragraph lines join with an inserted space inside the ID, and
            // the whole search fails rather than reporting a range that doesn't match the ID.
            if (!m.whole(pos + 2, *bar)) return make_error(kCrossingText);
            WikiReference found;
            found.entry_id = m.bytes.substr(pos + 2, *bar - pos - 2);
            found.label = m.bytes.substr(*bar + 1, *close - *bar - 1);
            found.id_start = static_cast<std::uint64_t>(m.origin[pos + 2]);
            found.id_end = static_cast<std::uint64_t>(m.origin[*bar - 1]) + 1;
            // The label may run over a line, or lose bytes in a table cell, without failing. The
            // ID range is still exact then, but `start` and `end` are left unset, so they may be
            // used only when `whole` is true.
            found.whole = m.whole(pos, *close + 2);
            if (found.whole) {
              found.start = static_cast<std::uint64_t>(m.origin[pos]);
              found.end = static_cast<std::uint64_t>(m.origin[*close + 1]) + 1;
            }
            out_.push_back(std::move(found));
            pos = *close + 2;
            continue;
          }
        }
      }
      const bool image = c == '!' && pos + 1 < to && m[pos + 1] == '[';
      if (image || c == '[') {
        const std::size_t open = pos + (image ? 2 : 1);
        // A label or alt text must close on its own line. An image may have an empty alt text, a
        // link needs a label, and both need a destination directly followed by `)`. Failing that,
        // only the opening byte is passed, so a Wiki link further in can still be found.
        auto close = find(m, open, to, "]\n");
        if (!close) return std::move(close).take_error();
        if (*close < to && m[*close] == ']' && *close + 1 < to && m[*close + 1] == '(' &&
            (image || *close > open)) {
          auto dest = find_destination_end(m, *close + 2, to);
          if (!dest) return std::move(dest).take_error();
          if (*dest < to && m[*dest] == ')' && *dest > *close + 2) {
            if (!image) {
              if (auto inner = scan(m, open, *close); !inner) return inner;
            }
            // Jumps past the destination, so brackets inside it are never read as a Wiki link.
            pos = *dest + 1;
            continue;
          }
        }
        ++pos;
        continue;
      }
      if (c == '`') {
        // The rest of a run that found no partner must not open a shorter span. In ``` ``[[a|b]]`
        // ``` the second backtick would otherwise pair with the last one and hide the link.
        if (pos > from && m[pos - 1] == '`') {
          ++pos;
          continue;
        }
        std::size_t run = pos;
        while (run < to && m[run] == '`') ++run;
        const std::size_t length = run - pos;
        std::size_t i = run;
        std::optional<std::size_t> closing;
        while (i < to && m[i] != '\n') {
          if (m[i] != '`') {
            ++i;
            continue;
          }
          std::size_t j = i;
          while (j < to && m[j] == '`') ++j;
          // Only a run of equal length closes the span; a longer or shorter one is part of the
          // code and is passed as a unit.
          if (j - i == length) {
            closing = j;
            break;
          }
          i = j;
        }
        if (!budget_.spend(i - run)) return make_error(kBudgetText);
        // A closed span is skipped with all it holds. Without a partner only one backtick is
        // passed, and the text after the run is scanned as usual.
        pos = closing ? *closing : pos + 1;
        continue;
      }
      if (c == '*' || c == '_') {
        const std::string stops{c, '\n'};
        // The doubled mark is tried first. In `**a*` it fails, the single form finds nothing
        // between the first two marks, and the scan moves on one byte, where `*a*` then matches.
        if (pos + 1 < to && m[pos + 1] == c) {
          auto next = find(m, pos + 2, to, stops);
          if (!next) return std::move(next).take_error();
          if (*next < to && m[*next] == c && *next > pos + 2 && *next + 1 < to && m[*next + 1] == c) {
            if (auto inner = scan(m, pos + 2, *next); !inner) return inner;
            pos = *next + 2;
            continue;
          }
        }
        auto next = find(m, pos + 1, to, stops);
        if (!next) return std::move(next).take_error();
        if (*next < to && m[*next] == c && *next > pos + 1) {
          if (auto inner = scan(m, pos + 1, *next); !inner) return inner;
          pos = *next + 1;
          continue;
        }
        ++pos;
        continue;
      }
      pos += scalar_at(m.bytes, pos).second;
    }
    return {};
  }
  Result<void> scan(const MappedText& m) { return scan(m, 0, m.size()); }

 private:
  Budget& budget_;
  std::vector<WikiReference>& out_;
};

std::size_t leading_spaces(const MappedText& line) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  return i;
}

// The fence character and run length when the line opens a fence.
std::optional<std::pair<char, std::size_t>> fence_open(const MappedText& line, bool check_backticks) {
  const std::size_t i = leading_spaces(line);
  if (i > 3 || i >= line.size() || (line[i] != '`' && line[i] != '~')) return std::nullopt;
  const char c = line[i];
  std::size_t j = i;
  while (j < line.size() && line[j] == c) ++j;
  if (j - i < 3) return std::nullopt;
  // With the check on, a backtick run with another backtick later on its line opens no fence, so
  // ```` ```a``` ```` stays inline code.
  if (check_backticks && c == '`' && line.bytes.find('`', j) != std::string::npos) return std::nullopt;
  return std::pair{c, j - i};
}
bool fence_close(const MappedText& line, char c, std::size_t length) {
  const std::size_t i = leading_spaces(line);
  if (i > 3) return false;
  std::size_t j = i;
  while (j < line.size() && line[j] == c) ++j;
  // The closing run may be longer than the opening one but not shorter: after `~~~~`, `~~~` is
  // still content and `~~~~~` closes.
  if (j - i < length) return false;
  for (; j < line.size(); ++j)
    if (line[j] != ' ' && line[j] != '\t') return false;
  return true;
}

// The start of a heading's content, when the line is a heading.
std::optional<std::size_t> heading_content(const MappedText& line) {
  const std::size_t i = leading_spaces(line);
  if (i > 3) return std::nullopt;
  std::size_t j = i;
  while (j < line.size() && line[j] == '#') ++j;
  // One to six marks followed by white space make a heading; `#x`, seven marks and a bare `#` at
  // the line's end do not.
  if (j == i || j - i > 6 || j >= line.size()) return std::nullopt;
  auto [c, n] = scalar_at(line.bytes, j);
  if (!is_text_space(c)) return std::nullopt;
  return skip_space(line, j + n);
}

// The content start after a quote marker.
std::optional<std::size_t> quote_content(const MappedText& line) {
  std::size_t i = skip_space(line, 0);
  if (i >= line.size() || line[i] != '>') return std::nullopt;
  ++i;
  if (i < line.size()) {
    auto [c, n] = scalar_at(line.bytes, i);
    if (is_text_space(c)) i += n;
  }
  return i;
}

// 1 for a bullet item, 2 for an ordered one, with the content start.
std::optional<std::pair<int, std::size_t>> list_item(const MappedText& line) {
  std::size_t i = skip_space(line, 0);
  if (i >= line.size()) return std::nullopt;
  int kind = 0;
  if (line[i] == '-' || line[i] == '*' || line[i] == '+') {
    kind = 1;
    ++i;
  } else {
    std::size_t j = i;
    while (j < line.size() && line[j] >= '0' && line[j] <= '9') ++j;
    if (j == i || j >= line.size() || (line[j] != '.' && line[j] != ')')) return std::nullopt;
    kind = 2;
    i = j + 1;
  }
  if (i >= line.size()) return std::nullopt;
  auto [c, n] = scalar_at(line.bytes, i);
  if (!is_text_space(c)) return std::nullopt;
  // For `12) text` the answer is kind 2 with the content at 4.
  return std::pair{kind, skip_space(line, i + n)};
}

MappedText strip_bars(const MappedText& line) {
  MappedText t = trim(line);
  std::size_t a = 0, b = t.size();
  if (a < b && t[a] == '|') ++a;
  // Testing against `a` keeps a lone `|` from being removed twice, which would put the end before
  // the start.
  if (b > a && t[b - 1] == '|') --b;
  return t.slice(a, b);
}
bool table_row(const MappedText& line) {
  return line.bytes.find('|') != std::string::npos && !blank(strip_bars(line));
}
std::vector<MappedText> table_cells(const MappedText& line) {
  const MappedText t = strip_bars(line);
  std::vector<MappedText> cells(1);
  bool inside = false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\\' && i + 1 < t.size() && t[i + 1] == '|') {
      // Drops the backslash but keeps the bar's own offset. `[[id\|label]]` in a cell thus reads
      // as a labelled link with an exact ID range, and the gap in the offsets makes its `whole`
      // false.
      cells.back().push(t[i + 1], t.origin[i + 1]);
      ++i;
    } else if (t[i] == '[' && i + 1 < t.size() && t[i + 1] == '[') {
      cells.back().append(t.slice(i, i + 2));
      // Between `[[` and `]]` a bar separates ID and label, not cells, so it stays in the cell.
      inside = true;
      ++i;
    } else if (t[i] == ']' && i + 1 < t.size() && t[i + 1] == ']') {
      cells.back().append(t.slice(i, i + 2));
      inside = false;
      ++i;
    } else if (t[i] == '|' && !inside) {
      cells.emplace_back();
    } else {
      cells.back().push(t[i], t.origin[i]);
    }
  }
  for (MappedText& cell : cells) cell = trim(cell);
  return cells;
}
// Each cell must be dashes with an optional colon at either end. No bar is required, and the
// number of cells isn't compared with the header's.
bool delimiter_row(const MappedText& line) {
  for (const MappedText& cell : table_cells(line)) {
    std::string_view s = cell.bytes;
    if (!s.empty() && s.front() == ':') s.remove_prefix(1);
    if (!s.empty() && s.back() == ':') s.remove_suffix(1);
    if (s.empty() || s.find_first_not_of('-') != std::string_view::npos) return false;
  }
  return true;
}

// Splits the text into blocks and scans each by itself, so no link can run from one block into the
// next. The order of the tests decides what a line is, and each branch moves past at least one
// line, which ends the loop.
Result<void> scan_blocks(const MappedText& text, Scanner& scanner) {
  std::vector<MappedText> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.push_back(text.slice(start, i));
    // Takes CR LF as one line end; otherwise a blank line would appear between the two and break
    // up paragraphs and quotes.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  lines.push_back(text.slice(start, text.size()));

  const auto table_start = [&](std::size_t i) {
    return i + 1 < lines.size() && table_row(lines[i]) && delimiter_row(lines[i + 1]);
  };
  std::size_t i = 0;
  while (i < lines.size()) {
    const MappedText& line = lines[i];
    if (blank(line)) {
      ++i;
      continue;
    }
    if (auto fence = fence_open(line, true)) {
      // Fenced lines are never scanned. A fence without a close runs to the end of the text, where
      // `i` may pass the line count by one.
      ++i;
      while (i < lines.size() && !fence_close(lines[i], fence->first, fence->second)) ++i;
      ++i;
      continue;
    }
    // A heading mark with nothing after it falls through to the later tests and ends up as a
    // paragraph.
    if (auto content = heading_content(line); content && !blank(line.slice(*content, line.size()))) {
      if (auto r = scanner.scan(trim(line.slice(*content, line.size()))); !r) return r;
      ++i;
      continue;
    }
    if (quote_content(line)) {
      // Quoted lines are joined into one text, so a label may continue on the next quoted line.
      // Block marks inside the quote aren't interpreted.
      MappedText joined;
      for (; i < lines.size(); ++i) {
        auto content = quote_content(lines[i]);
        if (!content) break;
        if (joined.size()) joined.push(' ', kInserted);
        joined.append(lines[i].slice(*content, lines[i].size()));
      }
      if (auto r = scanner.scan(joined); !r) return r;
      continue;
    }
    if (table_start(i)) {
      for (const MappedText& cell : table_cells(line))
        if (auto r = scanner.scan(cell); !r) return r;
      // Passes the header and the delimiter row, which holds no text to scan.
      i += 2;
      while (i < lines.size() && !blank(lines[i]) && table_row(lines[i])) {
        for (const MappedText& cell : table_cells(lines[i]))
          if (auto r = scanner.scan(cell); !r) return r;
        ++i;
      }
      continue;
    }
    if (auto item = list_item(line)) {
      const int kind = item->first;
      // Items are scanned one at a time. A line without a marker ends the list and is read as a
      // new block, and so does a change between bullets and numbers.
      while (i < lines.size()) {
        auto next = list_item(lines[i]);
        if (!next || next->first != kind) break;
        if (auto r = scanner.scan(lines[i].slice(next->second, lines[i].size())); !r) return r;
        ++i;
      }
      continue;
    }
    MappedText joined = trim(line);
    for (++i; i < lines.size(); ++i) {
      const MappedText& next = lines[i];
      // The fence test is looser here than above: a line such as ```` ```a``` ```` ends this
      // paragraph and then starts one of its own.
      if (blank(next) || heading_content(next) || list_item(next) || quote_content(next) ||
          fence_open(next, false) || table_start(i))
        break;
      // Stands for the line break and the trimmed space around it. Its missing offset is what lets
      // `whole` notice a link that crosses lines.
      joined.push(' ', kInserted);
      joined.append(trim(next));
    }
    if (auto r = scanner.scan(joined); !r) return r;
  }
  return {};
}

// Null for a missing key and for a value that isn't an object, so callers pass over unexpected
// shapes instead of failing. The pointer lasts only as long as the JSON value.
const json::Value* member(const json::Value& v, std::string_view key) {
  return v.is_object() ? v.as_object().find(key) : nullptr;
}
const json::Array* array_member(const json::Value& v, std::string_view key) {
  const json::Value* m = member(v, key);
  return m && m->is_array() ? &m->as_array() : nullptr;
}

}  // namespace

bool is_text_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

std::string_view trim_text_space(std::string_view text) {
  // Only the bytes matter for trimming, so the offsets are filler. The answer is a view into the
  // caller's text, not into this copy.
  MappedText m;
  m.bytes = std::string(text);
  m.origin.assign(text.size(), 0);
  auto [a, b] = trimmed(m, 0, text.size());
  return text.substr(a, b - a);
}

Result<std::vector<WikiReference>> find_wiki_references(std::string_view text, bool inline_mode) {
  if (text.size() > kWikiTextLimit)
    return make_error("A Wiki text field exceeds the 2 MiB merge review limit.");
  MappedText m;
  m.bytes = std::string(text);
  m.origin.resize(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) m.origin[i] = static_cast<std::int64_t>(i);
  // A 10-byte text gets 32 × 1024 = 32,768 units and a 4096-byte one 131,072. The floor leaves
  // short texts room for repeated searches, while the total work stays proportional to the length.
  Budget budget{32 * std::max<std::uint64_t>(text.size(), 1024)};
  std::vector<WikiReference> found;
  Scanner scanner(budget, found);
  // Inline mode scans the bytes as stored, with nothing joined or dropped, so line breaks remain
  // in the text and offsets equal positions.
  auto scanned = inline_mode ? scanner.scan(m) : scan_blocks(m, scanner);
  if (!scanned) return std::move(scanned).take_error();
  return found;
}

std::vector<WikiTextField> wiki_text_fields(const json::Value& world,
                                            const std::vector<std::string>& reference_pointers) {
  std::vector<WikiTextField> fields;
  const auto text_at = [&](const json::Value& holder, std::string_view key, std::string pointer,
                           bool inline_mode) {
    const json::Value* v = member(holder, key);
    if (v && v->is_string()) fields.push_back({std::move(pointer), inline_mode});
  };
  text_at(world, "description", "/description", false);
  if (const json::Array* entities = array_member(world, "entities")) {
    const json::Array* templates = array_member(world, "propertyTemplates");
    for (std::size_t i = 0; i < entities->size(); ++i) {
      const json::Value& entry = (*entities)[i];
      const std::string base = "/entities/" + std::to_string(i);
      text_at(entry, "summary", base + "/summary", true);
      text_at(entry, "body", base + "/body", false);
      const json::Value* own = member(entry, "fields");
      if (!own || !own->is_object()) continue;
      const json::Value* kind = member(entry, "kind");
      std::set<std::string> declared;
      if (templates) {
        for (const json::Value& t : *templates) {
          const json::Value* tkind = member(t, "kind");
          // Templates apply when their kind equals the entry's; a template without a kind applies
          // only to an entry without one.
          if (!(tkind ? kind && *tkind == *kind : !kind)) continue;
          if (const json::Array* defs = array_member(t, "fields"))
            for (const json::Value& d : *defs)
              if (const json::Value* id = member(d, "id"); id && id->is_string())
                declared.insert(id->as_string());
        }
      }
      for (const auto& [key, value] : own->as_object()) {
        // Only text under keys that no matching template declares is collected here.
        if (declared.count(key) || !value.is_string()) continue;
        std::string pointer = domain::json_pointer_child(base + "/fields", key);
        // Needs `reference_pointers` sorted in byte order and spelled as `json_pointer_child`
        // spells them; otherwise a reference field would be listed as text.
        if (std::binary_search(reference_pointers.begin(), reference_pointers.end(), pointer)) continue;
        fields.push_back({std::move(pointer), true});
      }
    }
  }
  if (const json::Array* events = array_member(world, "events"))
    for (std::size_t i = 0; i < events->size(); ++i)
      text_at((*events)[i], "note", "/events/" + std::to_string(i) + "/note", false);
  if (const json::Array* pages = array_member(world, "wikiPages"))
    for (std::size_t i = 0; i < pages->size(); ++i)
      if (const json::Array* blocks = array_member((*pages)[i], "blocks"))
        for (std::size_t j = 0; j < blocks->size(); ++j)
          text_at((*blocks)[j], "text",
                  "/wikiPages/" + std::to_string(i) + "/blocks/" + std::to_string(j) + "/text", false);
  if (const json::Value* bible = member(world, "bible"))
    if (const json::Array* sections = array_member(*bible, "sections"))
      for (std::size_t i = 0; i < sections->size(); ++i) {
        const json::Value* origin = member((*sections)[i], "origin");
        // Generated sections are left out. One whose origin is missing or not a string is still
        // listed.
        if (origin && origin->is_string() && origin->as_string() == "generated") continue;
        text_at((*sections)[i], "body", "/bible/sections/" + std::to_string(i) + "/body", false);
      }
  // Byte order, not numeric: `/entities/10/body` comes before `/entities/2/body`.
  std::sort(fields.begin(), fields.end(),
            [](const WikiTextField& a, const WikiTextField& b) { return a.pointer < b.pointer; });
  return fields;
}

}  // namespace sorvel::persistence
