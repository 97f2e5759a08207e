// Plain-text and Markdown renderings of story blocks, and the text parts they share.
#include "model/story/render.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "json/record.hpp"
#include "model/story/list_item_lines.hpp"
#include "model/story/story_text.hpp"

namespace sorvel::model {
namespace {

TextRun run(std::string text) {
  TextRun r;
  r.text = std::move(text);
  return r;
}

// A mark passed as false is left as a fresh run has it and is not set to false. Tests that need an
// explicit false assign it themselves, as the run named unset does further down.
TextRun marked(std::string text, bool bold, bool italic, bool code) {
  TextRun r = run(std::move(text));
  if (bold) r.bold = true;
  if (italic) r.italic = true;
  if (code) r.code = true;
  return r;
}

ListBlock list(std::string type) {
  ListBlock b;
  b.list_type = std::move(type);
  // Three items of one run each, so that numbering can be seen to advance past the first.
  for (const char* t : {"a", "b", "c"}) b.items.push_back(ListItem{{run(t)}, std::nullopt});
  return b;
}

// Takes an optional so that a break without a variant can be told from one whose variant is merely
// not recognised.
SceneBreak scene_break(std::optional<std::string> variant) {
  SceneBreak b;
  b.style_variant = std::move(variant);
  return b;
}

// An empty text and an absent one are different inputs here, and both occur in the cases.
ImageNode image(std::optional<std::string> alt, std::optional<std::string> caption) {
  ImageNode b;
  b.alt_text = std::move(alt);
  b.caption = std::move(caption);
  return b;
}

CodeBlockNode code(std::string text, std::optional<std::string> language = std::nullopt) {
  CodeBlockNode b;
  b.code = std::move(text);
  b.language = std::move(language);
  return b;
}

// Nothing ties the width of the rows to the number of headers; uneven and empty rows are passed on
// purpose.
TableBlock table(std::vector<std::string> headers, std::vector<std::vector<std::string>> rows,
                 std::optional<std::string> caption) {
  TableBlock b;
  b.headers = std::move(headers);
  b.rows = std::move(rows);
  b.caption = std::move(caption);
  return b;
}

RedactedBlock redacted() {
  RedactedBlock b;
  b.runs = {run("Caf"), run("\xC3\xA9 au")};  // "Caf" + "é au"
  // The range counts characters across both runs and excludes its end: in "Café au" the positions
  // 2 and 3 are f and é, which gives "Ca", two blocks and " au". Counted in bytes, position 4
  // would fall inside the two-byte é. The range also crosses the border between the runs.
  b.redacted_ranges = {{2, 4}};
  return b;
}

PlaylistBlock playlist() {
  PlaylistBlock b;
  b.title = "Mix";
  PlaylistTrack a;
  a.title = "Song A";
  a.version = "Live";
  a.artist = "Band";
  // The second track has a title only, which shows that the brackets and the dash disappear
  // together with the version and the artist.
  PlaylistTrack c;
  c.title = "Song B";
  b.tracks = {a, c};
  return b;
}

TextConversation conversation(bool with_avatar) {
  TextConversation b;
  TextMessage m;
  m.sender = "Ann";
  m.text = "hi";
  // The avatar alone moves the conversation to the styled route, where sender and text become
  // separate lines instead of "Ann: hi".
  if (with_avatar) m.avatar_asset_id = "face";
  b.messages = {m};
  return b;
}

// The expected value is a list of lines, so a block that gives no line at all differs from one
// that gives a single empty line.
struct PlainCase {
  const char* name;
  ContentNode node;
  std::vector<std::string> lines;
};

TEST(StoryBlockPlainText, MatchesTheCasesOfEachKind) {
  EpigraphBlock epigraph;
  epigraph.runs = {run("Words")};
  epigraph.work = "Work";
  FlashbackBlock flashback;
  // Set but empty: the label is printed as "[]". With no label set, the Markdown cases further
  // down expect "[FLASHBACK]".
  flashback.label = "";
  flashback.runs = {run("Then")};
  RecipeBlock recipe;
  recipe.title = "Soup";
  recipe.steps = {"Boil", "Serve"};
  LetterBlock letter;
  letter.runs = {run("Dear all")};
  SignBlock sign;
  // A caption that is present but empty still gives a line for a table, whereas the image case
  // with an empty caption gives none.
  TableBlock empty_caption = table({}, {}, std::string());
  Paragraph marked_paragraph;
  marked_paragraph.runs = {marked("bold", true, false, false), run(" and "),
                           marked("it", false, true, false)};

  // The names "page" and "ordered" match only in this exact spelling; "Page", "page " and
  // "Ordered" fall back to stars and bullets. Code is split at line feeds with the carriage return
  // dropped, and a final line feed opens no further line: "a\r\nb\r\n" gives two lines, "\n" gives
  // one empty line and the empty text gives none.
  const std::vector<PlainCase> cases = {
      {"paragraph without runs", Paragraph{}, {""}},
      {"sign with empty text", sign, {""}},
      {"listening cue without caption", ListeningCueBlock{}, {}},
      {"page break", scene_break("page"), {"\f"}},
      {"break of another case", scene_break("Page"), {"* * *"}},
      {"break with trailing blank", scene_break("page "), {"* * *"}},
      {"plain break", scene_break(std::nullopt), {"* * *"}},
      {"image with empty alt and caption", image("", ""), {"[Image]"}},
      {"image with alt and caption", image("A cat", "Tom"), {"[Image: A cat]", "Tom"}},
      {"table with empty caption only", empty_caption, {""}},
      {"table", table({"a", "b"}, {{"1", "2"}, {}}, std::nullopt), {"a | b", "1 | 2", ""}},
      {"ordered list", list("ordered"), {"1. a", "2. b", "3. c"}},
      {"list of another case", list("Ordered"), {"\xE2\x80\xA2 a", "\xE2\x80\xA2 b", "\xE2\x80\xA2 c"}},
      {"epigraph with work only", epigraph, {"Words", "\xE2\x80\x94 Work"}},
      {"flashback with empty label", flashback, {"[]", "Then"}},
      {"code with CR LF", code("a\r\nb\r\n"), {"a", "b"}},
      {"code with blank line", code("a\n\nb"), {"a", "", "b"}},
      {"code of one line feed", code("\n"), {""}},
      {"empty code", code(""), {}},
      {"recipe with steps only", recipe, {"Soup", "Steps:", "1. Boil", "2. Serve"}},
      {"letter without optional fields", letter, {"Dear all"}},
      {"plain conversation", conversation(false), {"Ann: hi"}},
      {"conversation with avatar takes the styled route", conversation(true), {"Ann", "hi"}},
      {"marks are dropped", marked_paragraph, {"bold and it"}},
      {"redaction counts characters", redacted(), {"Ca\xE2\x96\x88\xE2\x96\x88 au"}},
      {"playlist", playlist(), {"Mix", "1. Song A (Live) \xE2\x80\x94 Band", "2. Song B"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(story_block_plain_text(c.node), c.lines) << c.name;
  }
}

struct MarkdownCase {
  const char* name;
  ContentNode node;
  std::string markdown;
};

TEST(StoryBlockMarkdown, MatchesTheCasesOfEachKind) {
  Heading deep;
  // Level 9 is held at six number signs, while level 0 gives none and still keeps the blank before
  // the text.
  deep.level = 9;
  deep.text = "Deep";
  Heading flat;
  flat.level = 0;
  flat.text = "Flat";
  ListeningCueBlock cue;
  cue.caption = "Listen";
  EpigraphBlock epigraph;
  epigraph.runs = {run("Words")};
  // The same two names come out in a different order by kind: an epigraph puts the source before
  // the work, an excerpt puts the title before its author.
  epigraph.source = "Ann";
  epigraph.work = "Book";
  ExcerptBlock excerpt;
  excerpt.runs = {run("Words")};
  excerpt.source_title = "Book";
  excerpt.source_author = "Ann";
  LetterBlock letter;
  letter.salutation = "Dear Bo,";
  letter.runs = {run("Hello")};
  RecipeBlock recipe;
  recipe.steps = {"Boil"};
  DiaryEntryBlock diary;
  diary.date = "Monday";
  diary.runs = {marked("Rain", false, true, false)};
  diary.mood = "grey";

  // List-like kinds end each entry with a line feed and the block with one more, so an empty one
  // is a lone line feed. A table without headers takes its width from the first row: {"a", "b"}
  // gives two blank header cells, but an empty first row gives width 0 and the table vanishes even
  // though the second row has a cell. An empty table caption still gets its two stars.
  const std::vector<MarkdownCase> cases = {
      {"heading deeper than six", deep, "###### Deep\n\n"},
      {"heading of level zero", flat, " Flat\n\n"},
      {"cue with caption", cue, "Listen\n\n"},
      {"cue without caption", ListeningCueBlock{}, ""},
      {"paragraph without runs", Paragraph{}, "\n\n"},
      {"empty list", ListBlock{}, "\n"},
      {"empty conversation", TextConversation{}, "\n"},
      {"empty timeline", TimelineBlock{}, "\n"},
      {"empty verse", VerseBlock{}, "\n"},
      {"empty stat block", StatBlockNode{}, "\n"},
      {"empty recipe", RecipeBlock{}, ""},
      {"page break", scene_break("page"), "\f\n\n"},
      {"break of another case", scene_break("Page"), "* * *\n\n"},
      {"table without headers", table({}, {{"a", "b"}}, std::nullopt),
       "|  |  |\n| --- | --- |\n| a | b |\n\n"},
      {"table whose first row is empty", table({}, {{}, {"a"}}, std::nullopt), "\n"},
      {"table with empty caption", table({"h"}, {}, std::string()), "| h |\n| --- |\n**\n\n"},
      {"table rows keep their own widths", table({"a", "b"}, {{"1"}, {"1", "2", "3"}}, std::nullopt),
       "| a | b |\n| --- | --- |\n| 1 |\n| 1 | 2 | 3 |\n\n"},
      {"epigraph attribution", epigraph, "> Words\n> \xE2\x80\x94 Ann, *Book*\n\n"},
      {"excerpt attribution", excerpt, "> Words\n> \xE2\x80\x94 *Book*, Ann\n\n"},
      {"letter without header", letter, "> Dear Bo,\n> Hello\n\n"},
      {"code without language", code("x = 1"), "```\nx = 1\n```\n\n"},
      {"recipe with steps only", recipe, "**Steps:**\n\n1. Boil\n\n"},
      {"diary", diary, "**Monday**\n\n*Rain*\n*Mood: grey*\n\n"},
      {"image", image("A cat", "Tom"), "*[Image: A cat]*\n*Tom*\n\n"},
      {"image with empty alt and caption", image("", ""), "*[Image]*\n\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(story_block_markdown(c.node, "en"), c.markdown) << c.name;
  }
}

// Each run on its own, its marks in the order bold, italic, strikethrough, code, whatever its
// neighbours and its characters.
TEST(StoryBlockMarkdown, WrapsEachRunAloneInTheOrderOfItsMarks) {
  // Needed because the shared helper has no parameter for strikethrough.
  auto strike = [](std::string text, bool bold) {
    TextRun r = marked(std::move(text), bold, false, false);
    r.strikethrough = true;
    return r;
  };
  TextRun all = strike("x", true);
  all.italic = true;
  all.code = true;
  // Marks explicitly set to false must act like marks that were not set.
  TextRun unset = run("x");
  unset.bold = false;
  unset.italic = false;
  struct Case {
    const char* name;
    std::vector<TextRun> runs;
    std::string markdown;
  };
  // Neighbouring runs are not merged, so two bold runs meet as four stars between "bo" and "ld".
  // Blanks stay inside the marks, and an empty bold run still writes both of its delimiters. Read
  // from the inside, the full set is bold, italic, strikethrough, code.
  const Case cases[] = {
      {"bold", {marked("x", true, false, false)}, "**x**"},
      {"italic", {marked("x", false, true, false)}, "*x*"},
      {"bold and italic", {marked("x", true, true, false)}, "***x***"},
      {"bold and strikethrough", {strike("x", true)}, "~~**x**~~"},
      {"every mark", {all}, "`~~***x***~~`"},
      {"bold and code", {marked("x", true, false, true)}, "`**x**`"},
      {"marks set to false", {unset}, "x"},
      {"neighbours with the same marks", {marked("bo", true, false, false), marked("ld", true, false, false)},
       "**bo****ld**"},
      {"blanks stay inside", {run("a"), marked(" b ", true, false, false), run("c")}, "a** b **c"},
      {"next to punctuation", {run("say"), marked("\"so\"", false, true, false), run("now")}, "say*\"so\"*now"},
      {"empty bold run", {marked("", true, false, false)}, "****"},
      {"code holding a backtick", {marked("a`b", false, false, true)}, "`a`b`"},
      {"code over two lines", {marked("a\n# b", false, false, true)}, "`a\n# b`"},
  };
  for (const auto& c : cases) {
    Paragraph p;
    p.runs = c.runs;
    // The two line feeds belong to the paragraph and not to its runs, so the table above leaves
    // them out.
    EXPECT_EQ(story_block_markdown(p, "en"), c.markdown + "\n\n") << c.name;
  }
}

// No Markdown character of the author's is escaped, in any kind; the kinds that take the
// Markdown of runs keep their marks, the others the plain text.
TEST(StoryBlockMarkdown, InsertsEveryTextAsItIs) {
  Paragraph paragraph;
  paragraph.runs = {run("# a * b_c [x](y) <b> &amp; \\* 2. ~t~")};
  Heading heading;
  heading.text = "Notes ##";
  VerseBlock verse;
  verse.lines = {"a | b", "---"};
  verse.attribution = "*A*";
  FootnoteNode footnote;
  footnote.marker = "a]b";
  // The run is bold and its text has stars of its own. The expected "*n*" holds only those stars;
  // with the mark kept it would read "***n***", so footnotes take the plain text.
  footnote.content = {marked("*n*", true, false, false)};
  EndnoteNode endnote;
  endnote.marker = "[1]";
  endnote.content = "\\x";
  BlockQuote quote;
  // Bold is lost here too: the expected line is "> q". Written notes, letters and excerpts, which
  // are also set as quoted lines, drop their marks in the same way.
  quote.runs = {marked("q", true, false, false)};
  quote.attribution = "<A>";
  WrittenNote note;
  note.runs = {marked("n", false, true, false)};
  // Only the author is set. A location would send the note down the styled route and change the
  // whole result.
  note.author = "#B";
  TextConversation chat;
  chat.messages = {TextMessage{}};
  chat.messages[0].sender = "*Ann*";
  chat.messages[0].text = "`hi`";
  LetterBlock letter;
  letter.from = "<a>";
  letter.to = "b";
  letter.date = "1|2";
  letter.subject = "#s";
  letter.salutation = "- Dear";
  letter.runs = {marked("Hi", true, false, false)};
  letter.sign_off = "> Yours";
  DiaryEntryBlock diary;
  diary.date = "#1";
  // Diary entries keep the marks of their runs, as flashbacks and news articles do below.
  diary.runs = {marked("a_b", true, false, false)};
  diary.mood = "~x~";
  FlashbackBlock flashback;
  flashback.runs = {marked("t", true, false, false)};
  DreamSequenceBlock dream;
  // The label is put between brackets as it is, giving "[]]". There are no runs, yet the empty
  // body still adds its two line feeds, hence four in a row.
  dream.label = "]";
  ExcerptBlock excerpt;
  excerpt.runs = {marked("x", false, true, false)};
  excerpt.source_title = "T*";
  SongBlock song;
  song.title = "#t";
  song.lines = {"1. a"};
  song.attribution = "b";
  SignBlock sign;
  sign.text = "a*b";
  TimelineBlock timeline;
  timeline.entries = {TimelineEntry{}};
  timeline.entries[0].date = "*d";
  timeline.entries[0].text = "|t";
  StatBlockNode stats;
  stats.title = "_T_";
  stats.entries = {StatEntry{}};
  stats.entries[0].label = "a:";
  stats.entries[0].value = "#1";
  RecipeBlock recipe;
  recipe.title = "*R*";
  recipe.ingredients = {RecipeIngredient{}};
  // The text has its own dash, so the line carries two: the list's and the author's. The step "1.
  // y" gets a second number in the same way.
  recipe.ingredients[0].text = "- x";
  recipe.steps = {"1. y"};
  NewsArticleBlock news;
  news.headline = "#1 *News*";
  news.byline = "_me_";
  news.dateline = "[x]";
  news.runs = {marked("w", true, false, false)};
  ListeningCueBlock cue;
  cue.caption = "*c*";
  PlaylistBlock mix = playlist();
  mix.title = "*Mix*";
  MapNode map;
  map.alt_text = "a*b";
  map.caption = "`c`";
  SocialPostBlock post;
  post.display_name = "*Ann*";
  post.runs = {run("a_b")};
  // Adds the line "2 likes" and is the one part of this post that changes with the language, which
  // the last expectation of the test relies on.
  post.like_count = 2;
  // On the styled route the sender is neither bold nor followed by a colon, unlike the plain
  // conversation above; the text still goes in unescaped.
  TextConversation styled = conversation(true);
  styled.messages[0].text = "*hi*";

  // A code block's fence stays three backticks long even when the code contains such a fence
  // itself.
  const std::vector<MarkdownCase> cases = {
      {"paragraph", paragraph, "# a * b_c [x](y) <b> &amp; \\* 2. ~t~\n\n"},
      {"heading", heading, "# Notes ##\n\n"},
      {"verse", verse, "| a | b\n| ---\n\xE2\x80\x94 *A*\n\n"},
      {"table", table({"a|b"}, {{"c|d"}}, "_c_"), "| a|b |\n| --- |\n| c|d |\n*_c_*\n\n"},
      {"footnote", footnote, "[^a]b]: *n*\n\n"},
      {"endnote", endnote, "[^[1]]: \\x\n\n"},
      {"code block", code("```inner```", "c++"), "```c++\n```inner```\n```\n\n"},
      {"block quote", quote, "> q\n> \xE2\x80\x94 <A>\n\n"},
      {"written note", note, "> n\n> \xE2\x80\x94 #B\n\n"},
      {"conversation", chat, "***Ann*:** `hi`\n\n"},
      {"letter", letter,
       "> **From:** <a>\n> **To:** b\n> **Date:** 1|2\n> **Re:** #s\n>\n> - Dear\n> Hi\n> > Yours\n\n"},
      {"diary", diary, "**#1**\n\n**a_b**\n*Mood: ~x~*\n\n"},
      {"flashback", flashback, "*[FLASHBACK]*\n\n**t**\n\n"},
      {"dream sequence", dream, "*[]]*\n\n\n\n"},
      {"excerpt", excerpt, "> x\n> \xE2\x80\x94 *T**\n\n"},
      {"song", song, "*#t*\n\n| 1. a\n\xE2\x80\x94 b\n\n"},
      {"sign", sign, "**a*b**\n\n"},
      {"timeline", timeline, "- ***d** \xE2\x80\x94 |t\n\n"},
      {"redacted", redacted(), "Ca\xE2\x96\x88\xE2\x96\x88 au\n\n"},
      {"stat block", stats, "**_T_**\n\n- **a::** #1\n\n"},
      {"recipe", recipe, "***R***\n\n**Ingredients:**\n\n- - x\n\n**Steps:**\n\n1. 1. y\n\n"},
      {"news article", news, "### #1 *News*\n\n*By _me_*\n\n*[x]*\n\n**w**\n\n"},
      {"listening cue", cue, "*c*\n\n"},
      {"playlist", mix, "*Mix*\n1. Song A (Live) \xE2\x80\x94 Band\n2. Song B\n\n"},
      {"map", map, "*[Map: a*b]*\n*`c`*\n\n"},
      {"social post", post, "*Ann*\n\na_b\n\n2 likes\n\n"},
      {"styled route", styled, "Ann\n\n*hi*\n\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(story_block_markdown(c.node, "en"), c.markdown) << c.name;
  }
  // The same post in Polish: 2 takes the form "polubienia" and the author's texts are unchanged.
  EXPECT_EQ(story_block_markdown(post, "pl"), "*Ann*\n\na_b\n\n2 polubienia\n\n");
}

TEST(StoryText, ThreadsSocialCommentsPinnedFirst) {
  SocialPostBlock post;
  // The pinned flag stays unset when false, so these comments also cover the absent flag.
  auto comment = [](std::string id, std::optional<std::string> parent, bool pinned) {
    SocialPostComment c;
    c.id = std::move(id);
    c.parent_id = std::move(parent);
    if (pinned) c.pinned = true;
    return c;
  };
  // D is a pinned root and comes before A. Below A, the pinned C comes before B, which is stored
  // earlier, both at depth 1. E names itself as its parent and is still listed, as a root at depth
  // 0, instead of being lost or looping.
  post.comments = {comment("A", std::nullopt, false), comment("B", "A", false), comment("C", "A", true),
                   comment("D", std::nullopt, true), comment("E", "E", false)};
  std::vector<std::pair<std::string, std::uint32_t>> got;
  // The thread hands out pointers to the comments, so the ids are copied into plain pairs that can
  // be compared and printed.
  for (const auto& [c, depth] : social_comment_thread(post)) got.emplace_back(c->id, depth);
  const std::vector<std::pair<std::string, std::uint32_t>> want = {
      {"D", 0}, {"A", 0}, {"C", 1}, {"B", 1}, {"E", 0}};
  EXPECT_EQ(got, want);

  // Hiding the comments empties the thread although five are still stored.
  post.show_comments = false;
  EXPECT_TRUE(social_comment_thread(post).empty());
}

// Pinned comments first; otherwise the stored order holds, false and absent alike.
TEST(StoryText, OrdersCommentsPinnedFirst) {
  std::vector<SocialPostComment> comments(5);
  comments[0].pinned = false;  // A
  comments[1].pinned = true;   // B
  comments[3].pinned = true;   // D (C and E have no flag)
  // The function reorders positions in the comment list and leaves the comments where they are.
  // Here 1 and 3 are pinned and move ahead, while 0, 2 and 4 keep their sequence.
  std::vector<std::size_t> order = {0, 1, 2, 3, 4};
  order_comments_pinned_first(order, comments);
  EXPECT_EQ(order, (std::vector<std::size_t>{1, 3, 0, 2, 4}));
  // The order may cover only some of the comments. Neither 2 nor 0 is pinned, so they stay as
  // given and are not sorted by position.
  std::vector<std::size_t> none = {2, 0};
  order_comments_pinned_first(none, comments);
  EXPECT_EQ(none, (std::vector<std::size_t>{2, 0}));
  std::vector<std::size_t> empty;
  order_comments_pinned_first(empty, comments);
  EXPECT_TRUE(empty.empty());
}

TEST(StoryText, PluralFormsAndNamedPartRuns) {
  // Each entry is a count, a rule and the expected form index. Polish 22 takes form 1 but 12 takes
  // form 2, so the last digit alone does not decide; Icelandic 21 and 11 differ likewise. In these
  // cases French, Icelandic and English use only forms 0 and 2, and an empty rule gives form 2 for
  // 0.
  const std::vector<std::tuple<std::uint64_t, const char*, std::size_t>> forms = {
      {22, "polish", 1},    {12, "polish", 2}, {25, "polish", 2}, {1, "polish", 0}, {21, "icelandic", 0},
      {11, "icelandic", 2}, {0, "french", 0},  {1, "french", 0},  {2, "french", 2}, {0, "czech", 2},
      {3, "czech", 1},      {5, "czech", 2},   {0, "", 2},        {1, "english", 0}};
  for (const auto& [n, rule, form] : forms) EXPECT_EQ(plural_form_index(n, rule), form) << n << " " << rule;

  std::map<std::string, ProTypeBinding> parts;
  parts["speaker"].style = "Speaker";
  // The overrides have to exist before their fields can be set on the next lines.
  parts["message"].overrides = ProTypeRule{};
  parts["message"].overrides->font_family = "Inter";
  parts["message"].overrides->size_pt = 9.0f;
  // Set to show what is left out: the run takes over the font and the size, but no trace of this
  // one appears in the written record.
  parts["message"].overrides->keep_together = true;
  EXPECT_EQ(json::write_compact(find_by_name_in_sorted_map(parts, "message", "hi")),
            R"({"fontFamily":"Inter","text":"hi","sizePt":9.0})");
  // A binding that has only a style adds nothing to the run. The name lookup is case-sensitive, so
  // "Message" below finds no part and gives a bare run as well.
  EXPECT_EQ(json::write_compact(find_by_name_in_sorted_map(parts, "speaker", "Ann")), R"({"text":"Ann"})");
  EXPECT_EQ(json::write_compact(find_by_name_in_sorted_map(parts, "Message", "")), R"({"text":""})");
}

TEST(StoryText, CountsLinesUseTheLanguagesWordsAndSeparators) {
  struct Case {
    std::uint64_t n;
    const char* language;
    bool likes;
    const char* text;
  };
  // The words and separators of the label table, reached through the language tag.
  const Case cases[] = {
      {0, "pl", true, "0 polubie\u0144"},
      {5, "cs", false, "5 koment\u00e1\u0159\u016f"},
      {12345, "fr", false, "12\u00a0345 commentaires"},
      {1, "fr", true, "1 J\u2019aime"},
      {21, "is", false, "21 athugasemd"},
      {3, "PT_br", false, "3 coment\u00e1rios"},
      {3, "deu", false, "3 comments"},
      {1234567, "de", true, "1.234.567 Gef\u00e4llt mir"},
      {2, "NO", false, "2 kommentarer"},
  };
  for (const auto& c : cases) {
    SocialPostBlock post;
    // Only one of the two counts is set, so the line has a single part and no separator.
    if (c.likes)
      post.like_count = c.n;
    else
      post.comment_count = c.n;
    EXPECT_EQ(social_counts_line(post, c.language), c.text) << c.n << " " << c.language;
  }
  SocialPostBlock both;
  both.like_count = 2;
  both.comment_count = 0;
  both.comments.resize(4);  // the stored count wins, also when it is 0
  EXPECT_EQ(social_counts_line(both, "en"), "2 likes \u00b7 0 comments");
  // With no counts and no comments the line is empty, which is different from a stored 0, shown as
  // "0 likes" or "0 comments".
  EXPECT_EQ(social_counts_line(SocialPostBlock{}, "en"), "");
}

TEST(StoryText, ACommentsAuthorLabelKeepsTheNamesThatAreNotBlank) {
  SocialPostComment c;
  c.handle = "@bo";
  EXPECT_EQ(comment_author_label(c), "@bo");
  // Blanks alone count as no name, and with the handle removed nothing is left for the label.
  c.display_name = "  ";
  c.handle.reset();
  EXPECT_EQ(comment_author_label(c), "");
  c.display_name = " Ann";
  c.handle = "@ann";
  c.timestamp = "1h";
  // Blanks decide only whether a name is used; the leading blank of " Ann" survives into the
  // label.
  EXPECT_EQ(comment_author_label(c), " Ann @ann") << "kept untrimmed, and without the time";
}

TEST(StoryText, CountsAndLabelsFollowTheLanguage) {
  EXPECT_EQ(like_count_text(1, "en"), "1 like");
  EXPECT_EQ(like_count_text(0, "en"), "0 likes");
  EXPECT_EQ(like_count_text(12345, "en"), "12,345 likes");
  EXPECT_EQ(like_count_text(22, "pl"), "22 polubienia");
  EXPECT_EQ(like_count_text(12, "pl"), "12 polubie\xC5\x84");
  // The region is ignored, so pt-BR gets the words of pt. Chinese has none in the table and falls
  // back to English.
  EXPECT_EQ(like_count_text(5, "pt-BR"), "5 gostos");
  EXPECT_EQ(like_count_text(2, "zh"), "2 likes");
  EXPECT_EQ(story_label("no_NO", "read"), "Lest");
  EXPECT_EQ(story_label("xx", "read"), "Read");
  // A key without a label comes back as itself, even in English.
  EXPECT_EQ(story_label("en", "seen"), "seen");

  SocialPostBlock post;
  post.like_count = 0;
  EXPECT_EQ(social_counts_line(post, "en"), "0 likes");
  post.like_count.reset();
  // With no stored count the number of comments present is used instead.
  post.comments.resize(3);
  EXPECT_EQ(social_counts_line(post, "en"), "3 comments");

  SocialPostComment c;
  c.display_name = "Eve";
  c.handle = "eve";
  c.pinned = true;
  c.is_author = true;
  SocialPostBlock styled;
  styled.comments = {c};
  std::vector<std::string> roles;
  std::string author_line;
  // The text parts are of several types, so those that don't hold runs are skipped. One comment
  // gives one author line; with more, the last would win.
  for (const auto& part : story_block_text_parts(styled, "en")) {
    if (const auto* t = std::get_if<StoryTextRunsPart>(&part.value)) {
      if (t->role == "comment-author") author_line = plain_text_of_runs(t->runs);
    }
  }
  // The pinned word comes first and the author word last, with the name and the handle between
  // them. The handle is printed as stored, without an added at sign.
  EXPECT_EQ(author_line, "Pinned \xC2\xB7 Eve eve \xC2\xB7 Author");
}

TEST(StoryText, StyledRouteOnlyForStyledBlocks) {
  WrittenNote note;
  EXPECT_FALSE(block_uses_styled_presentation(note));
  // One filled field is enough to switch a note to the styled route.
  note.location = "Paris";
  EXPECT_TRUE(block_uses_styled_presentation(note));
  EXPECT_TRUE(block_uses_styled_presentation(StoryDocumentBlock{}));
  Paragraph p;
  EXPECT_FALSE(block_uses_styled_presentation(p));
  TextConversation plain;
  plain.presentation = StoryBlockPresentation{};
  // A presentation that is merely present does not count, nor does an ink that is no valid colour:
  // the final z is not a hexadecimal digit. Changing it to f makes the colour valid and the block
  // styled.
  plain.presentation->ink = "#12AB3z";
  EXPECT_FALSE(block_uses_styled_presentation(plain));
  plain.presentation->ink = "#12AB3f";
  EXPECT_TRUE(block_uses_styled_presentation(plain));
}

TEST(StoryText, SectionsChooseTheirTargetsAndHeadings) {
  using List = std::optional<std::vector<std::string>>;
  // No list means that the section goes into the target, while an empty list means that it goes
  // into none.
  EXPECT_TRUE(included_in_target(std::nullopt, "print"));
  EXPECT_FALSE(included_in_target(List(std::vector<std::string>{}), "print"));
  // The single entry "epub" covers the five e-book targets below but not print. Likewise
  // "audiobook" matches the target that is called "audio".
  const List epub = std::vector<std::string>{"epub"};
  for (const char* t : {"epub", "kindle", "apple", "kobo", "generic"}) {
    EXPECT_TRUE(included_in_target(epub, t)) << t;
  }
  EXPECT_FALSE(included_in_target(epub, "print"));
  EXPECT_TRUE(included_in_target(List(std::vector<std::string>{"audiobook"}), "audio"));

  FrontMatterBlock preface;
  preface.role = "preface";
  EXPECT_FALSE(section_kind_shows_title(preface));
  // A title of blanks counts as no title.
  preface.title = " ";
  EXPECT_FALSE(section_kind_shows_title(preface));
  preface.title = "Preface";
  EXPECT_TRUE(section_kind_shows_title(preface));
  // The blank layout wins over a title that would otherwise be shown.
  preface.layout = "blank";
  EXPECT_FALSE(section_kind_shows_title(preface));
  FrontMatterBlock dedication;
  dedication.role = "dedication";
  // For a dedication even the explicit wish for a heading is ignored. The same block with another
  // role shows one, although it has no title text.
  dedication.show_heading = true;
  EXPECT_FALSE(section_kind_shows_title(dedication));
  dedication.role = "other";
  EXPECT_TRUE(section_kind_shows_title(dedication));
}

TEST(StoryText, FiguresBecomeImageBlocksInOrder) {
  auto figure = [](std::string id, std::optional<std::string> caption, std::optional<std::string> date) {
    StoryFigure f;
    f.id = std::move(id);
    f.asset_id = "asset-" + f.id;
    f.caption = std::move(caption);
    f.date = std::move(date);
    return f;
  };
  DiaryEntryBlock diary;
  diary.id = "d";
  // Caption and date are trimmed and then joined by a middle dot, giving "Harbour · May". The
  // second figure has neither and ends up with an empty caption, not an absent one.
  diary.figures = {figure("f1", "  Harbour ", " May"), figure("f2", "", std::nullopt)};
  WrittenNote note;
  note.id = "n";
  note.figures = {figure("f3", std::nullopt, std::nullopt)};
  TextConversation chat = conversation(true);
  chat.id = "c";
  Paragraph plain;
  // The images are collected through pointers to these nodes, so the nodes are named variables
  // that live through the call. The paragraph is put in the middle to show that a block without
  // figures adds nothing.
  const ContentNode a(diary), b(plain), c(note), d(chat);
  const auto images = story_block_figure_images({&a, &b, &c, &d}, "en");
  // Two figures from the diary, none from the paragraph, one from the note and one avatar make 4.
  // The assertion protects the indexing below.
  ASSERT_EQ(images.size(), 4u);
  const auto& first = std::get<ImageNode>(images[0]);
  EXPECT_EQ(first.id, "d--f1");
  EXPECT_EQ(first.asset_id, "asset-f1");
  EXPECT_EQ(first.caption, "Harbour \xC2\xB7 May");
  EXPECT_EQ(first.width_pct, 100.0f);
  EXPECT_EQ(std::get<ImageNode>(images[1]).caption, "");
  EXPECT_EQ(std::get<ImageNode>(images[2]).id, "n--f3");
  const auto& avatar = std::get<ImageNode>(images[3]);
  // An avatar has no figure id of its own, so one is built from its asset: "__avatar:" and "face",
  // behind the id of the block.
  EXPECT_EQ(avatar.id, "c--__avatar:face");
  EXPECT_EQ(avatar.width_pct, 15.0f);
  EXPECT_EQ(avatar.alt_text, "Ann");

  std::vector<SocialPostComment> comments(3);
  comments[0].id = "a";
  comments[1].id = "b";
  comments[2].id = "a";
  const auto positions = comment_positions_by_id(comments);
  // Two comments share the id a, at positions 0 and 2, and the later one wins.
  EXPECT_EQ(positions.at("a"), 2u);
  EXPECT_EQ(positions.at("b"), 1u);
  EXPECT_FALSE(positions.contains("A"));
}

// One picture as an image block: the width by the prefix of the figure's id only, the caption
// from the present and non-blank texts, and no alternative text where the figure has none.
TEST(StoryText, PortableImageWidthCaptionAndAltText) {
  Paragraph block;
  block.id = "b1";
  const ContentNode node(block);
  struct Case {
    StoryFigure figure;
    std::string id;
    std::string caption;
    float width;
  };
  // The prefix must stand at the very start of the id: "__signature" gives 40 and "__avatar" gives
  // 15, but "x__avatar" stays at the full 100. Trimming also removes the no-break space before E,
  // and a text of blanks adds no part and no separator.
  const Case cases[] = {
      {{"fig-2", "a", std::nullopt, std::nullopt, "1 May", std::nullopt}, "b1--fig-2", "1 May", 100.0f},
      {{"__signature:x", "a", std::nullopt, "C", "D", "\u00A0E "},
       "b1--__signature:x",
       "C \xC2\xB7 D \xC2\xB7 E",
       40.0f},
      {{"x__avatar", "a", std::nullopt, "   ", std::nullopt, std::nullopt}, "b1--x__avatar", "", 100.0f},
      {{"__avatar--1", "a", "Face", std::nullopt, std::nullopt, std::nullopt}, "b1--__avatar--1", "", 15.0f},
  };
  for (const Case& c : cases) {
    const ImageNode image = story_block_portable_value(node, c.figure);
    EXPECT_EQ(image.id, c.id);
    EXPECT_EQ(image.asset_id, "a");
    EXPECT_EQ(image.caption, c.caption) << c.id;
    EXPECT_EQ(image.width_pct, c.width) << c.id;
    // Compares the optionals themselves, so an absent alternative text has to stay absent and must
    // not turn into an empty one.
    EXPECT_EQ(image.alt_text, c.figure.alt_text) << c.id;
  }
}

// One run's delimiters from the inside out; its text untouched, marks Markdown lacks dropped.
TEST(TextRunMarkdown, NestsTheMarksFromTheInsideOut) {
  TextRun r;
  r.text = "a*b";
  EXPECT_EQ(text_run_markdown(r), "a*b");
  r.bold = true;
  EXPECT_EQ(text_run_markdown(r), "**a*b**");
  r.italic = true;
  r.strikethrough = true;
  r.code = true;
  // Underline and small capitals leave no delimiter in the result, and they don't disturb the
  // other marks.
  r.underline = true;
  r.small_caps = true;
  EXPECT_EQ(text_run_markdown(r), "`~~***a*b***~~`");
  // One mark is switched off by false and the other by clearing it; both must disappear from the
  // output alike.
  r.bold = false;
  r.code = std::nullopt;
  EXPECT_EQ(text_run_markdown(r), "~~*a*b*~~");
}

// The run texts as they are, in the Markdown document too.
TEST(ListItemLines, BulletsOrNumbersFromTheListStyle) {
  TextRun a, b;
  // The two texts are joined with nothing between them, so the star that ends up behind "bold"
  // comes from the second run and not from a mark.
  a.text = "*bold";
  b.text = "* x";
  const std::vector<TextRun> runs = {a, b};
  // The index counts from zero and the printed number from one, so 9 gives "10."; a bullet ignores
  // it. An item without runs still gets its number and blank.
  EXPECT_EQ(list_item_line("bullet", 0, runs), "- *bold* x\n");
  EXPECT_EQ(list_item_line("numbered", 0, runs), "1. *bold* x\n");
  EXPECT_EQ(list_item_line("ordered", 9, {}), "10. \n");
  // The style name is case-sensitive, and an unknown one falls back to a bullet. A nested line
  // differs only by its indent of two blanks.
  EXPECT_EQ(list_item_line("Numbered", 2, runs), "- *bold* x\n");
  EXPECT_EQ(nested_list_item_line("bullet", 3, runs), "  - *bold* x\n");
  EXPECT_EQ(nested_list_item_line("ordered", 3, runs), "  4. *bold* x\n");

  ListBlock list;
  list.list_type = "numbered";
  list.items = {ListItem{runs, std::nullopt}, ListItem{{run("# 2. <b> a_b_")}, std::nullopt}};
  // The list numbers its items from their positions and adds one line feed after the last, which
  // already ends in one.
  EXPECT_EQ(story_block_markdown(list, "en"), "1. *bold* x\n2. # 2. <b> a_b_\n\n");
}

}  // namespace
}  // namespace sorvel::model
