/*
 * Turns one story block into plain-text lines. A block on the styled route is written from its
 * text parts, the same lines that the Markdown renderer joins; any other is visited by
 * `PlainLines`, which appends to the caller's list. No line feeds are added at the ends of lines,
 * so joining them is left to the caller.
 */
#include <string>
#include <vector>

#include "model/story/render.hpp"
#include "model/story/story_text.hpp"

namespace sorvel::model {
namespace {

constexpr std::string_view kDash = "\xE2\x80\x94 ";    // U+2014 and a blank
constexpr std::string_view kBullet = "\xE2\x80\xA2 ";  // U+2022 and a blank

using Lines = std::vector<std::string>;

// Cuts after each line feed, dropping a carriage return before it; a last piece without a
// line feed counts only when not empty.
void cut_into_lines(std::string_view text, Lines& out) {
  std::size_t start = 0;
  while (start < text.size()) {
    const auto nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      out.emplace_back(text.substr(start));
      return;
    }
    std::size_t end = nl;
    // The test against `start` keeps the look back inside the current line. "a\r\n\nb" gives "a",
    // an empty line and "b".
    if (end > start && text[end - 1] == '\r') --end;
    out.emplace_back(text.substr(start, end - start));
    start = nl + 1;
  }
}

void attribution_line(const OptionalText& a, const OptionalText& b, Lines& out) {
  // The comma is written when both texts are there. With one of them the dash stands before it
  // alone, and with none no line is added.
  if (a && b) {
    out.push_back(std::string(kDash) + *a + ", " + *b);
  } else if (a || b) {
    out.push_back(std::string(kDash) + (a ? *a : *b));
  }
}

std::string join_cells(const std::vector<std::string>& cells) {
  std::string out;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) out += " | ";
    out += cells[i];
  }
  return out;
}

bool not_empty(const OptionalText& s) { return s && !s->empty(); }

struct PlainLines {
  // A reference to the caller's list: the visitor adds to what is there and does not clear it.
  Lines& out;

