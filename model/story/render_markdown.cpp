#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "model/story/list_item_lines.hpp"
#include "model/story/render.hpp"
#include "model/story/story_text.hpp"

namespace sorvel::model {
namespace {

constexpr std::string_view kDash = "\xE2\x80\x94 ";  // U+2014 and a blank

// Where an inserted text stands decides which of its characters Markdown would read as syntax.
struct Spot {
  bool line_start = true;  // the text begins a line (also inside "> " or a list item)
  bool table_cell = false;
  bool heading = false;
};

bool is_punct(char c) { return std::ispunct(static_cast<unsigned char>(c)) != 0; }

bool is_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Backslash-escapes what CommonMark (with the table and strikethrough extensions) would take as
// syntax, and nothing else, so ordinary prose keeps its look.
std::string escape(std::string_view text, Spot spot) {
  std::string out;
  out.reserve(text.size() + 8);
  bool at_line_start = spot.line_start;
  // In a heading, a run of '#' that ends the text after a blank is read as a closing sequence
  // and dropped.
  std::size_t closing_hashes = std::string_view::npos;
  if (spot.heading) {
    const auto last = text.find_last_not_of(" \t");
    if (last != std::string_view::npos && text[last] == '#') {
      std::size_t first = last;
      while (first > 0 && text[first - 1] == '#') --first;
      if (first == 0 || text[first - 1] == ' ' || text[first - 1] == '\t') closing_hashes = first;
    }
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (at_line_start) {
      // Block syntax at the start of a line: headings, quotes, list markers, thematic breaks
      // and setext underlines.
      std::size_t j = i;
      while (j < text.size() && j - i < 3 && text[j] == ' ') ++j;
      if (j > i) {
        out.append(text, i, j - i);
        i = j;
        if (i >= text.size()) break;
      }
      const char d = text[i];
      if (d == '#' || d == '>' || d == '-' || d == '+' || d == '=') {
        out += '\\';
        out += d;
        at_line_start = false;
        continue;
      }
      std::size_t k = i;
      while (k < text.size() && k - i < 9 && text[k] >= '0' && text[k] <= '9') ++k;
      if (k > i && k < text.size() && (text[k] == '.' || text[k] == ')')) {
        out.append(text, i, k - i);
        out += '\\';
        out += text[k];
        i = k;
        at_line_start = false;
        continue;
      }
      at_line_start = false;
      --i;  // the character itself still goes through the inline rules
      continue;
    }
    switch (c) {
      case '\n':
        out += c;
        at_line_start = true;
        continue;
      case '`':
      case '*':
      case '[':
      case '~':
        out += '\\';
        break;
      case '\\':
        // A backslash escapes only punctuation or a line end; at the end of the text a
        // delimiter of ours may follow.
        if (i + 1 == text.size() || is_punct(text[i + 1]) || text[i + 1] == '\n') out += '\\';
        break;
      case '<': {
        // Only a tag or an autolink begins with '<' and a letter, '/', '!' or '?'.
        const char next = i + 1 < text.size() ? text[i + 1] : ' ';
        if (std::isalpha(static_cast<unsigned char>(next)) || next == '/' || next == '!' || next == '?') {
          out += '\\';
        }
        break;
      }
      case '_': {
        const bool inside_word =
            i > 0 && i + 1 < text.size() && is_alnum(text[i - 1]) && is_alnum(text[i + 1]);
        if (!inside_word) out += '\\';
        break;
      }
      case '&': {
        // Only "&name;" or "&#123;" would be read as a character reference.
        std::size_t k = i + 1;
        if (k < text.size() && text[k] == '#') ++k;
        const std::size_t name_start = k;
        while (k < text.size() && is_alnum(text[k])) ++k;
        if (k > name_start && k < text.size() && text[k] == ';') out += '\\';
        break;
      }
      case '|':
        if (spot.table_cell) out += '\\';
        break;
      case '#':
        if (i == closing_hashes) out += '\\';
        break;
      default:
        break;
    }
    out += c;
  }
  return out;
}

std::string esc(std::string_view text) { return escape(text, Spot{}); }
std::string escape_text(std::string_view text) { return esc(text); }
std::string esc_inline(std::string_view text) { return escape(text, Spot{false, false, false}); }

// A code span whose fence is longer than any run of backticks inside it.
std::string code_span(std::string_view text) {
  std::size_t longest = 0, run = 0;
  for (char c : text) {
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  const std::string fence(longest + 1, '`');
  const bool pad =
      !text.empty() &&
      (text.front() == '`' || text.back() == '`' ||
       (text.front() == ' ' && text.back() == ' ' && text.find_first_not_of(' ') != std::string_view::npos));
  const std::string space = pad ? " " : "";
  return fence + space + std::string(text) + space + fence;
}

bool on(const std::optional<bool>& mark) { return mark.value_or(false); }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// CommonMark's rules for a delimiter run between `prev` and `next` (' ' stands for a line end).
bool left_flanking(char prev, char next) {
  return !is_space(next) && (!is_punct(next) || is_space(prev) || is_punct(prev));
}
bool right_flanking(char prev, char next) {
  return !is_space(prev) && (!is_punct(prev) || is_space(next) || is_punct(next));
}

// One run ready to be written: its content with the outer blanks apart, since "** a**" is no
// emphasis, and the delimiters of its marks (strikethrough outermost, bold innermost).
struct Piece {
  std::string lead, content, trail;
  std::string open, close;  // Markdown delimiters, empty when the run has no emphasis
  bool html = false;        // emphasis written as inline HTML
  std::string html_open, html_close;

  char first() const {
    if (!lead.empty()) return lead.front();
    if (html) return '<';
    return open.empty() ? content.front() : open.front();
  }
  char last() const {
    if (!trail.empty()) return trail.back();
    if (html) return '>';
    return close.empty() ? content.back() : close.back();
  }
};

// Whether the delimiters of `p` are read as emphasis between the characters `before` and
// `after` that surround the piece.
bool delimiters_hold(const Piece& p, char before, char after) {
  // Emphasis cannot reach across a blank line, which ends the paragraph.
  for (std::size_t nl = p.content.find('\n'); nl != std::string::npos; nl = p.content.find('\n', nl + 1)) {
    const auto next = p.content.find_first_not_of(" \t", nl + 1);
    if (next == std::string::npos || p.content[next] == '\n') return false;
  }
  for (std::size_t i = 0; i < p.open.size(); ++i) {
    const char prev = i == 0 ? before : p.open[i - 1];
    const char next = i + 1 == p.open.size() ? p.content.front() : p.open[i + 1];
    // Only the edges of each run of one delimiter character matter.
    if (i > 0 && p.open[i - 1] == p.open[i]) continue;
    std::size_t end = i;
    while (end + 1 < p.open.size() && p.open[end + 1] == p.open[i]) ++end;
    const char after_run = end + 1 == p.open.size() ? p.content.front() : p.open[end + 1];
    (void)next;
    if (!left_flanking(prev, after_run)) return false;
  }
  for (std::size_t i = 0; i < p.close.size(); ++i) {
    if (i > 0 && p.close[i - 1] == p.close[i]) continue;
    const char prev = i == 0 ? p.content.back() : p.close[i - 1];
    std::size_t end = i;
    while (end + 1 < p.close.size() && p.close[end + 1] == p.close[i]) ++end;
    const char next = end + 1 == p.close.size() ? after : p.close[end + 1];
    if (!right_flanking(prev, next)) return false;
  }
  // A delimiter next to a neighbour's delimiter character would join or cross its run.
  const auto delimiter = [](char c) { return c == '*' || c == '~'; };
  return !delimiter(before) && !delimiter(after);
}

// Marks become emphasis. A code span is innermost, because Markdown shows anything inside a
// code span literally; neighbouring runs with the same marks are joined, so that no "****"
// stands between them. Where the delimiters would not be read as emphasis (next to
// punctuation, or touching a neighbour's), the run is emphasised with inline HTML instead, so
// that no asterisk or tilde of ours is shown as text.
std::string markdown_of_runs(const std::vector<TextRun>& runs, bool line_start) {
  struct Marked {
    std::string text;
    bool bold, italic, strike, code;
  };
  std::vector<Marked> joined;
  for (const auto& run : runs) {
    Marked m{run.text, on(run.bold), on(run.italic), on(run.strikethrough), on(run.code)};
    if (!joined.empty()) {
      auto& back = joined.back();
      if (back.bold == m.bold && back.italic == m.italic && back.strike == m.strike && back.code == m.code) {
        back.text += m.text;
        continue;
      }
    }
    joined.push_back(std::move(m));
  }

  std::vector<Piece> pieces;
  for (const auto& m : joined) {
    Piece p;
    const bool emphasis = m.bold || m.italic || m.strike;
    std::string_view text = m.text;
    if (emphasis || m.code) {
      const auto first = text.find_first_not_of(" \t\n");
      if (first == std::string_view::npos) {
        p.content = escape(text, Spot{line_start && pieces.empty(), false, false});
        pieces.push_back(std::move(p));
        continue;
      }
      const auto last = text.find_last_not_of(" \t\n");
      p.lead = std::string(text.substr(0, first));
      p.trail = std::string(text.substr(last + 1));
      text = text.substr(first, last - first + 1);
    }
    if (m.code) {
      // One span per line: a line of code must not begin a line of the Markdown, where ">",
      // "#" or a list marker would be read as block syntax before any span.
      std::size_t start = 0;
      while (true) {
        const auto nl = text.find('\n', start);
        const auto line = text.substr(start, nl == std::string_view::npos ? nl : nl - start);
        if (!line.empty()) p.content += code_span(line);
        if (nl == std::string_view::npos) break;
        p.content += '\n';
        start = nl + 1;
      }
    } else {
      p.content = escape(text, Spot{line_start && pieces.empty() && p.lead.empty(), false, false});
    }
    if (p.content.empty()) {
      pieces.push_back(std::move(p));
      continue;
    }
    // The delimiters of the run around its written content (code spans are already written).
    TextRun delimited;
    delimited.text = p.content;
    delimited.bold = m.bold;
    delimited.italic = m.italic;
    delimited.strikethrough = m.strike;
    const std::string wrapped = text_run_markdown(delimited);
    const std::size_t side = (wrapped.size() - p.content.size()) / 2;
    p.open = wrapped.substr(0, side);
    p.close = wrapped.substr(wrapped.size() - side);
    if (m.strike) p.html_open += "<del>";
    if (m.italic) p.html_open += "<em>";
    if (m.bold) p.html_open += "<strong>";
    if (m.bold) p.html_close += "</strong>";
    if (m.italic) p.html_close += "</em>";
    if (m.strike) p.html_close += "</del>";
    pieces.push_back(std::move(p));
  }

  // Decide, left to right, which emphasis can be written with delimiters; a neighbour that
  // turns to HTML changes the characters around, so repeat until nothing changes.
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      auto& p = pieces[i];
      if (p.open.empty() || p.html || p.content.empty()) continue;
      char before = ' ';
      for (std::size_t k = i; k-- > 0;) {
        if (!pieces[k].content.empty() || !pieces[k].lead.empty() || !pieces[k].trail.empty()) {
          before = pieces[k].last();
          break;
        }
      }
      char after = ' ';
      for (std::size_t k = i + 1; k < pieces.size(); ++k) {
        if (!pieces[k].content.empty() || !pieces[k].lead.empty() || !pieces[k].trail.empty()) {
          after = pieces[k].first();
          break;
        }
      }
      if (!p.lead.empty()) before = p.lead.back();
      if (!p.trail.empty()) after = p.trail.front();
      if (!delimiters_hold(p, before, after)) {
        p.html = true;
        changed = true;
      }
    }
  }

