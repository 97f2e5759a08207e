// The EPUB markup of the plain story blocks (epigraph, letter, diary, flashback, dream, excerpt,
// song, sign, timeline, redacted, code, stat block, recipe, news article), the author's text
// escaped everywhere, and the style sheet's rules for the classes they write.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "src/export/epub/node_markup.hpp"
#include "src/export/epub/story_blocks/block_fragments.hpp"
#include "src/export/epub/story_blocks/block_writers.hpp"
#include "src/export/epub/style_sheet.hpp"

namespace sorvel::exporting {
namespace {

// Each test builds model blocks, turns them into XHTML through the fixture and compares the result
// with literal markup, so a changed space or attribute order in a writer fails here. The fixture's
// context points at its own book and style, which lets a test change language, look or hyphenation
// between two calls. One test gathers the classes from the written markup and looks them up in
// generated style sheets, tying writers and sheet together. The last test calls the small fragment
// helpers directly, without the fixture.
constexpr const char* kHostile = "<b>&\"'";
// The text holds the five characters XML reserves, so one string proves the escaping for both
// element content and quoted attribute values. Escaping twice would fail as well, since &lt; would
// come out as &amp;lt;.
constexpr const char* kEscaped = "&lt;b&gt;&amp;&quot;&#39;";

// Wraps plain text as the single unformatted run that a block's runs field takes.
std::vector<model::TextRun> words(std::string text) {
  model::TextRun run;
  run.text = std::move(text);
  return {run};
}

// Fills an expected string by replacing each '~' with the escaped text, so "<p>~</p>" becomes
// "<p>&lt;b&gt;&amp;&quot;&#39;</p>". Entities already spelt out in the expectation stay as they
// are.
std::string with_escaped(std::string text) {
  // The search resumes at the start of the text just inserted, which ends only because kEscaped
  // holds no '~' itself. For the same reason no expectation can ask for a literal tilde.
  for (auto at = text.find('~'); at != std::string::npos; at = text.find('~', at))
    text.replace(at, 1, kEscaped);
  return text;
}

// The book and style are members that the context refers to by address, so a test may edit them at
// any time and the next markup call sees the change. GoogleTest builds a new fixture for each
// test, so such edits do not leak into another.
class EpubStoryBlocks : public ::testing::Test {
 protected:
  void SetUp() override {
    book.metadata.language = "en-GB";
    context.book = &book;
    context.style = &style;
  }
  std::string markup(const model::ContentNode& node) { return content_node_xhtml(node, context, false); }

