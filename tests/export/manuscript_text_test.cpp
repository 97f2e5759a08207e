/*
 * Builds small books, sections and runs in memory and compares what the plain text, RTF and
 * Markdown writers return with the whole expected string. The book writers return a finished
 * document, while the section writers append to a string the caller passes in, so several cases
 * reuse or prefill that string. Blank lines and control words are part of what is compared, and a
 * change in spacing fails a case as a change in wording does. A last group checks that base64
 * decoding undoes encoding and refuses other spellings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "src/export/common/sections/plain_text_blocks.hpp"
#include "src/export/manuscript/manuscripts.hpp"
#include "src/export/manuscript/rtf_sections.hpp"

namespace sorvel::exporting {
namespace {

TEST(Rtf, EscapesBracesBackslashesAndWritesUtf16UnitsSigned) {
  // A raw line feed is no text in RTF (a word processor drops it): it is written as "\line".
  EXPECT_EQ(escape_rtf("{a\\b}\n\t"), "\\{a\\\\b\\}\\line \t");
  EXPECT_EQ(escape_rtf("\xc3\xa9"), "\\u233?");
  EXPECT_EQ(escape_rtf("\xe2\x80\x94"), "\\u8212?");
  EXPECT_EQ(escape_rtf("\xef\xbf\xbd"), "\\u-3?");
  EXPECT_EQ(escape_rtf("\xf0\x9f\x98\x80"), "\\u-10179?\\u-8704?");
}

TEST(Manuscripts, EmptyBookAndAuthorLines) {
  model::Book book;
  book.metadata.title = "T{}";
  EXPECT_EQ(text_manuscript(book), "T{}\n\n");
  // RTF sizes are in half points, so the title's \fs48 is 24 points and \fs24 returns to 12. The
  // title's braces are escaped, as bare ones would open and close a group.
  EXPECT_EQ(rtf_manuscript(book),
            "{\\rtf1\\ansi\\deff0 {\\fonttbl {\\f0 Times New Roman;}} \\pard\\qc\\b\\fs48 "
            "T\\{\\}\\b0\\fs24\\par\\par\n}");
  // An author name of one blank still counts as a name and is written untrimmed, so "by" is
  // followed by two blanks.
  book.metadata.author_name = " ";
  EXPECT_EQ(text_manuscript(book), "T{}\nby  \n\n");
  model::Chapter chapter;
  // The literal is split because a hex escape takes in as many hex digits as follow, and the "e"
  // would be read as one of them. The sharp s becomes two letters in capitals.
  chapter.title =
      "stra\xc3\x9f"
      "e";
  chapter.subtitle = "  ";
  book.sections.push_back(model::Section(chapter));
  model::Part part;
  book.sections.push_back(model::Section(part));
  // The five line feeds after STRASSE are two below the heading, one that closes the chapter and
  // two for the untitled part. The blank subtitle adds none.
  EXPECT_EQ(text_manuscript(book), "T{}\nby  \n\nSTRASSE\n\n\n\n\n");
}

// One section at a time, appended to what is already written: headings upper-cased whatever the
// language, a part or volume headed even without a title and never closed by a line feed of its
// own, front and back matter under their titles in the book's language.
TEST(Manuscripts, SectionTextByKind) {
  model::Paragraph paragraph;
  paragraph.runs.emplace_back().text = "Body";
  model::Chapter untitled;
  // This chapter has no title, so no heading is written, but its subtitle still is, with its outer
  // blanks kept.
  untitled.subtitle = " sub ";
  untitled.nodes = {paragraph};
  model::Chapter titled;
  titled.title = "istanbul";
  titled.subtitle = "\t";
  model::Volume volume;
  // The volume has no title and gives two line feeds, the chapter inside gives its heading and
  // three, and the empty part gives two more. The volume adds nothing after its last section.
  volume.sections = {model::Section(titled), model::Section(model::Part{})};
  model::FrontMatterBlock dedication;
  dedication.role = "dedication";
  dedication.nodes = {paragraph};
  model::BackMatterBlock afterword;
  afterword.role = "afterword";
  struct Case {
    model::Section section;
    const char* language;
    const char* written;
  };
  const Case cases[] = {
      {model::Section(untitled), "en", " sub \n\nBody\n\n\n"},
      {model::Section(titled), "tr", "ISTANBUL\n\n\n"},
      {model::Section(model::Part{}), "en", "\n\n"},
      {model::Section(volume), "en", "\n\nISTANBUL\n\n\n\n\n"},
      {model::Section(dedication), "de", "WIDMUNG\n\nBody\n\n\n"},
      {model::Section(afterword), "vi", "L\xe1\xbb\x9cI B\xe1\xba\xa0T\n\n\n"},
  };
  for (const Case& c : cases) {
    // Text already in the string must survive, which shows that the section writer appends.
    std::string document = "before\n";
    write_section_text(c.section, document, c.language);
    EXPECT_EQ(document, std::string("before\n") + c.written) << c.written;
  }
}

TEST(Manuscripts, MarkdownOpensWithQuotedFrontMatterAndHeadsEverySectionOnce) {
  model::Book book;
  // The title stands in a quoted YAML string, where a bare quote would end it and a bare backslash
  // would start an escape, so both get a backslash in front.
  book.metadata.title = "Say \"hi\" \\ go";
  EXPECT_EQ(markdown_manuscript(book), "---\ntitle: \"Say \\\"hi\\\" \\\\ go\"\n---\n\n");
  book.metadata.title = "T";
  book.metadata.author_name = "Ann";
  model::Chapter chapter;
  chapter.title = "One";
  chapter.subtitle = " Dawn ";
  model::Paragraph paragraph;
  paragraph.runs = {model::TextRun{}};
  paragraph.runs[0].text = "Text.";
  chapter.nodes = {paragraph};
  model::Volume volume;
  volume.title = "V";
  volume.sections = {model::Section(chapter)};
  // The untitled part still writes its "# " line, while the untitled chapter at the end writes
  // nothing at all.
  book.sections = {model::Section(model::Part{}), model::Section(volume), model::Section(model::Chapter{})};
  EXPECT_EQ(markdown_manuscript(book),
            "---\ntitle: \"T\"\nauthor: \"Ann\"\n---\n\n# \n\n# V\n\n# One\n\n Dawn \n\nText.\n\n");
}

TEST(Manuscripts, PlainTextIndentsQuotesVersesAndListsAndHidesTheTitlePageHeading) {
  auto runs = [](const char* text) {
    model::TextRun run;
    run.text = text;
    return std::vector<model::TextRun>{run};
  };
  model::Book book;
  book.metadata.title = "T";
  model::FrontMatterBlock title_page;
  title_page.role = "title_page";
  // The title page has a title, yet the expected text goes from the book's title straight to
  // "Hello": its heading is left out and its content kept.
  title_page.title = "Title Page";
  model::Paragraph paragraph;
  paragraph.runs = runs("Hello");
  title_page.nodes = {paragraph};
  model::BlockQuote quote;
  quote.runs = runs("Q");
  quote.attribution = "Ann";
  model::VerseBlock verse;
  verse.lines = {"l1", "l2"};
  model::ListBlock numbers;
  numbers.list_type = "ordered";
  numbers.items = {model::ListItem{runs("x"), {}}, model::ListItem{runs("y"), {}}};
  model::ListBlock bullets;
  bullets.list_type = "bullet";
  bullets.items = {model::ListItem{runs("b"), {}}};
  model::SceneBreak page;
  // A scene break of this style becomes a form feed, which moves a printer to a new page.
  page.style_variant = "page";
  model::Heading heading;
  // A heading inside a chapter keeps its letters as written; only the section's own title, "One",
  // is put in capitals.
  heading.text = "Mixed Case";
  model::Chapter chapter;
  chapter.title = "One";
  chapter.nodes = {quote, verse, numbers, bullets, page, heading};
  book.sections = {model::Section(title_page), model::Section(chapter)};
  EXPECT_EQ(text_manuscript(book),
            "T\n\nHello\n\n\nONE\n\n  Q\n  \u2014 Ann\n\n  l1\n  l2\n\n  1. x\n  2. y\n\n  - b\n\n\f\n\n"
            "Mixed Case\n\n\n");
}

TEST(Manuscripts, PlainTextListsCountFromTheirFirstNumberAndEmptyOnesWriteNothing) {
  auto item = [](const char* text) {
    model::ListItem out;
    out.runs.emplace_back().text = text;
    return out;
  };
  model::ListBlock list;
  list.list_type = "ordered";
  list.items = {item("x"), item("y")};
  // The second argument is the number of the first item, so 3 gives "3." and "4.".
  EXPECT_EQ(plain_text_list_lines(list, 3), "  3. x\n  4. y\n");
  EXPECT_EQ(plain_text_list_lines(model::ListBlock{}, 1), "");
  EXPECT_EQ(indented_verse_lines({}), "");
}

// A block drawn in its own style is written as its texts, one a line; one without texts still
// leaves the blank line that separates blocks.
TEST(Manuscripts, PlainTextOfAStyledBlockWithoutTextsIsABlankLine) {
  model::Paragraph after;
  after.runs = {model::TextRun{}};
  after.runs[0].text = "After.";
  model::Chapter chapter;
  chapter.title = "En";
  chapter.nodes = {model::StoryDocumentBlock{}, after};
  model::Book book;
  book.metadata.title = "T";
  book.sections = {model::Section(chapter)};
  // Of the four line feeds after EN, two belong to the heading and two to the block without texts.
  EXPECT_EQ(text_manuscript(book), "T\n\nEN\n\n\n\nAfter.\n\n\n");
}

TEST(Manuscripts, PlainTextWritesASocialPostInTheBooksLanguage) {
  model::TextRun run;
  run.text = "Hei";
  model::SocialPostBlock post;
  post.runs = {run};
  post.handle = "@ann";
  model::SocialPostComment comment;
  comment.id = "c1";
  comment.text = "Fint";
  post.comments = {comment};
  model::Chapter chapter;
  chapter.title = "En";
  chapter.nodes = {post};
  model::Book book;
  book.metadata.title = "T";
  // The region in the language tag does not hinder the lookup: the labels come out in Norwegian,
  // with the singular form for a count of one. The comment has neither name nor handle, so its
  // text stands without an author line.
  book.metadata.language = "nb-NO";
  book.sections = {model::Section(chapter)};
  EXPECT_EQ(text_manuscript(book), "T\n\nEN\n\n@ann\nHei\n1 kommentar\nKommentarer\nFint\n\n\n");
}

// Marks close in the reverse of the order they open, and the blank after each control word ends it
// and is not text. A run without text still writes its marks.
TEST(Rtf, RunMarksAsControlWordsAndOwnSizeAsHalfPoints) {
  model::TextRun marked;
  marked.text = "{x}";
  marked.bold = marked.italic = marked.underline = true;
  marked.superscript = marked.small_caps = true;  // no RTF form
  EXPECT_EQ(rtf_run_markup(marked), "\\b \\i \\ul \\{x\\}\\ulnone \\i0 \\b0 ");
  model::TextRun empty_bold;
  empty_bold.bold = true;
  EXPECT_EQ(rtf_run_markup(empty_bold), "\\b \\b0 ");
  const float inf = std::numeric_limits<float>::infinity();
  // A size is doubled, rounded and kept within 2 to 400 half points: 10.25 gives 20.5 and then 21,
  // 0.4 is raised to 2 and 300 is cut to 400. Zero, negative, infinite and undefined sizes write
  // no size. The braces keep the size from reaching the runs that follow.
  const struct {
    float size;
    const char* rtf;
  } sizes[] = {{11, "{\\fs22 a}"}, {0.4f, "{\\fs2 a}"}, {300, "{\\fs400 a}"}, {10.25f, "{\\fs21 a}"},
               {0, "a"},           {-3, "a"},           {inf, "a"},           {std::nanf(""), "a"}};
  for (const auto& c : sizes) {
    model::TextRun run;
    run.text = "a";
    run.size_pt = c.size;
    EXPECT_EQ(rtf_run_markup(run), c.rtf) << c.size;
  }
  model::TextRun plain;
  plain.text = "b";
  EXPECT_EQ(runs_rtf({empty_bold, plain}), "\\b \\b0 b");
  // An empty text still makes a paragraph of its own, so the number of paragraphs matches the
  // number of texts.
  EXPECT_EQ(texts_rtf_paragraphs({"", "{"}), "\\pard \\par\n\\pard \\{\\par\n");
}

TEST(Manuscripts, ASubtitleOfUnicodeWhiteSpaceIsBlankInEveryWriter) {
  // An ideographic space, a no-break space, and a form feed with a vertical tab. All three writers
  // must agree that these are blank, or the same book would gain an empty subtitle line in one
  // format.
  for (const char* blank : {"\u3000", "\u00a0", "\f\v"}) {
    model::Chapter chapter;
    chapter.title = "One";
    chapter.subtitle = blank;
    std::string markdown;
    write_sections_markdown(model::Section(chapter), "en", markdown);
    EXPECT_EQ(markdown, "# One\n\n") << blank;
    std::string rtf;
    write_sections_rtf(model::Section(chapter), rtf, "en");
    EXPECT_EQ(rtf, "\\pard\\b\\fs36 One\\b0\\fs24\\par\\par\n") << blank;
    model::Book book;
    book.sections.push_back(model::Section(chapter));
    EXPECT_EQ(text_manuscript(book), "\n\nONE\n\n\n") << blank;
  }
}

TEST(Rtf, SectionHeadingsSubtitlesAndBlockForms) {
  auto runs = [](const char* text) {
    model::TextRun run;
    run.text = text;
    return std::vector<model::TextRun>{run};
  };
  model::Chapter chapter;
  chapter.title = "One";
  chapter.subtitle = " Dawn ";
  model::Heading level2;
  level2.level = 2;
  level2.text = "Sub";
  model::Heading level1;
  // Its level is left at the default, which gives the same 18 points as the chapter's title, while
  // level 2 gives 15.
  level1.text = "Top";
  model::SceneBreak stars;
  model::SceneBreak page;
  page.style_variant = "page";
  model::BlockQuote quote;
  quote.runs = runs("Q");
  quote.attribution = "Ann";
  model::VerseBlock verse;
  verse.lines = {"l1", "l2"};
  model::ListBlock bullets;
  bullets.list_type = "bullet";
  bullets.items = {model::ListItem{runs("a"), {}}};
  model::ListBlock numbers;
  numbers.list_type = "numbered";
  numbers.items = {model::ListItem{runs("x"), {}}, model::ListItem{runs("y"), {}}};
  model::FootnoteNode note;
  note.marker = "*";
  note.content = runs("n");
  model::Paragraph paragraph;
  paragraph.runs = runs("p");
  chapter.nodes = {paragraph, level2, level1, stars, page, quote, verse, bullets, numbers, note};
  std::string out;
  // The language is left out here, so the writer's default applies; nothing in this chapter needs
  // a translated name.
  write_sections_rtf(model::Section(chapter), out);
  EXPECT_EQ(out,
            "\\pard\\b\\fs36 One\\b0\\fs24\\par\\par\n"
            "\\pard\\i  Dawn \\i0\\par\n"
            "\\pard\\fi360 p\\par\n"
            "\\pard\\b\\fs30 Sub\\b0\\fs24\\par\\par\n"
            "\\pard\\b\\fs36 Top\\b0\\fs24\\par\\par\n"
            "\\pard\\qc * * *\\par\\pard\\ql\\par\n"
            "\\page\n"
            "\\pard\\li720 Q\\par\n\\pard\\li720 \\u8212? Ann\\par\n"
            "\\pard\\li720 l1\\par\n\\pard\\li720 l2\\par\n"
            "\\pard\\fi360 \\bullet  a\\par\n"
            "\\pard\\fi360 1. x\\par\n\\pard\\fi360 2. y\\par\n"
            "\\pard\\fi360 [*] n\\par\n");

  // A chapter without a title has no heading; a part always has one, a volume holds its chapters.
  model::Chapter untitled;
  model::Volume volume;
  volume.title = "V";
  volume.sections = {model::Section(untitled)};
  // The section writers append, so the earlier output has to be cleared. The part and the volume
  // are then written one after the other into the same string.
  out.clear();
  write_sections_rtf(model::Section(model::Part{}), out);
  write_sections_rtf(model::Section(volume), out);
  EXPECT_EQ(out, "\\pard\\b\\fs36 \\b0\\fs24\\par\\par\n\\pard\\b\\fs36 V\\b0\\fs24\\par\\par\n");
}

}  // namespace
}  // namespace sorvel::exporting

#include "src/export/common/pictures/base64.hpp"

namespace sorvel::exporting {
namespace {

TEST(Base64, RoundTripsAndRefusesAnythingButTheCanonicalForm) {
  for (std::string bytes : {std::string(""), std::string("h"), std::string("hi"), std::string("hi!"),
                            std::string("\xff\x00\xfe", 3)}) {
    auto back = base64_decode(base64_encode(bytes));
    ASSERT_TRUE(back) << bytes;
    EXPECT_EQ(*back, bytes);
  }
  EXPECT_EQ(base64_encode("hi"), "aGk=");
  // Each spelling breaks one rule: padding left out, a spare bit set in the last letter, a letter
  // outside the standard alphabet, a single letter with too few bits for a byte, and padding
  // before the end. The second differs from "aGk=" only in a bit that carries no data, so
  // accepting it would give "hi" two spellings.
  for (const char* bad : {"aGk", "aGl=", "aG-=", "a===", "aGk=aGk="}) EXPECT_FALSE(base64_decode(bad)) << bad;
}

}  // namespace
}  // namespace sorvel::exporting