  std::string out;
  for (const auto& p : pieces) {
    out += p.lead;
    if (p.html) {
      out += p.html_open + p.content + p.html_close;
    } else {
      out += p.open + p.content + p.close;
    }
    out += p.trail;
  }
  return out;
}

std::string plain_runs(const std::vector<TextRun>& runs) { return esc(plain_text_of_runs(runs)); }

bool not_empty(const OptionalText& s) { return s && !s->empty(); }

std::string table_line(const std::vector<std::string>& cells) {
  std::string out = "| ";
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out += " | ";
    out += escape(cells[i], Spot{false, true, false});
  }
  return out + " |\n";
}

struct Markdown {
  std::string_view language;
  std::string& out;

  void operator()(const PlaylistBlock& b) { out += collect_block_optional_texts(b, &escape_text) + "\n\n"; }
  void operator()(const ListeningCueBlock& b) {
    if (b.caption) out += esc(*b.caption) + "\n\n";
  }
  void operator()(const StoryDocumentBlock&) {}  // always on the styled route
  void operator()(const Paragraph& b) { out += markdown_of_runs(b.runs, true) + "\n\n"; }
  void operator()(const Heading& b) {
    out += std::string(std::min<std::size_t>(b.level, 6), '#') + " " +
           escape(b.text, Spot{false, false, true}) + "\n\n";
  }
  void operator()(const SceneBreak& b) {
    out += b.style_variant && *b.style_variant == "page" ? "\f\n\n" : "* * *\n\n";
  }
  void operator()(const BlockQuote& b) {
    out += "> " + plain_runs(b.runs) + "\n";
    if (b.attribution) out += "> " + std::string(kDash) + esc_inline(*b.attribution) + "\n";
    out += "\n";
  }
  void operator()(const ImageNode& b) { picture("Image", b.alt_text, b.caption); }
  void operator()(const MapNode& b) { picture("Map", b.alt_text, b.caption); }
  void operator()(const VerseBlock& b) {
    line_block(b.lines);
    if (b.attribution) out += std::string(kDash) + esc_inline(*b.attribution) + "\n";
    out += "\n";
  }
  void operator()(const TextConversation& b) {
    for (const auto& m : b.messages) {
      out += "**" + esc_inline(m.sender) + ":** " + esc_inline(m.text) + "\n";
    }
    out += "\n";
  }
  void operator()(const WrittenNote& b) {
    out += "> " + plain_runs(b.runs) + "\n";
    if (b.author) out += "> " + std::string(kDash) + esc_inline(*b.author) + "\n";
    out += "\n";
  }
  void operator()(const SocialPostBlock& b) { joined_lines(collect_story_block_texts(b, language)); }
  void operator()(const ListBlock& b) {
    // An item's words go in as they are, as every text of a list line does.
    for (std::size_t i = 0; i < b.items.size(); ++i) out += list_item_line(b.list_type, i, b.items[i].runs);
    out += "\n";
  }
  void operator()(const TableBlock& b) {
    std::vector<std::string> header = b.headers;
    if (header.empty() && !b.rows.empty()) header.assign(b.rows.front().size(), std::string());
    if (!header.empty()) {
      out += table_line(header);
      out += "|";
      for (std::size_t i = 0; i < header.size(); ++i) out += " --- |";
      out += "\n";
      for (const auto& row : b.rows) out += table_line(row);
    }
    if (b.caption) out += "*" + esc_inline(*b.caption) + "*\n";
    out += "\n";
  }
  void operator()(const FootnoteNode& b) {
    out += "[^" + note_label(b.marker) + "]: " + esc_inline(plain_text_of_runs(b.content)) + "\n\n";
  }
  void operator()(const EndnoteNode& b) {
    out += "[^" + note_label(b.marker) + "]: " + esc_inline(b.content) + "\n\n";
  }
  void operator()(const EpigraphBlock& b) {
    out += "> " + plain_runs(b.runs) + "\n";
    attribution(b.source, false, b.work, true);
    out += "\n";
  }
  void operator()(const LetterBlock& b) {
    bool header = false;
    auto head = [&](const char* label, const OptionalText& v) {
      if (!v) return;
      out += std::string("> **") + label + ":** " + esc_inline(*v) + "\n";
      header = true;
    };
    head("From", b.from);
    head("To", b.to);
    head("Date", b.date);
    head("Re", b.subject);
    if (header) out += ">\n";
    if (b.salutation) out += "> " + esc(*b.salutation) + "\n";
    out += "> " + plain_runs(b.runs) + "\n";
    if (b.sign_off) out += "> " + esc(*b.sign_off) + "\n";
    out += "\n";
  }
  void operator()(const DiaryEntryBlock& b) {
    if (b.date) out += "**" + esc_inline(*b.date) + "**\n\n";
    out += markdown_of_runs(b.runs, true) + "\n";
    if (b.mood) out += "*Mood: " + esc_inline(*b.mood) + "*\n";
    out += "\n";
  }
  void operator()(const FlashbackBlock& b) { banner(b.label, "FLASHBACK", b.runs); }
  void operator()(const DreamSequenceBlock& b) { banner(b.label, "DREAM", b.runs); }
  void operator()(const ExcerptBlock& b) {
    out += "> " + plain_runs(b.runs) + "\n";
    attribution(b.source_title, true, b.source_author, false);
    out += "\n";
  }
  void operator()(const SongBlock& b) {
    if (b.title) out += "*" + esc_inline(*b.title) + "*\n\n";
    line_block(b.lines);
    if (b.attribution) out += std::string(kDash) + esc_inline(*b.attribution) + "\n";
    out += "\n";
  }
  void operator()(const SignBlock& b) { out += "**" + esc_inline(b.text) + "**\n\n"; }
  void operator()(const TimelineBlock& b) {
    for (const auto& e : b.entries) {
      out += "- **" + esc_inline(e.date) + "** " + std::string(kDash) + esc_inline(e.text) + "\n";
    }
    out += "\n";
  }
  void operator()(const RedactedBlock& b) { out += esc(join_text_parts(b)) + "\n\n"; }
  void operator()(const CodeBlockNode& b) {
    // A fence longer than any backtick run of the code, so the code cannot close it.
    std::size_t longest = 0, run = 0;
    for (char c : b.code) {
      run = c == '`' ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    const std::string fence(std::max<std::size_t>(3, longest + 1), '`');
    out += fence + b.language.value_or("") + "\n" + b.code + "\n" + fence + "\n\n";
  }
  void operator()(const StatBlockNode& b) {
    if (b.title) out += "**" + esc_inline(*b.title) + "**\n\n";
    for (const auto& e : b.entries) {
      out += "- **" + esc_inline(e.label) + ":** " + esc_inline(e.value) + "\n";
    }
    out += "\n";
  }
  void operator()(const RecipeBlock& b) {
    if (b.title) out += "**" + esc_inline(*b.title) + "**\n\n";
    if (!b.ingredients.empty()) {
      out += "**Ingredients:**\n\n";
      for (const auto& i : b.ingredients) out += "- " + esc(i.text) + "\n";
      out += "\n";
    }
    if (!b.steps.empty()) {
      out += "**Steps:**\n\n";
      std::size_t n = 0;
      for (const auto& s : b.steps) out += std::to_string(++n) + ". " + esc(s) + "\n";
      out += "\n";
    }
  }
  void operator()(const NewsArticleBlock& b) {
    out += "### " + escape(b.headline, Spot{false, false, true}) + "\n\n";
    if (b.byline) out += "*By " + esc_inline(*b.byline) + "*\n\n";
    if (b.dateline) out += "*" + esc_inline(*b.dateline) + "*\n\n";
    out += markdown_of_runs(b.runs, true) + "\n\n";
  }

  void picture(const char* what, const OptionalText& alt,
               const OptionalText& caption) {
    out += not_empty(alt) ? std::string("*[") + what + ": " + esc_inline(*alt) + "]*\n"
                          : std::string("*[") + what + "]*\n";
    if (not_empty(caption)) out += "*" + esc_inline(*caption) + "*\n";
    out += "\n";
  }
  // Lines that begin with a bar: with the table extension a further bar or a "---" line could
  // turn them into a table.
  void line_block(const std::vector<std::string>& lines) {
    for (const auto& line : lines) out += "| " + escape(line, Spot{true, true, false}) + "\n";
  }
  void attribution(const OptionalText& a, bool a_italic, const OptionalText& b,
                   bool b_italic) {
    if (!a && !b) return;
    out += "> " + std::string(kDash);
    if (a) out += a_italic ? "*" + esc_inline(*a) + "*" : esc_inline(*a);
    if (a && b) out += ", ";
    if (b) out += b_italic ? "*" + esc_inline(*b) + "*" : esc_inline(*b);
    out += "\n";
  }
  void banner(const OptionalText& label, const char* fallback,
              const std::vector<TextRun>& runs) {
    out += "*[" + esc_inline(label ? *label : std::string(fallback)) + "]*\n\n" +
           markdown_of_runs(runs, true) + "\n\n";
  }
  void joined_lines(const std::vector<std::string>& lines) {
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) joined += "\n\n";
      joined += esc(lines[i]);
    }
    out += joined + "\n\n";
  }
  // A footnote label ends at "]"; it cannot hold one, nor blanks.
  static std::string note_label(const std::string& marker) {
    std::string out;
    for (char c : marker) {
      if (c == ']' || c == '[' || c == '\\') out += '\\';
      out += c;
    }
    return out;
  }
};

}  // namespace

std::string text_run_markdown(const TextRun& run) {
  std::string out = run.text;
  auto around = [&out](std::string_view mark) { out = std::string(mark) + out + std::string(mark); };
  if (on(run.bold)) around("**");
  if (on(run.italic)) around("*");
  if (on(run.strikethrough)) around("~~");
  if (on(run.code)) around("`");
  return out;
}

std::string story_block_markdown(const ContentNode& node, std::string_view language) {
  std::string out;
  if (block_uses_styled_presentation(node)) {
    Markdown{language, out}.joined_lines(story_text_part_lines(story_block_text_parts(node, language)));
    return out;
  }
  std::visit(Markdown{language, out}, static_cast<const ContentNodeVariant&>(node));
  return out;
}

}  // namespace sorvel::model