  // The collected texts come as one string that may hold several lines, so it is cut up; most
  // other kinds add each text as one entry, even if it has a line feed inside.
  void operator()(const PlaylistBlock& b) { cut_into_lines(collect_block_optional_texts(b), out); }
  void operator()(const ListeningCueBlock& b) {
    if (b.caption) out.push_back(*b.caption);
  }
  void operator()(const StoryDocumentBlock&) {}  // always on the styled route
  void operator()(const Paragraph& b) { out.push_back(plain_text_of_runs(b.runs)); }
  void operator()(const Heading& b) { out.push_back(b.text); }
  void operator()(const SceneBreak& b) {
    // A page break becomes a line holding a form feed; a break of another style, or without one,
    // is shown as three stars.
    out.push_back(b.style_variant && *b.style_variant == "page" ? "\f" : "* * *");
  }
  void operator()(const BlockQuote& b) {
    out.push_back(plain_text_of_runs(b.runs));
    if (b.attribution) out.push_back(std::string(kDash) + *b.attribution);
  }
  void operator()(const ImageNode& b) {
    // An empty alt text is treated like a missing one, so "[Image: ]" is not written.
    out.push_back(not_empty(b.alt_text) ? "[Image: " + *b.alt_text + "]" : "[Image]");
    if (not_empty(b.caption)) out.push_back(*b.caption);
  }
  void operator()(const MapNode& b) {
    out.push_back(not_empty(b.alt_text) ? "[Map: " + *b.alt_text + "]" : "[Map]");
    if (not_empty(b.caption)) out.push_back(*b.caption);
  }
  void operator()(const VerseBlock& b) {
    out.insert(out.end(), b.lines.begin(), b.lines.end());
    if (b.attribution) out.push_back(std::string(kDash) + *b.attribution);
  }
  void operator()(const TextConversation& b) {
    for (const auto& m : b.messages) out.push_back(m.sender + ": " + m.text);
  }
  void operator()(const WrittenNote& b) {
    out.push_back(plain_text_of_runs(b.runs));
    if (b.author) out.push_back(std::string(kDash) + *b.author);
  }
  void operator()(const SocialPostBlock& b) {
    // The function has no language parameter, so the labels of a post are asked for in English.
    auto lines = collect_story_block_texts(b, "en");
    out.insert(out.end(), lines.begin(), lines.end());
  }
  void operator()(const ListBlock& b) {
    // Two words mean a numbered list; any other list type gets bullets. The numbers count all
    // items from 1 without regard to their depth.
    const bool numbered = b.list_type == "numbered" || b.list_type == "ordered";
    std::size_t n = 0;
    for (const auto& item : b.items) {
      ++n;
      const std::string text = plain_text_of_runs(item.runs);
      out.push_back(numbered ? std::to_string(n) + ". " + text : std::string(kBullet) + text);
    }
  }
  void operator()(const TableBlock& b) {
    // The caption comes before the table here, while the Markdown form puts it after the rows.
    if (b.caption) out.push_back(*b.caption);
    if (!b.headers.empty()) out.push_back(join_cells(b.headers));
    for (const auto& row : b.rows) out.push_back(join_cells(row));
  }
  void operator()(const FootnoteNode& b) {
    out.push_back("[" + b.marker + "] " + plain_text_of_runs(b.content));
  }
  void operator()(const EndnoteNode& b) { out.push_back("[" + b.marker + "] " + b.content); }
  void operator()(const EpigraphBlock& b) {
    out.push_back(plain_text_of_runs(b.runs));
    attribution_line(b.source, b.work, out);
  }
  void operator()(const LetterBlock& b) {
    if (b.from) out.push_back("From: " + *b.from);
    if (b.to) out.push_back("To: " + *b.to);
    // The date is written without a label, unlike the sender, the recipient and the subject.
    if (b.date) out.push_back(*b.date);
    if (b.subject) out.push_back("Re: " + *b.subject);
    if (b.salutation) out.push_back(*b.salutation);
    out.push_back(plain_text_of_runs(b.runs));
    if (b.sign_off) out.push_back(*b.sign_off);
  }
  void operator()(const DiaryEntryBlock& b) {
    if (b.date) out.push_back(*b.date);
    out.push_back(plain_text_of_runs(b.runs));
    if (b.mood) out.push_back("Mood: " + *b.mood);
  }
  void operator()(const FlashbackBlock& b) { banner(b.label, "FLASHBACK", b.runs); }
  void operator()(const DreamSequenceBlock& b) { banner(b.label, "DREAM", b.runs); }
  void operator()(const ExcerptBlock& b) {
    out.push_back(plain_text_of_runs(b.runs));
    attribution_line(b.source_title, b.source_author, out);
  }
  void operator()(const SongBlock& b) {
    if (b.title) out.push_back(*b.title);
    out.insert(out.end(), b.lines.begin(), b.lines.end());
    if (b.attribution) out.push_back(std::string(kDash) + *b.attribution);
  }
  void operator()(const SignBlock& b) { out.push_back(b.text); }
  void operator()(const TimelineBlock& b) {
    // The dash is spelled out with a blank on both sides, because kDash has one after it alone.
    for (const auto& e : b.entries) out.push_back(e.date + " \xE2\x80\x94 " + e.text);
  }
  void operator()(const RedactedBlock& b) { out.push_back(join_text_parts(b)); }
  // Each line of code becomes an entry of its own, and empty code adds none.
  void operator()(const CodeBlockNode& b) { cut_into_lines(b.code, out); }
  void operator()(const StatBlockNode& b) {
    if (b.title) out.push_back(*b.title);
    for (const auto& e : b.entries) out.push_back(e.label + ": " + e.value);
  }
  void operator()(const RecipeBlock& b) {
    if (b.title) out.push_back(*b.title);
    if (!b.ingredients.empty()) {
      out.push_back("Ingredients:");
      for (const auto& i : b.ingredients) out.push_back("- " + i.text);
    }
    if (!b.steps.empty()) {
      out.push_back("Steps:");
      std::size_t n = 0;
      for (const auto& s : b.steps) out.push_back(std::to_string(++n) + ". " + s);
    }
  }
  void operator()(const NewsArticleBlock& b) {
    out.push_back(b.headline);
    if (b.byline) out.push_back("By " + *b.byline);
    if (b.dateline) out.push_back(*b.dateline);
    out.push_back(plain_text_of_runs(b.runs));
  }

  void banner(const OptionalText& label, const char* fallback,
              const std::vector<TextRun>& runs) {
    out.push_back("[" + (label ? *label : std::string(fallback)) + "]");
    out.push_back(plain_text_of_runs(runs));
  }
};

}  // namespace

std::vector<std::string> story_text_part_lines(const std::vector<StoryTextPart>& parts) {
  Lines out;
  for (const auto& part : parts) {
    // A part that is neither runs nor a figure matches neither test and adds no line.
    if (const auto* t = std::get_if<StoryTextRunsPart>(&part.value)) {
      out.push_back(plain_text_of_runs(t->runs));
    } else if (const auto* f = std::get_if<StoryFigure>(&part.value)) {
      // The loop runs over pointers to the three optionals, which fixes their order. `*s` asks
      // whether the text is present and `**s` is the text itself.
      for (const auto* s : {&f->caption, &f->date, &f->annotation}) {
        if (*s) out.push_back(**s);
      }
    }
  }
  return out;
}

std::vector<std::string> story_block_plain_text(const ContentNode& node) {
  Lines out;
  // "en" is fixed for the same reason as in the social post above. The test comes before the
  // visit, since the visitor has no lines for a StoryDocumentBlock.
  if (block_uses_styled_presentation(node)) return story_text_part_lines(story_block_text_parts(node, "en"));
  // std::visit chooses the overload by the kind held, so a kind without a matching overload in
  // `PlainLines` does not compile.
  std::visit(PlainLines{out}, static_cast<const ContentNodeVariant&>(node));
  return out;
}

}  // namespace sorvel::model
