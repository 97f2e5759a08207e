/*
 * Turns one story block into Markdown, in an ordinary and an exact form. A block on the styled
 * route is written from its text parts; any other is visited by `Markdown`, which chooses an
 * overload by the block's kind and appends to a string owned by the entry function. Most overloads
 * end with an empty line, so that the next block does not run into this one.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "model/story/exact_markdown.hpp"
#include "model/story/list_item_lines.hpp"
#include "model/story/render.hpp"
#include "model/story/story_text.hpp"

namespace sorvel::model {
namespace {

constexpr std::string_view kDash = "\xE2\x80\x94 ";  // U+2014 and a blank

// A mark that is absent counts as off.
bool on(const std::optional<bool>& mark) { return mark.value_or(false); }

// Each run wrapped alone, the runs joined with nothing between them.
std::string markdown_of_runs(const std::vector<TextRun>& runs) {
  std::string out;
  for (const auto& run : runs) out += text_run_markdown(run);
  return out;
}

bool not_empty(const OptionalText& s) { return s && !s->empty(); }

// A verse line of the exact copy: a "|" of its own escaped, so the line is not a table's.
std::string exact_verse_line(std::string_view line) {
  std::string out;
  for (const char c : exact_markdown_text(line)) {
    if (c == '|') out += '\\';
    out += c;
  }
  return out;
}

// "```", or "~~~" for code that has a line of its own starting with "```" (which would end it).
// A fence no line of the code could close: "```", else "~~~", else backticks longer than any
// run of them a line starts with.
std::string code_fence(std::string_view code) {
  std::size_t backticks = 0;
  std::size_t tildes = 0;
  // The `<=` gives empty code and a last line without a line feed their turn. The loop still ends,
  // because `start` becomes code.size() + 1 after that line.
  for (std::size_t start = 0; start <= code.size();) {
    std::size_t end = code.find('\n', start);
    if (end == std::string_view::npos) end = code.size();
    const std::string_view line = code.substr(start, end - start);
    // std::min turns npos into the line's length, so a line of blanks gives a run of 0 instead of
    // a huge number.
    const std::size_t first = std::min(line.find_first_not_of(" \t"), line.size());
    const auto run = [&](char c) { return std::min(line.find_first_not_of(c, first), line.size()) - first; };
    backticks = std::max(backticks, run('`'));
    tildes = std::max(tildes, run('~'));
    start = end + 1;
  }
  // A line "````" and another "~~~" give backticks 4 and tildes 3, so both short fences are ruled
  // out and the result is five backticks.
  if (backticks < 3) return "```";
  if (tildes < 3) return "~~~";
  return std::string(backticks + 1, '`');
}

std::string table_line(const std::vector<std::string>& cells) {
  std::string out = "| ";
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out += " | ";
    out += cells[i];
  }
  return out + " |\n";
}

// Texts go in as they are: no Markdown character of the author's is escaped (`exact` aside).
struct Markdown {
  std::string_view language;
  // The text is appended to the caller's string, which has to outlive the visitor.
  std::string& out;
  // When true, paragraphs, headings, quotes, verse, lists and code fences are written in the exact
  // form; the other kinds come out the same either way. Leaving it out of the braces gives the
  // ordinary form.
  bool exact = false;

  void operator()(const PlaylistBlock& b) { out += collect_block_optional_texts(b) + "\n\n"; }
  void operator()(const ListeningCueBlock& b) {
    if (b.caption) out += *b.caption + "\n\n";
  }
  void operator()(const StoryDocumentBlock&) {}  // always on the styled route
  void operator()(const Paragraph& b) {
    if (!exact) {
      out += markdown_of_runs(b.runs) + "\n\n";
      return;
    }
    const std::string written = exact_markdown_runs(b.runs);
    // A paragraph without text would leave nothing but line feeds, so the exact copy puts a fixed
    // text in its place.
    out += (written.empty() ? std::string(kExactEmptyParagraph) : written) + "\n\n";
  }
  void operator()(const Heading& b) {
    // Markdown knows six heading levels, so level 8 is written with six "#".
    out += std::string(std::min<std::size_t>(b.level, 6), '#') + " " + text(b.text) + "\n\n";
  }
  void operator()(const SceneBreak& b) {
    out += b.style_variant && *b.style_variant == "page" ? "\f\n\n" : "* * *\n\n";
  }
  void operator()(const BlockQuote& b) {
    out += "> " + (exact ? exact_markdown_runs(b.runs) : plain_text_of_runs(b.runs)) + "\n";
    if (b.attribution) out += "> " + std::string(kDash) + text(*b.attribution) + "\n";
    out += "\n";
  }
  void operator()(const ImageNode& b) { picture("Image", b.alt_text, b.caption); }
  void operator()(const MapNode& b) { picture("Map", b.alt_text, b.caption); }
  void operator()(const VerseBlock& b) {
    if (exact) {
      for (const auto& line : b.lines) out += "| " + exact_verse_line(line) + "\n";
    } else {
      line_block(b.lines);
    }
    if (b.attribution) out += std::string(kDash) + text(*b.attribution) + "\n";
    out += "\n";
  }
  void operator()(const TextConversation& b) {
    for (const auto& m : b.messages) out += "**" + m.sender + ":** " + m.text + "\n";
    out += "\n";
  }
  void operator()(const WrittenNote& b) {
    out += "> " + plain_text_of_runs(b.runs) + "\n";
    if (b.author) out += "> " + std::string(kDash) + *b.author + "\n";
    out += "\n";
  }
  void operator()(const SocialPostBlock& b) { joined_lines(collect_story_block_texts(b, language)); }
  void operator()(const ListBlock& b) {
    for (std::size_t i = 0; i < b.items.size(); ++i) {
      if (!exact) {
        out += list_item_line(b.list_type, i, b.items[i].runs);
        continue;
      }
      std::string marker = list_item_line(b.list_type, i, {});  // "- " or "n. " and a line feed
      marker.pop_back();
      // Four blanks for each level of depth, stopped at 16 levels or 64 blanks; depth 2 puts eight
      // blanks before "- ". The ordinary copy above does not pass the depth on, so its items are
      // not indented here.
      out += std::string(4 * std::min<std::size_t>(b.items[i].depth.value_or(0), 16), ' ') + marker +
             exact_markdown_runs(b.items[i].runs) + "\n";
    }
    out += "\n";
  }
  void operator()(const TableBlock& b) {
    std::vector<std::string> header = b.headers;
    // A Markdown table needs a header line. Rows of two cells without headers get the blank header
    // "|  |  |" and then "| --- | --- |".
    if (header.empty() && !b.rows.empty()) header.assign(b.rows.front().size(), std::string());
    if (!header.empty()) {
      out += table_line(header);
      out += "|";
      for (std::size_t i = 0; i < header.size(); ++i) out += " --- |";
      out += "\n";
      for (const auto& row : b.rows) out += table_line(row);
    }
    if (b.caption) out += "*" + *b.caption + "*\n";
    out += "\n";
  }
  void operator()(const FootnoteNode& b) {
    out += "[^" + b.marker + "]: " + plain_text_of_runs(b.content) + "\n\n";
  }
  void operator()(const EndnoteNode& b) { out += "[^" + b.marker + "]: " + b.content + "\n\n"; }
  void operator()(const EpigraphBlock& b) {
    out += "> " + plain_text_of_runs(b.runs) + "\n";
    // The flags choose italics for each half: the source stays plain and the work is set between
    // "*". The excerpt below does the reverse, with its title in italics and its author plain.
    attribution(b.source, false, b.work, true);
    out += "\n";
  }
  void operator()(const LetterBlock& b) {
    // Remembers whether a head line was written, so that the ">" line that parts the head from the
    // letter is left out when there is no head.
    bool header = false;
    auto head = [&](const char* label, const OptionalText& v) {
      if (!v) return;
      out += std::string("> **") + label + ":** " + *v + "\n";
      header = true;
    };
    head("From", b.from);
    head("To", b.to);
    head("Date", b.date);
    head("Re", b.subject);
    if (header) out += ">\n";
    if (b.salutation) out += "> " + *b.salutation + "\n";
    out += "> " + plain_text_of_runs(b.runs) + "\n";
    if (b.sign_off) out += "> " + *b.sign_off + "\n";
    out += "\n";
  }
  void operator()(const DiaryEntryBlock& b) {
    if (b.date) out += "**" + *b.date + "**\n\n";
    out += markdown_of_runs(b.runs) + "\n";
    if (b.mood) out += "*Mood: " + *b.mood + "*\n";
    out += "\n";
  }
  void operator()(const FlashbackBlock& b) { banner(b.label, "FLASHBACK", b.runs); }
  void operator()(const DreamSequenceBlock& b) { banner(b.label, "DREAM", b.runs); }
  void operator()(const ExcerptBlock& b) {
    out += "> " + plain_text_of_runs(b.runs) + "\n";
    attribution(b.source_title, true, b.source_author, false);
    out += "\n";
  }
  void operator()(const SongBlock& b) {
    if (b.title) out += "*" + *b.title + "*\n\n";
    line_block(b.lines);
    if (b.attribution) out += std::string(kDash) + *b.attribution + "\n";
    out += "\n";
  }
  void operator()(const SignBlock& b) { out += "**" + b.text + "**\n\n"; }
  void operator()(const TimelineBlock& b) {
    for (const auto& e : b.entries) out += "- **" + e.date + "** " + std::string(kDash) + e.text + "\n";
    out += "\n";
  }
  void operator()(const RedactedBlock& b) { out += join_text_parts(b) + "\n\n"; }
  void operator()(const CodeBlockNode& b) {
    // The fence is chosen once and used at both ends, since a closing fence must have the same
    // character as the opening one and be at least as long.
    const std::string fence = exact ? code_fence(b.code) : "```";
    out += fence + b.language.value_or("") + "\n" + b.code + "\n" + fence + "\n\n";
  }
  void operator()(const StatBlockNode& b) {
    if (b.title) out += "**" + *b.title + "**\n\n";
    for (const auto& e : b.entries) out += "- **" + e.label + ":** " + e.value + "\n";
    out += "\n";
  }
  void operator()(const RecipeBlock& b) {
    if (b.title) out += "**" + *b.title + "**\n\n";
    if (!b.ingredients.empty()) {
      out += "**Ingredients:**\n\n";
      for (const auto& i : b.ingredients) out += "- " + i.text + "\n";
      out += "\n";
    }
    if (!b.steps.empty()) {
      out += "**Steps:**\n\n";
      std::size_t n = 0;
      for (const auto& s : b.steps) out += std::to_string(++n) + ". " + s + "\n";
      out += "\n";
    }
  }
  void operator()(const NewsArticleBlock& b) {
    out += "### " + b.headline + "\n\n";
    if (b.byline) out += "*By " + *b.byline + "*\n\n";
    if (b.dateline) out += "*" + *b.dateline + "*\n\n";
    out += markdown_of_runs(b.runs) + "\n\n";
  }

  // A text of the author's: as it is, or as the exact copy escapes it.
  std::string text(std::string_view t) const { return exact ? exact_markdown_text(t) : std::string(t); }

  void picture(const char* what, const OptionalText& alt, const OptionalText& caption) {
    out +=
        not_empty(alt) ? std::string("*[") + what + ": " + *alt + "]*\n" : std::string("*[") + what + "]*\n";
    if (not_empty(caption)) out += "*" + *caption + "*\n";
    out += "\n";
  }
  void line_block(const std::vector<std::string>& lines) {
    for (const auto& line : lines) out += "| " + line + "\n";
  }
  void attribution(const OptionalText& a, bool a_italic, const OptionalText& b, bool b_italic) {
    // Without this, a block with neither text would end in a quoted dash with nothing after it. A
    // text that is present but empty still counts as present.
    if (!a && !b) return;
    out += "> " + std::string(kDash);
    if (a) out += a_italic ? "*" + *a + "*" : *a;
    if (a && b) out += ", ";
    if (b) out += b_italic ? "*" + *b + "*" : *b;
    out += "\n";
  }
  void banner(const OptionalText& label, const char* fallback, const std::vector<TextRun>& runs) {
    // The fallback stands in for a missing label alone; an empty label is written as "*[]*".
    out += "*[" + (label ? *label : std::string(fallback)) + "]*\n\n" + markdown_of_runs(runs) + "\n\n";
  }
  void joined_lines(const std::vector<std::string>& lines) {
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // The empty line goes between the texts, so each becomes a Markdown paragraph of its own.
      if (i > 0) joined += "\n\n";
      joined += lines[i];
    }
    out += joined + "\n\n";
  }
};

}  // namespace

std::string text_run_markdown(const TextRun& run) {
  std::string out = run.text;
  // Each call wraps what is already there, so the order of the calls below is the nesting from the
  // inside out. "word" in bold and strikethrough becomes "**word**" and then "~~**word**~~".
  auto around = [&out](std::string_view mark) { out = std::string(mark) + out + std::string(mark); };
  if (on(run.bold)) around("**");
  if (on(run.italic)) around("*");
  if (on(run.strikethrough)) around("~~");
  if (on(run.code)) around("`");
  return out;
}

std::string story_block_markdown(const ContentNode& node, std::string_view language) {
  std::string out;
  // The styled route has to be tested before the visit, because the visitor writes nothing for a
  // StoryDocumentBlock.
  if (block_uses_styled_presentation(node)) {
    Markdown{language, out}.joined_lines(story_text_part_lines(story_block_text_parts(node, language)));
    return out;
  }
  // The cast gives std::visit the variant beneath ContentNode. A new block kind without a matching
  // overload in `Markdown` does not compile.
  std::visit(Markdown{language, out}, static_cast<const ContentNodeVariant&>(node));
  return out;
}

std::string story_block_markdown_exact(const ContentNode& node, std::string_view language) {
  // Styled blocks have no exact form of their own and come out as in the ordinary copy.
  if (block_uses_styled_presentation(node)) return story_block_markdown(node, language);
  std::string out;
  std::visit(Markdown{language, out, true}, static_cast<const ContentNodeVariant&>(node));
  return out;
}

}  // namespace sorvel::model