  model::Book book;
  model::StyleProfile style;
  MarkupContext context;
};

// One block of each kind with hostile text in every field it writes ('~' stands for that text
// escaped): the elements and classes of each, and nothing of the author's left unescaped.
TEST_F(EpubStoryBlocks, EachKindWritesItsMarkupWithTheAuthorsTextEscaped) {
  model::EpigraphBlock epigraph{.runs = words(kHostile), .source = kHostile, .work = kHostile};
  model::LetterBlock letter;
  letter.letter_type = kHostile;
  letter.from = letter.to = letter.date = letter.subject = letter.salutation = letter.sign_off = kHostile;
  letter.runs = words(kHostile);
  model::DiaryEntryBlock diary;
  diary.date = diary.mood = kHostile;
  diary.runs = words(kHostile);
  model::NewsArticleBlock news;
  news.headline = kHostile;
  news.byline = news.dateline = kHostile;
  news.runs = words(kHostile);
  // The second line is empty on purpose: the expected markup gives it a paragraph holding a
  // no-break space, so a blank line between verses is still written as a line.
  model::SongBlock song{.title = kHostile, .lines = {kHostile, ""}, .attribution = kHostile};
  model::TimelineBlock timeline;
  timeline.entries = {model::TimelineEntry{.date = kHostile, .text = kHostile}};
  model::RecipeBlock recipe{.title = kHostile, .ingredients = {{kHostile}}, .steps = {kHostile}};

  // Pairs of a block and its markup with '~' as placeholder. In the letter, sign and code rows the
  // placeholder also stands inside a class attribute, where an unescaped quote would end the value
  // early. The first code row spells out its entities because its code is not the hostile text,
  // and it checks that the line break and indent survive. The empty recipe shows that both
  // headings and both lists are written even with nothing in them.
  const std::vector<std::pair<model::ContentNode, std::string>> cases = {
      {{epigraph},
       "<div class=\"epigraph\"><p class=\"epigraph-mark epigraph-mark--open\">&#8220;</p><p "
       "class=\"epigraph-text\">~"
       "</p><p class=\"epigraph-source\">~, <em class=\"epigraph-work\">~</em></p>"
       "<p class=\"epigraph-mark epigraph-mark--close\">&#8221;</p></div>"},
      {{letter},
       "<div class=\"letter letter--~\"><div class=\"letter-header\"><p class=\"letter-from\">From: ~</p>"
       "<p class=\"letter-to\">To: ~</p><p class=\"letter-date\">Date: ~</p><p "
       "class=\"letter-subject\">Subject: ~</p>"
       "</div><p class=\"letter-salutation\">~</p><div class=\"letter-body\"><p>~</p></div>"
       "<p class=\"letter-signoff\">~</p></div>"},
      {{diary},
       "<div class=\"diary-entry\"><p class=\"diary-date\">~</p><div class=\"diary-body\"><p>~</p></div>"
       "<p class=\"diary-mood\">Mood: ~</p></div>"},
      {{model::FlashbackBlock{.runs = words(kHostile), .label = kHostile}},
       "<div class=\"flashback\"><p class=\"flashback-label\">~</p><p>~</p></div>"},
      {{model::DreamSequenceBlock{.runs = words(kHostile)}},
       "<div class=\"dream-sequence\"><p class=\"dream-label\">DREAM</p><p>~</p></div>"},
      {{model::ExcerptBlock{.runs = words(kHostile), .source_title = kHostile, .source_author = kHostile}},
       "<div class=\"excerpt\"><p class=\"excerpt-text\">~</p><p class=\"excerpt-source\"><em>~</em> \u2014 "
       "~</p></div>"},
      {{song},
       "<div class=\"song\"><p class=\"song-title\">~</p><p class=\"song-line\">~</p>"
       "<p class=\"song-line\">&#160;</p><p class=\"song-attribution\">\u2014 ~</p></div>"},
      {{model::SignBlock{.text = kHostile, .sign_style = kHostile}},
       "<div class=\"sign sign--~\"><p>~</p></div>"},
      {{timeline},
       "<div class=\"timeline\"><div class=\"timeline-entry\"><span class=\"timeline-date\">~</span> "
       "<span class=\"timeline-text\">~</span></div></div>"},
      {{model::CodeBlockNode{.code = "if (a < b)\n  x = \"&\";", .language = kHostile}},
       "<div class=\"code-block\"><p class=\"code-language\">~</p><pre><code class=\"language-~\">"
       "if (a &lt; b)\n  x = &quot;&amp;&quot;;</code></pre></div>"},
      {{model::CodeBlockNode{.code = "x"}}, "<div class=\"code-block\"><pre><code>x</code></pre></div>"},
      {{model::StatBlockNode{.title = kHostile, .entries = {{kHostile, kHostile}}}},
       "<div class=\"stat-block\"><p class=\"stat-title\">~</p><p class=\"stat-entry\"><span "
       "class=\"stat-label\">~:"
       "</span> <span class=\"stat-value\">~</span></p></div>"},
      {{recipe},
       "<div class=\"recipe\"><p class=\"recipe-title\">~</p><p class=\"recipe-label\">Ingredients</p>"
       "<ul class=\"recipe-ingredients\"><li>~</li></ul><p class=\"recipe-label\">Steps</p>"
       "<ol class=\"recipe-steps\"><li>~</li></ol></div>"},
      {{model::RecipeBlock{}},
       "<div class=\"recipe\"><p class=\"recipe-label\">Ingredients</p><ul class=\"recipe-ingredients\"></ul>"
       "<p class=\"recipe-label\">Steps</p><ol class=\"recipe-steps\"></ol></div>"},
      {{news},
       "<article class=\"news-article\"><p class=\"news-headline\">~</p><p class=\"news-byline\">~</p>"
       "<p class=\"news-dateline\">~</p><div class=\"news-body\"><p>~</p></div></article>"},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every failing row, with the
  // block's kind to tell them apart.
  for (const auto& [node, expected] : cases)
    EXPECT_EQ(markup(node), with_escaped(expected)) << model::content_node_kind(node);
}

// Optional parts: absent leaves them out, present but empty keeps them; the style's epigraph
// look trimmed and matched exactly; labels in the book's language.
TEST_F(EpubStoryBlocks, OptionalPartsVariantsAndLabels) {
  // The flashback label differs from other optional parts: when absent it is not left out but
  // replaced by the default word.
  EXPECT_EQ(markup(model::FlashbackBlock{.runs = words("Then.")}),
            "<div class=\"flashback\"><p class=\"flashback-label\">FLASHBACK</p><p>Then.</p></div>");
  // An empty label is still a label, so the writer has to test for presence and not for emptiness,
  // or FLASHBACK would come back here.
  EXPECT_EQ(markup(model::FlashbackBlock{.runs = words("Then."), .label = ""}),
            "<div class=\"flashback\"><p class=\"flashback-label\"></p><p>Then.</p></div>");
  // With an author but no title, neither the em element nor the dash appears; the dash only joins
  // the two when both are there.
  EXPECT_EQ(
      markup(model::ExcerptBlock{.runs = words("x"), .source_author = "Ann"}),
      "<div class=\"excerpt\"><p class=\"excerpt-text\">x</p><p class=\"excerpt-source\">Ann</p></div>");

  // A work without a source must not start with the comma that joins the two in the full epigraph.
  const model::EpigraphBlock work_only{.runs = words("x"), .work = "Odes"};
  // emplace creates the optional block styles; the later assignments through -> rely on it having
  // run first. The blanks around the word are trimmed before it becomes the class epigraph--quiet,
  // a look that writes no quotation marks.
  style.block_styles.emplace().epigraph = " quiet ";
  EXPECT_EQ(markup(work_only),
            "<div class=\"epigraph epigraph--quiet\"><p class=\"epigraph-text\">x</p>"
            "<p class=\"epigraph-source\"><em class=\"epigraph-work\">Odes</em></p></div>");
  style.block_styles->epigraph = "Quiet";  // not a look: the classic one, with its marks
  EXPECT_EQ(
      markup(work_only),
      "<div class=\"epigraph\"><p class=\"epigraph-mark epigraph-mark--open\">&#8220;</p>"
      "<p class=\"epigraph-text\">x</p><p class=\"epigraph-source\"><em class=\"epigraph-work\">Odes</em></p>"
      "<p class=\"epigraph-mark epigraph-mark--close\">&#8221;</p></div>");
  style.block_styles->epigraph = "flush";
  // The flush look gets its own modifier class but, unlike quiet, keeps the marks; the searched
  // text ends inside the first mark's paragraph, so the rest is not compared.
  EXPECT_NE(markup(work_only).find("<div class=\"epigraph epigraph--flush\"><p class=\"epigraph-mark"),
            std::string::npos);

  // Song spacing: the line height first, then the compact margins, in one attribute.
  EXPECT_EQ(markup(model::SongBlock{.line_height_multiplier = 1.2f, .compact = true}),
            "<div class=\"song\" style=\"line-height:1.2;padding-top:0;padding-bottom:0;margin-top:0.5em;"
            "margin-bottom:0.5em;\"></div>");
  // The multiplier is capped: 3.0 is written as 2.5, while the 1.2 above passes unchanged. A
  // compact flag of false adds no spacing.
  EXPECT_EQ(markup(model::SongBlock{.line_height_multiplier = 3.0f, .compact = false}),
            "<div class=\"song\" style=\"line-height:2.5;\"></div>");
  EXPECT_EQ(markup(model::SignBlock{.text = "Exit", .sign_style = "notice", .compact = true}),
            "<div class=\"sign sign--notice\" style=\"padding-top:0;padding-bottom:0;margin-top:0.5em;"
            "margin-bottom:0.5em;\"><p>Exit</p></div>");

  model::LetterBlock letter;
  letter.letter_type = "formal";
  letter.from = "Ana";
  letter.to = "Ion";
  // The language is changed on the book after SetUp and takes effect because the context holds a
  // pointer to it.
  book.metadata.language = "ro";
  EXPECT_NE(
      markup(letter).find("<p class=\"letter-from\">De la: Ana</p><p class=\"letter-to\">Către: Ion</p>"),
      std::string::npos);
  book.metadata.language = "tlh";  // no label set: the English one
  EXPECT_NE(markup(letter).find("<p class=\"letter-from\">From: Ana</p>"), std::string::npos);
  // The language is still "tlh" here, so this shows the recipe's headings falling back to English
  // too.
  EXPECT_NE(markup(model::RecipeBlock{}).find("<p class=\"recipe-label\">Ingredients</p>"),
            std::string::npos);
}

// Ranges count characters, not bytes; overlapping ranges act as their union; a range past the
// end covers the rest; an empty or reversed one covers nothing; hidden text is never written.
TEST_F(EpubStoryBlocks, RedactedRangesBecomeBarsOfFullBlocks) {
  // Builds a redacted block from one run and the given start and end pairs, then returns its
  // markup.
  const auto redacted = [&](std::string text, std::vector<model::RedactedRange> ranges) {
    return markup(model::RedactedBlock{.runs = words(std::move(text)), .redacted_ranges = std::move(ranges)});
  };
  const std::string bar6 = "<span class=\"redacted-bar\">\u2588\u2588\u2588\u2588\u2588\u2588</span>";
  // The end is exclusive: in "Top secret" the word "secret" takes characters 4 to 9, so {4, 10}
  // gives six blocks.
  EXPECT_EQ(redacted("Top secret", {{4, 10}}), "<p class=\"redacted\">Top " + bar6 + "</p>");
  // Character 6 lies in both ranges but is drawn once: six blocks, not the seven that the two
  // lengths add up to.
  EXPECT_EQ(redacted("Top secret", {{4, 7}, {6, 10}}), "<p class=\"redacted\">Top " + bar6 + "</p>");
  // The end 99 is cut to the text's length of 10, while {2, 2} and {3, 1} hide nothing. The ranges
  // are also out of order, so the writer cannot rely on sorted input.
  EXPECT_EQ(redacted("Top secret", {{4, 99}, {2, 2}, {3, 1}}), "<p class=\"redacted\">Top " + bar6 + "</p>");
  // "Ö" is two bytes in UTF-8 but gives one block. The range {3, 6} covers "<&>" as three
  // characters, so positions are counted in the author's text before escaping, which would
  // lengthen it.
  EXPECT_EQ(redacted("Öl <&> ok", {{0, 1}, {3, 6}}),
            "<p class=\"redacted\"><span class=\"redacted-bar\">\u2588</span>l "
            "<span class=\"redacted-bar\">\u2588\u2588\u2588</span> ok</p>");
}

// The body text of a story block keeps the book's hyphenation exceptions whole, and a note
// reference among its runs is still written.
TEST_F(EpubStoryBlocks, BodyTextKeepsHyphenationExceptionsAndNoteReferences) {
  book.hyphenation_exceptions = {"Westerlund"};
  model::TextRun note;
  // This run has no text of its own, so a writer that skipped empty runs would lose the reference;
  // it is written as the note's id in a sup element.
  note.footnote_ref = "n1";
  std::vector<model::TextRun> runs = words("Far Westerlund, ");
  runs.push_back(note);
  runs.push_back(words("again.")[0]);
  // The kept span holds the exception word alone: the comma after it stays outside, and the label
  // is a separate paragraph.
  EXPECT_EQ(
      markup(model::FlashbackBlock{.runs = runs, .label = "Before"}),
      "<div class=\"flashback\"><p class=\"flashback-label\">Before</p><p>Far <span class=\"keep-word\" "
      "style=\"hyphens:none;-webkit-hyphens:none;white-space:nowrap\">Westerlund</span>, <sup>n1</sup>again."
      "</p></div>");
}

// Every class the blocks write has its rule in the sheet (modifiers that only name the author's
// letter type or a code language aside), and the blocks' paragraphs are set flush.
TEST_F(EpubStoryBlocks, TheStyleSheetStylesEveryClassTheBlocksWrite) {
  // The optional parts are filled in because a part left out writes no class, and a class that is
  // not written is not looked up below.
  model::LetterBlock letter;
  letter.letter_type = "formal";
  letter.from = letter.to = letter.date = letter.subject = letter.sign_off = "x";
  model::DiaryEntryBlock diary;
  diary.date = diary.mood = "x";
  model::NewsArticleBlock news;
  news.byline = news.dateline = "x";
  model::TimelineBlock timeline;
  timeline.entries = {model::TimelineEntry{.date = "x", .text = "x"}};
  std::string all;
  for (const model::ContentNode& node : std::vector<model::ContentNode>{
           {model::EpigraphBlock{.work = "x"}},
           {letter},
           {diary},
           {model::FlashbackBlock{}},
           {model::DreamSequenceBlock{}},
           {model::ExcerptBlock{.source_title = "x"}},
           {model::SongBlock{.title = "x", .lines = {"x"}, .attribution = "x"}},
           {model::SignBlock{.sign_style = "poster"}},
           {model::SignBlock{.sign_style = "notice"}},
           {model::SignBlock{.sign_style = "sign"}},
           {model::SignBlock{.sign_style = "headline"}},
           {timeline},
           {model::RedactedBlock{.runs = words("ab"), .redacted_ranges = {{0, 1}}}},
           {model::CodeBlockNode{.language = "cpp"}},
           {model::StatBlockNode{.title = "x", .entries = {{"a", "b"}}}},
           {model::RecipeBlock{.title = "x"}},
           {news}})
    all += markup(node);
  // Built while the style has no body alignment. It serves the class search and, further down, as
  // the sheet in which the alignment rules must be missing.
  const std::string sheet = build_epub_style_sheet(style, {}, false, false);
  // Matching up to the next quote is enough, since quotes inside a value are written as entities.
  const std::regex class_attribute("class=\"([^\"]*)\"");
  std::set<std::string> classes;
  for (auto it = std::sregex_iterator(all.begin(), all.end(), class_attribute); it != std::sregex_iterator();
       ++it) {
    // One attribute may hold several classes: "sign sign--poster" is split at the blank into two
    // names, and the set drops repeats.
    std::istringstream names((*it)[1].str());
    for (std::string name; names >> name;) classes.insert(name);
  }
  for (const std::string& name : classes) {
    if (name == "letter--formal" || name == "language-cpp") continue;
    // The character after the name must end it in a selector, so a rule for .song-title does not
    // count as one for .song. The names hold only letters and hyphens, which need no escaping in
    // the pattern.
    const std::regex selector("\\." + name + "[ ,.{:]");
    EXPECT_TRUE(std::regex_search(sheet, selector)) << name;
  }
  // The closing brace right after text-indent shows that no text-align is written while the style
  // sets no body alignment.
  EXPECT_NE(
      sheet.find("blockquote p, .epigraph p, .excerpt p, .letter p, .diary-entry p, .flashback p, .dream-sequence p, "
                 ".news-article p, .written-note p, .sign p, .stat-block p, .recipe p, .song p, .timeline p, "
                 ".text-conversation p, .redacted, .footnote p, .endnotes p {\n"
                 "  text-indent: 0;\n}\n"),
      std::string::npos);
  // A body alignment sets the blocks' paragraphs left, then gives the parts that align themselves
  // their own alignment back (same weight, later in the sheet).
  style.typography.body_alignment = model::TextAlignment::justify;
  const std::string aligned = build_epub_style_sheet(style, {}, false, false);
  const auto flush = aligned.find(".endnotes p {\n  text-indent: 0;\n  text-align: left;\n}\n");
  // Stops the test if the rule is missing, because the position is compared with the others below
  // and npos would make each of them fail with a misleading message.
  ASSERT_NE(flush, std::string::npos);
  for (const char* rule :
       {".epigraph p, .song p, p.stat-title {\n  text-align: center;\n}\n",
        "p.epigraph-mark--close, p.epigraph-source, p.letter-signoff {\n  text-align: right;\n}\n",
        ".news-body p {\n  text-align: justify;\n}\n"}) {
    // Between selectors of equal weight CSS takes the later rule, so the order decides. The p in
    // p.stat-title matters too: a bare .stat-title would weigh less than .stat-block p and lose
    // wherever it stood.
    const auto at = aligned.find(rule);
    EXPECT_TRUE(at != std::string::npos && at > flush) << rule;
    // Without a body alignment nothing was forced left, so the restoring rules must not appear
    // either.
    EXPECT_EQ(sheet.find(rule), std::string::npos) << rule;
  }
}

// A code block's language pieces are both absent without a language; a redacted stretch is one
// bar of a full block per character.
TEST(EpubStoryBlockPieces, CodeLanguageCompactSpacingAndRedactionBar) {
  EXPECT_EQ(story_blocks::code_language_class(std::nullopt), "");
  EXPECT_EQ(story_blocks::code_language_label(std::nullopt), "");
  // The piece begins with its own blank, so it can follow a tag name directly and leave <code>
  // unchanged when it is empty.
  EXPECT_EQ(story_blocks::code_language_class(std::string("c\"pp")), " class=\"language-c&quot;pp\"");
  EXPECT_EQ(story_blocks::code_language_label(std::string("a<b")), "<p class=\"code-language\">a&lt;b</p>");
  // Only a song or a sign whose compact flag is set is compact.
  const std::string compact = "padding-top:0;padding-bottom:0;margin-top:0.5em;margin-bottom:0.5em;";
  model::SongBlock song;
  model::SignBlock sign;
  model::Paragraph paragraph;
  EXPECT_EQ(compact_block_css(song), "");
  song.compact = true;
  EXPECT_EQ(compact_block_css(song), compact);
  sign.compact = false;
  EXPECT_EQ(compact_block_css(sign), "");
  sign.compact = true;
  EXPECT_EQ(compact_block_css(sign), compact);
  // A block type without a compact flag is accepted as well and gives no spacing, so a caller need
  // not check the kind first.
  EXPECT_EQ(compact_block_css(paragraph), "");
  std::string out;
  // Appends to the string it is given; the number is the count of hidden characters, so 2 gives
  // two blocks in one span.
  story_blocks::push_redaction_segment(out, 2);
  EXPECT_EQ(out, "<span class=\"redacted-bar\">\u2588\u2588</span>");
}

}  // namespace
}  // namespace sorvel::exporting
