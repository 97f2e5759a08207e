// The EPUB text markup: the marks of runs, paragraphs (direction, keeps, spacing, first
// paragraphs, drop capitals) and the sheet rules they rely on.
#include <gtest/gtest.h>

#include <limits>

#include "src/export/epub/node_markup.hpp"
#include "src/export/epub/style_sheet.hpp"
#include "src/export/epub/text/emoji_pages.hpp"
#include "src/export/epub/text/paragraph_flags.hpp"
#include "src/export/epub/text/paragraph_markup.hpp"
#include "src/export/epub/text/style_attributes.hpp"
#include "src/export/epub/text/page_background.hpp"
#include "src/fonts/shaping/emoji.hpp"

namespace sorvel::exporting {
namespace {

// Leaves every mark of the run at its default, so whatever markup a test sees around the text
// comes from what that test set on the run afterwards.
model::TextRun run(std::string text) {
  model::TextRun r;
  r.text = std::move(text);
  return r;
}

model::Paragraph paragraph(std::vector<model::TextRun> runs) {
  model::Paragraph p;
  p.runs = std::move(runs);
  return p;
}

// GoogleTest builds a new fixture for each TEST_F, so changes to book, style or context end with
// the test that made them. The context holds pointers to the two members beside it, which is why a
// test may alter the book or the style between two calls and the next call already sees the
// change.
class EpubText : public ::testing::Test {
 protected:
  void SetUp() override {
    book.metadata.language = "en";
    // The drop capital sizes expected below build on this value: four lines give 4 * 1.5 = 6.00em
    // and two lines give 2 * 1.5 = 3.00em. Changing it means reworking those strings.
    style.typography.line_height_multiplier = 1.5f;
    context.book = &book;
    context.style = &style;
  }
  // Renders one run without any paragraph element around it, so an expected string holds just the
  // run's own marks.
  std::string marks(const model::TextRun& r) { return concat_rendered_items({r}, context); }
  // Both flags are requests and not results: right-to-left text, blank text or the paragraph's own
  // line count can turn a drop capital down, and a line count above one brings it without either
  // flag.
  std::string para(const model::Paragraph& p, bool first = false, bool drop_cap = false) {
    return content_node_xhtml(p, context, first, drop_cap);
  }
  model::Book book;
  model::StyleProfile style;
  // Carries state from one rendering to the next, not just settings: tests that render the same
  // index marks or endnote references twice clear context.ids in between, so that the second pass
  // starts as the first did.
  MarkupContext context;
};

// The nesting from the outside in is strong, em, size, colour, code, and among the classes small
// capitals, strikethrough, underline. The strings are compared whole, so a change of order fails
// here even where a reader would show the same picture.
TEST_F(EpubText, RunMarksNestInTheirOrder) {
  struct Case {
    const char* what;
    // A setter changes only the fields its case is about. Being a std::function, it lets generic
    // lambdas of different types stand in one table.
    std::function<void(model::TextRun&)> set;
    std::string expected;
  };
  // The expected strings share one text, so each case also shows that the less-than sign is
  // escaped and the line feed becomes a br inside whatever marks surround them.
  const std::vector<Case> cases = {
      {"no mark", [](auto&) {}, "a &lt; b<br/>c"},
      {"classes, not inline styles",
       [](auto& r) { r.underline = r.strikethrough = r.small_caps = true; },
       "<span class=\"small-caps\"><span class=\"strikethrough\"><span class=\"underline\">a &lt; b<br/>c"
       "</span></span></span>"},
      {"short colour doubled and lower-cased", [](auto& r) { r.color = "  #ABC "; },
       "<span style=\"color:#aabbcc\">a &lt; b<br/>c</span>"},
      {"colour name ignored", [](auto& r) { r.color = "red"; }, "a &lt; b<br/>c"},
      {"four digits ignored", [](auto& r) { r.color = "#abcd"; }, "a &lt; b<br/>c"},
      {"blank face is serif", [](auto& r) { r.font_family = "  "; },
       "<span style=\"font-family:serif\">a &lt; b<br/>c</span>"},
      {"generic face unquoted", [](auto& r) { r.font_family = "sans-serif"; },
       "<span style=\"font-family:sans-serif\">a &lt; b<br/>c</span>"},
      {"apostrophe escaped for CSS and XHTML", [](auto& r) { r.font_family = "O'Brien"; },
       "<span style=\"font-family:&#39;O\\&#39;Brien&#39;, serif\">a &lt; b<br/>c</span>"},
      {"point size capped", [](auto& r) { r.size_pt = 500.0f; },
       "<span style=\"font-size:200pt\">a &lt; b<br/>c</span>"},
      {"point size in shortest form", [](auto& r) { r.size_pt = 10.5f; },
       "<span style=\"font-size:10.5pt\">a &lt; b<br/>c</span>"},
      {"no point size falls to the relative one",
       [](auto& r) {
         // A point size of zero counts as no point size, which lets the relative size speak. That
         // one is 0.2 here and comes out as 0.500em, so small relative sizes are raised to a lower
         // limit.
         r.size_pt = 0.0f;
         r.size_em = 0.2f;
       },
       "<span style=\"font-size:0.500em\">a &lt; b<br/>c</span>"},
      {"relative size of one is none", [](auto& r) { r.size_em = 1.0f; }, "a &lt; b<br/>c"},
      {"spans inside emphasis",
       [](auto& r) {
         // All the element marks and both style spans at once, the one case that fixes their order
         // towards each other. The size 1.25 is written with three decimals, as 1.250em, unlike
         // the point sizes, which use the shortest form.
         r.bold = r.italic = r.code = true;
         r.color = "#123456";
         r.size_em = 1.25f;
       },
       "<strong><em><span style=\"font-size:1.250em\"><span style=\"color:#123456\"><code>a &lt; b<br/>c</code>"
       "</span></span></em></strong>"},
  };
  for (const Case& c : cases) {
    // A new run for each case, since the setters only add marks and would otherwise pile up from
    // case to case.
    model::TextRun r = run("a < b\nc");
    c.set(r);
    EXPECT_EQ(marks(r), c.expected) << c.what;
  }
}

// A note reference keeps its marks inside the link's superscript; of the link kinds the first one
// present wins; a link of an unsafe scheme stays plain text.
TEST_F(EpubText, NoteReferencesAndLinks) {
  struct Case {
    const char* what;
    std::function<void(model::TextRun&)> set;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"a bold, italic footnote reference",
       [](auto& r) {
         // The id n1 is among the notes the context lists as printed here, which is what makes the
         // reference a link. Bold and italic go inside the sup, so the link element stays
         // outermost.
         r.footnote_ref = "n1";
         r.bold = r.italic = true;
       },
       "<a class=\"noteref\" epub:type=\"noteref\" href=\"#fn-n1\" role=\"doc-noteref\"><sup>"
       "<strong><em>1</em></strong></sup></a>"},
      {"a footnote reference is no outside link",
       [](auto& r) {
         // Both kinds are set to show the order of choice: the footnote is taken and the outside
         // address leaves no trace in the output.
         r.footnote_ref = "n1";
         r.href = "https://example.org/";
       },
       "<a class=\"noteref\" epub:type=\"noteref\" href=\"#fn-n1\" role=\"doc-noteref\"><sup>1</sup></a>"},
      {"an endnote reference is no section link, and keeps its small capitals",
       [](auto& r) {
         // Unlike a footnote's, an endnote's link also gets an id, enref-e1, a place the note can
         // point back to. The section target set beside it is ignored.
         r.endnote_ref = "e1";
         r.internal_link_target = "intro";
         r.small_caps = true;
       },
       "<a class=\"noteref\" epub:type=\"noteref\" href=\"#en-e1\" role=\"doc-noteref\" id=\"enref-e1\"><sup>"
       "<span class=\"small-caps\">1</span></sup></a>"},
      {"an index mark around a footnote reference",
       [](auto& r) {
         // The index mark becomes a span with its own id around the whole link. The two ids
         // therefore stay on separate elements, which matters for an endnote, whose link already
         // has one.
         r.footnote_ref = "n1";
         r.index_ref = "m7";
       },
       "<span id=\"idx-m7\"><a class=\"noteref\" epub:type=\"noteref\" href=\"#fn-n1\" role=\"doc-noteref\">"
       "<sup>1</sup></a></span>"},
      {"an index mark around an endnote reference",
       [](auto& r) {
         r.endnote_ref = "e1";
         r.index_ref = "m7";
       },
       "<span id=\"idx-m7\"><a class=\"noteref\" epub:type=\"noteref\" href=\"#en-e1\" role=\"doc-noteref\" "
       "id=\"enref-e1\"><sup>1</sup></a></span>"},
      {"an index mark around a link", [](auto& r) { r.href = "https://example.org/", r.index_ref = "m7"; },
       "<span id=\"idx-m7\"><a href=\"https://example.org/\">1</a></span>"},
      {"a reference to a note printed elsewhere stays a marked superscript",
       [](auto& r) {
         // This id is not in footnotes_here. A link would lead to a target this document does not
         // contain, so only the superscript and the run's marks are written.
         r.footnote_ref = "gone";
         r.italic = true;
       },
       "<sup><em>1</em></sup>"},
      {"an outside link", [](auto& r) { r.href = "https://example.org/?a=1&b"; },
       "<a href=\"https://example.org/?a=1&amp;b\">1</a>"},
      {"a mail link", [](auto& r) { r.href = "mailto:ann@example.org"; }, "<a href=\"mailto:ann@example.org\">1</a>"},
      {"an unsafe scheme stays text, also beside a section target",
       [](auto& r) {
         // The kind of link is settled before its scheme is judged. The outside address is picked
         // first and then refused, and the section target is not tried as a second choice, so the
         // bare text remains.
         r.href = "javascript:alert(1)";
         r.internal_link_target = "intro";
       },
       "1"},
      {"a section with a fragment", [](auto& r) { r.internal_link_target = "intro#p3"; },
       "<a href=\"section_intro.xhtml#p3\">1</a>"},
      {"an empty fragment", [](auto& r) { r.internal_link_target = "intro#"; }, "<a href=\"section_intro.xhtml\">1</a>"},
      {"no fragment", [](auto& r) { r.internal_link_target = "intro"; }, "<a href=\"section_intro.xhtml\">1</a>"},
  };
  for (const Case& c : cases) {
    // Several cases write the same ids, such as idx-m7 and enref-e1. A context of its own for each
    // case keeps the ids of one from influencing the next, and makes the cases independent of
    // their order.
    MarkupContext fresh;
    fresh.book = &book;
    fresh.style = &style;
    fresh.footnotes_here = {"n1"};
    fresh.endnotes_here = {"e1"};
    model::TextRun r = run("1");
    c.set(r);
    EXPECT_EQ(concat_rendered_items({r}, fresh), c.expected) << c.what;
  }
}

// The expected strings also fix the order of the declarations. Within one style attribute the
// later of two equal properties wins, so that order decides the look of the page.
TEST_F(EpubText, ParagraphFragmentsAndDirection) {
  model::Paragraph p = paragraph({run("Words enough for a line")});
  // Chosen outside what the markup writes as given: 0.13 is raised to 0.25em and 20 is held to
  // 12em. Both come out as padding, not as margins.
  p.space_before_em = 0.13f;
  p.space_after_em = 20.0f;
  p.line_height_multiplier = 1.234f;
  // Centring adds its own text-indent:0 after the indent from the layout. Both stay in the
  // attribute, and the later zero is the one that applies; written the other way round, a centred
  // line would be shifted by the indent.
  p.alignment = model::TextAlignment::center;
  // Each level of the layout is given a value before the next line reaches through it with an
  // arrow, since going through an empty optional is undefined behaviour.
  p.pro_layout = model::ParagraphLayout{};
  // Above the limit, so 8em is written.
  p.pro_layout->first_line_indent_em = 9.0f;
  p.pro_layout->type = model::ProTypeBinding{};
  p.pro_layout->type->overrides = model::ProTypeRule{};
  // Each of the two keeps is written twice, as break-after or break-inside and as the older
  // page-break form, for reading systems that know just one of them.
  p.pro_layout->type->overrides->keep_with_next = true;
  p.pro_layout->type->overrides->keep_together = true;
  EXPECT_EQ(para(p),
            "<p style=\"break-after:avoid;page-break-after:avoid;break-inside:avoid;page-break-inside:avoid;"
            "text-indent:8em;text-align:center;text-indent:0;padding-top:0.25em;padding-bottom:12em;"
            "line-height:1.25;\">Words enough for a line</p>");

  // Right to left from the book: aligned to its start, never given a drop capital.
  book.metadata.writing_direction = "rtl";
  // Hebrew letters given as escapes, so the test does not depend on how the source file is
  // displayed or in which direction an editor lays it out.
  const model::Paragraph rtl = paragraph({run("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD \u05D2\u05D3\u05D5\u05DC")});
  // Both flags are passed as true. The first-paragraph class is kept and the drop capital is
  // refused, because the paragraph runs from right to left.
  EXPECT_EQ(para(rtl, true, true), "<p class=\"first-para\" style=\"text-align:start;\" dir=\"rtl\">" +
                                       rtl.runs[0].text + "</p>");
  // The paragraph's own direction wins; a profile alignment leaves the text-align out.
  model::Paragraph ltr = rtl;
  // The text stays Hebrew, so the ltr mark can come from this field alone and not from looking at
  // the letters.
  ltr.text_direction = "ltr";
  // Remains set for the rest of the test, yet no later string has a text-align: the profile's
  // alignment is written in the style sheet's body rule and not repeated on each paragraph.
  style.typography.body_alignment = model::TextAlignment::justify;
  EXPECT_EQ(para(ltr), "<p dir=\"ltr\">" + rtl.runs[0].text + "</p>");
  // Other spellings have no effect.
  book.metadata.writing_direction = "RTL";
  EXPECT_EQ(para(paragraph({run("x")})), "<p>x</p>");

  model::Paragraph tall = paragraph({run("x")});
  // Zero and negative heights are treated as not set. They are not pulled up to 0.9, which is what
  // happens to a small positive value such as 0.5.
  for (float bad : {0.0f, -1.0f}) {
    tall.line_height_multiplier = bad;
    EXPECT_EQ(para(tall), "<p>x</p>");
  }
  // Steps of 0.05 between 0.9 and 2.5, written without trailing zeros.
  for (const auto& [value, css] : {std::pair{3.0f, "2.5"}, std::pair{1.234f, "1.25"}, std::pair{1.5f, "1.5"},
                                   std::pair{0.5f, "0.9"}, std::pair{1.999f, "2"}, std::pair{1.004f, "1"},
                                   std::pair{1.224f, "1.2"}}) {
    // The value is rounded to the nearest step and held to the limits: 1.224 / 0.05 = 24.48 gives
    // 24 steps, or 1.2, while 1.234 / 0.05 = 24.68 gives 25 steps, or 1.25. Rounding 1.999 gives
    // 40 steps, written as 2.
    tall.line_height_multiplier = value;
    EXPECT_EQ(para(tall), std::string("<p style=\"line-height:") + css + ";\">x</p>") << value;
  }
  // Every ordered comparison with NaN is false, so limits tested by comparison do not catch it by
  // themselves. It has to be dropped like a value that is not set, or the word nan would end up in
  // the CSS.
  tall.line_height_multiplier = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(para(tall), "<p>x</p>");
}

TEST(FormatDecimal3, ThreeDecimalsWithoutTrailingZerosAndNeverMinusZero) {
  // The two small negative values round to zero at three decimals, where plain formatting would
  // leave a minus sign in front. A negative number that survives the rounding, such as -1.25,
  // keeps its sign.
  const std::pair<float, const char*> cases[] = {{1.5f, "1.5"}, {2.0f, "2"},      {0.125f, "0.125"},
                                                 {0.1f, "0.1"}, {-0.0001f, "0"},  {-0.0004f, "0"},
                                                 {10.0f, "10"}, {-1.25f, "-1.25"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(format_decimal_3(value), text) << value;
}

// The style fragment itself only writes the value; the steps and limits are the paragraph's.
TEST(LineHeightStyle, WritesTheValueWithTwoDecimalsAndNoTrailingZeros) {
  for (const auto& [value, css] : {std::pair{1.234f, "line-height:1.23;"}, std::pair{1.5f, "line-height:1.5;"},
                                   std::pair{2.0f, "line-height:2;"}, std::pair{3.0f, "line-height:3;"}})
    EXPECT_EQ(line_height_style(value), css) << value;
  // No value gives an empty string and not a declaration without a value, so the result can be
  // appended to other declarations as it is.
  EXPECT_EQ(line_height_style(std::nullopt), "");
  // The same input as in the first case above, which gave 1.23. This function applies the
  // paragraph's steps of 0.05 before it writes, so the two are not interchangeable.
  EXPECT_EQ(line_height_css(1.234f), "line-height:1.25;");
}

TEST_F(EpubText, DropCapitals) {
  // The chapter's drop capital: the opening quotation mark goes with the letter; the rest keeps
  // its marks.
  model::TextRun bold = run("ello there, reader");
  bold.bold = true;
  // The leading blanks disappear from the output, and the quotation mark and the H use up the
  // first run. The bold run then follows directly, with its strong element untouched by the split.
  const model::Paragraph opening = paragraph({run("  \u201CH"), bold});
  // The letter has no style attribute here, because neither the paragraph nor the profile gives a
  // line count; its size is left to the sheet. The closing empty span clears the float and is
  // hidden from screen readers.
  EXPECT_EQ(para(opening, true, true),
            "<p class=\"first-para drop-cap\"><span class=\"drop-cap-letter\">\u201CH</span>"
            "<strong>ello there, reader</strong><span class=\"drop-cap-clear\" aria-hidden=\"true\"></span></p>");

  // A paragraph's own line count: above one asks for a drop capital (sized for at most four
  // lines), one refuses it even for the chosen paragraph.
  model::Paragraph own = paragraph({run("Seven lines asked for")});
  own.pro_layout = model::ParagraphLayout{};
  // Seven is held to four lines, giving the size 4 * 1.5 = 6.00em. The letter's line height of
  // 0.8750 equals 3.5 / 4.
  own.pro_layout->drop_cap_lines = 7;
  // Called without either flag: the line count alone brings the drop capital, and the
  // first-paragraph class along with it.
  EXPECT_EQ(para(own), "<p class=\"first-para drop-cap\"><span class=\"drop-cap-letter\" "
                       "style=\"font-size:6.00em;line-height:0.8750;\">S</span>even lines asked for"
                       "<span class=\"drop-cap-clear\" aria-hidden=\"true\"></span></p>");
  // One line means no drop capital at all, and it outranks the request passed in the next line.
  // The first-paragraph class goes too, as that flag is false here.
  own.pro_layout->drop_cap_lines = 1;
  EXPECT_EQ(para(own, false, true), "<p>Seven lines asked for</p>");

  // Blank text has no initial but may still open the chapter.
  EXPECT_EQ(para(paragraph({run(" \u200B ")}), true, true), "<p class=\"first-para\"> \u200B </p>");

  // Auto-fit: a paragraph too short for four lines gets a letter for two.
  style.drop_cap = model::DropCapSettings{};
  style.drop_cap->enabled = true;
  style.drop_cap->lines = 4;
  // Without fitting, four lines would give a letter of 6.00em. With two lines it is 2 * 1.5 =
  // 3.00em, and the line height is 1.5 / 2 = 0.7500. The settings stay in force for the
  // exception-word check at the end of the test.
  style.drop_cap->auto_fit_lines = true;
  EXPECT_EQ(para(paragraph({run("Short one")}), false, true),
            "<p class=\"first-para drop-cap\"><span class=\"drop-cap-letter\" "
            "style=\"font-size:3.00em;line-height:0.7500;\">S</span>hort one"
            "<span class=\"drop-cap-clear\" aria-hidden=\"true\"></span></p>");

  // Exception words stay whole, also right after the letter.
  book.hyphenation_exceptions = {"Sorvel"};
  // The word is recognised in the undivided text and only then loses its first letter to the drop
  // capital. Searching the remainder alone would look for a word in orvel and find none, and the
  // rest of the name could be hyphenated.
  EXPECT_EQ(para(paragraph({run("Sorvel ships")}), false, true),
            "<p class=\"first-para drop-cap\"><span class=\"drop-cap-letter\" "
            "style=\"font-size:3.00em;line-height:0.7500;\">S</span><span class=\"keep-word\" "
            "style=\"hyphens:none;-webkit-hyphens:none;white-space:nowrap\">orvel</span> ships"
            "<span class=\"drop-cap-clear\" aria-hidden=\"true\"></span></p>");
}

// Exception words are found in the text of all runs together: a word across a run boundary
// keeps its span whatever lies between, and a run without text is written at its place.
TEST_F(EpubText, ExceptionWordsAcrossRuns) {
  book.hyphenation_exceptions = {"harbour"};
  // Makes n1 a note printed here, so that its references come out as links and the cases can show
  // a whole element standing inside or beside a kept word.
  context.footnotes_here = {"n1"};
  const std::string open = "<span class=\"keep-word\" style=\"hyphens:none;-webkit-hyphens:none;white-space:nowrap\">";
  model::TextRun index_mark = run("");
  // A mark without text still has to appear, as an empty span with an id. It is the target an
  // index entry leads to, so dropping runs without text would break that link.
  index_mark.index_ref = "m7";
  model::TextRun textless_note = run("");
  // With no marker text of its own, the link shows the id, n1. That shown id is no part of the
  // text searched for exception words, so harbour is still found around it.
  textless_note.footnote_ref = "n1";
  model::TextRun note = run("1");
  // This marker does have text, and the text takes part in the search. Directly after the word the
  // search reads harbour1, which is no exception word, so no span is written; after a full stop
  // the word ends before the digit and is kept whole.
  note.footnote_ref = "n1";
  model::TextRun italic = run("bour");
  // The italic mark lies inside the kept span. One span encloses the whole word, and the marks of
  // the single runs nest within it.
  italic.italic = true;
  const std::string note_link = "<a class=\"noteref\" epub:type=\"noteref\" href=\"#fn-n1\" role=\"doc-noteref\">";
  const struct {
    const char* what;
    std::vector<model::TextRun> runs;
    std::string expected;
  } cases[] = {
      {"an empty run inside the word", {run("The har"), run(""), run("bour; the tide")},
       "The " + open + "harbour</span>; the tide"},
      {"an index mark inside the word", {run("The har"), index_mark, italic, run(".")},
       "The " + open + "har<span id=\"idx-m7\"></span><em>bour</em></span>."},
      {"a note reference without text inside the word", {run("har"), textless_note, run("bour")},
       open + "har" + note_link + "<sup>n1</sup></a>bour</span>"},
      {"a run without text after the word", {run("harbour"), index_mark},
       open + "harbour</span><span id=\"idx-m7\"></span>"},
      {"a note marker's text belongs to the word it touches", {run("The harbour"), note, run(" wall")},
       "The harbour" + note_link + "<sup>1</sup></a> wall"},
      {"a note marker after punctuation", {run("The harbour."), note},
       "The " + open + "harbour</span>." + note_link + "<sup>1</sup></a>"},
  };
  for (const auto& c : cases) {
    // The ids m7 and n1 return in several cases, and the context is shared by them all, so what
    // the case before recorded is removed first.
    context.ids.clear();
    EXPECT_EQ(xhtml_runs_with_exceptions(c.runs, "", context), c.expected) << c.what;
  }
  // A drop capital's letter counts for a word that crosses an empty run after it.
  context.ids.clear();
  // The second argument is the text already taken by the drop capital. It is read together with
  // the runs, H + ar + bour, but not written again. The match ignores case, as the listed word
  // begins with a small h.
  EXPECT_EQ(xhtml_runs_with_exceptions({run("ar"), run(""), run("bour lights")}, "H", context),
            open + "arbour</span> lights");
}

// Calls side by side, footnote or endnote, a textless one too, are told apart by a raised comma as
// print sets them ("2,3"); a call after a blank is not. The same with exception words in play.
TEST_F(EpubText, NoteCallsSideBySideAreToldApart) {
  context.footnotes_here = {"a", "b"};
  context.endnotes_here = {"e"};
  // Builds a reference whose marker may be empty. The conditional picks the field to fill, since
  // both note fields have the same type and the expression can be assigned to.
  auto call = [](const char* marker, const char* id, bool endnote = false) {
    model::TextRun r = run(marker);
    (endnote ? r.endnote_ref : r.footnote_ref) = std::string(id);
    return r;
  };
  // Notes a, b and e stand side by side and get two commas between the three of them. The empty
  // marker shows its id, b. The last call repeats note a, which is possible without a clash
  // because a footnote link has no id.
  const std::vector<model::TextRun> runs = {run("miss"),          call("1", "a"), call("", "b"),
                                            call("3", "e", true), run(" then"),   call(" 4", "a")};
  const std::string link = "<a class=\"noteref\" epub:type=\"noteref\" href=\"#";
  const std::string comma = "<sup>,</sup>";
  const std::string expected = "miss" + link + "fn-a\" role=\"doc-noteref\"><sup>1</sup></a>" + comma + link +
                               "fn-b\" role=\"doc-noteref\"><sup>b</sup></a>" + comma + link +
                               "en-e\" role=\"doc-noteref\" id=\"enref-e\"><sup>3</sup></a> then" + link +
                               "fn-a\" role=\"doc-noteref\"><sup> 4</sup></a>";
  EXPECT_EQ(concat_rendered_items(runs, context), expected);
  // The expected string contains the id enref-e in both passes, so the second must not find it
  // recorded by the first.
  context.ids.clear();
  // The word does not occur in these runs. It only sends the text through the search for exception
  // words, which must then give exactly what plain rendering gave, commas included.
  book.hyphenation_exceptions = {"harbour"};
  EXPECT_EQ(xhtml_runs_with_exceptions(runs, "", context), expected);
}

TEST(EpubParagraphFlags, FirstParagraphsAndTheDropCapChoice) {
  const auto p = [](std::string text) { return model::ContentNode(paragraph({run(std::move(text))})); };
  model::SceneBreak page_break;
  page_break.style_variant = "page";
  // The first text has exactly ten units and the second more. Being too short at the very opening
  // leaves the place to the next paragraph, but after a heading a short one uses it up: the second
  // paragraph is flagged and the last is not.
  const std::vector<model::ContentNode> nodes = {
      p("Ten chars."),                    // too short: not flagged, and never the drop cap
      p("A paragraph long enough"),       // the first
      p("A second long paragraph"),       // follows a paragraph
      model::SceneBreak{},                // a break
      p("After a scene break, flagged"),  //
      page_break,                         // a page break is no break in the text
      p("After a page break: unflagged"),
      model::Heading{},
      p("short"),  // after a heading, but short; the break is used up
      p("Long but after a short one"),
  };
  // One flag for each node, breaks and headings included, so that a position in the result is the
  // same position in the nodes.
  EXPECT_EQ(mark_first_paragraphs(nodes),
            (std::vector<bool>{false, true, false, false, true, false, false, false, false, false}));
  const auto chosen = find_drop_cap_paragraph(nodes);
  // Stops the test here if nothing was chosen, because the next lines read through the optional.
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->index, 1u);
  EXPECT_TRUE(chosen->has_initial);

  // Only white space is trimmed before the drop cap's count: a zero-width space or a byte-order
  // mark before ten letters makes eleven units, spaces do not.
  const struct {
    const char* name;
    std::string opening;
    // Index 0 means that the opening was long enough itself, index 1 that the search moved on to
    // the longer paragraph behind it.
    std::size_t chosen;
  } openings[] = {{"zero-width space", "\u200BTen chars.", 0},
                  {"byte-order mark", "\uFEFFTen chars.", 0},
                  {"spaces and a no-break space", "  Ten chars.\u00A0 ", 1}};
  // This count differs from the one for first paragraphs: a zero-width space before ten letters
  // makes eleven here and qualifies, while the table below leaves such characters out and gets
  // ten. Sharing one counting function between the two would change one of the results.
  for (const auto& o : openings) {
    const std::vector<model::ContentNode> two = {p(o.opening), p("A paragraph long enough")};
    const auto choice = find_drop_cap_paragraph(two);
    ASSERT_TRUE(choice) << o.name;
    EXPECT_EQ(choice->index, o.chosen) << o.name;
  }

  // Eleven UTF-16 units of visible text make a first paragraph, ten do not: white space at
  // either end and invisibles at the start do not count, inner spaces and both halves of a
  // character outside the BMP do.
  const struct {
    const char* name;
    std::string text;
    // A character outside the BMP takes two UTF-16 units: nine characters and an emoji make 9 + 2
    // = 11 and qualify, eight and an emoji make 10 and do not. Counting bytes or code points would
    // move the limit.
    bool first;
  } lengths[] = {{"ten letters", "Tenletters", false},
                 {"eleven letters", "Elevenlette", true},
                 {"ten and white space at both ends", " \u00A0Ten chars.\u2003\n", false},
                 {"eleven with white space at both ends", "\tEleven char \u3000", true},
                 {"ten after invisibles", "\u200B\uFEFFTen chars.", false},
                 {"nine and a character outside the BMP", "Nine char\U0001F600", true},
                 {"eight and one outside the BMP", "Eight ch\U0001F600", false},
                 {"blank", " \u00A0 ", false}};
  for (const auto& l : lengths)
    EXPECT_EQ(mark_first_paragraphs(std::vector<model::ContentNode>{p(l.text)}), std::vector<bool>{l.first})
        << l.name;
}

// The profile's values reach the sheet as stored, through the font stacks, in the sheet's order.
TEST(EpubStyleSheet, ComputedRulesFromTheProfile) {
  // The present texts must occur somewhere in the sheet, the absent ones nowhere. They are
  // compared letter for letter, so line breaks and indents inside a rule count too.
  struct Case {
    const char* what;
    std::function<void(model::StyleProfile&)> set;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  // Returns a setter for either kind of sink. The flag is captured by value, because the inner
  // lambda is called long after this call has ended.
  const auto sink = [](bool body_only) {
    return [body_only](model::StyleProfile& p) {
      // Three lines at a line height of 1.5 make 4.5em. For the body alone this is the padding of
      // the chapter text; for the whole opener it is added to the opener's own top padding, 4.5 +
      // 0.375 = 4.875, written as 4.88em.
      p.chapter_opener_sink_lines = 3.0f;
      p.chapter_opener_sink_body_only = body_only;
    };
  };
  // A picture gap of 1.25 is written as it is, but one of 3.0 gives 0.65em. A value out of range
  // thus falls back to the default and is not held to the nearest limit.
  const std::vector<Case> cases = {
      {"the fixed chapter-text, subtitle and raised-text rules", [](auto&) {},
       {".chapter-text {\n  margin: 0;\n  padding: 0;\n}\n.chapter-text > p:first-child {\n  margin-top: 0;\n}\n"
        "p.subtitle {\n  text-align: center;\n  font-style: italic;\n  text-indent: 0;\n}\n",
        "sup, sub {\n  font-size: 0.65em;\n  line-height: 0;\n  position: relative;\n  vertical-align: baseline;\n}\n"
        "sup {\n  top: -0.33em;\n}\nsub {\n  bottom: -0.18em;\n}\n"},
       {"@charset", ".chapter-header", "margin: 0 5%", "h1, h2, h3, h4, h5, h6", "F4 apparatus"}},
      {"a sink of the body only pads the chapter text", sink(true),
       {".chapter-text {\n  margin: 0;\n  padding: 4.5em 0 0;\n}\n", "  padding: 0.375em 0 0.2625em;\n"},
       {}},
      {"a sink of the whole opener pads the opener", sink(false),
       {"  padding: 4.88em 0 0.2625em;\n", ".chapter-text {\n  margin: 0;\n  padding: 0;\n}\n"},
       {}},
      {"a gap under the header picture within range",
       [](auto& p) { p.header_image_gap_em = 1.25f; },
       {".chapter-decoration {\n  text-align: center;\n  margin: 0 0 1.25em;\n"}, {}},
      {"a gap out of range", [](auto& p) { p.header_image_gap_em = 3.0f; },
       {".chapter-decoration {\n  text-align: center;\n  margin: 0 0 0.65em;\n"}, {}},
      {"stacks through css_font_family: named faces quoted, generic names bare",
       [](auto& p) {
         p.typography.body_font_family = "Georgia";
         p.typography.heading_font_family = "sans-serif";
         // Outer blanks go and the apostrophe gets a backslash for the CSS string. No XHTML escape
         // follows, unlike in a style attribute, since the sheet is plain CSS text.
         p.chapter_title_font_family = "  O'Brien Sans ";
         p.chapter_number_font_family = "monospace";
       },
       {"body {\n  font-family: 'Georgia', serif;\n",
        ".chapter-opener h1.section-title {\n  margin: 0;\n  padding: 0;\n  line-height: 1.15;\n"
        "  font-family: 'O\\'Brien Sans', serif;\n}\n",
        "p.chapter-number {\n  text-align: center;\n  font-family: monospace;\n",
        ".chapter-opener p.subtitle {\n  font-family: sans-serif;\n", "h1 {\n  font-family: sans-serif;\n"},
       {"\"Georgia\""}},
      {"the title stack falls to the first level-1 rule's face, shown in the bare-number title",
       [](auto& p) {
         model::HeadingStyleRule h1;
         h1.level = 1;
         // Over the base of 12 pt this becomes 24 / 12 = 2.000em, the size expected for the
         // chapter number. The face of this rule, however, goes to the title alone: the number
         // uses the heading face, Lato.
         h1.font_size_pt = 24;
         h1.font_weight = "bold";
         h1.font_family = " Playfair ";
         p.heading_rules = {h1};
         p.typography.heading_font_family = "Lato";
         p.chapter_number_format = "number";
       },
       {"p.chapter-number {\n  font-family: 'Lato', serif;\n  font-size: 2.000em;\n",
        ".chapter-opener h1.section-title {\n  font-family: 'Playfair', serif;\n"},
       {".chapter-opener h1.section-title {\n  margin: 0;\n  padding: 0;\n  line-height: 1.15;\n  font-family"}},
      {"a blank chapter-number face is serif, shown only in the bare-number rule",
       [](auto& p) {
         // Blank is not the same as unset: it gives the generic serif. The expected size of
         // 1.833em is 22 / 12, the built-in level-1 size over the base, as this case has no
         // heading rule.
         p.chapter_number_font_family = "  ";
         p.chapter_number_format = "number";
       },
       {"p.chapter-number {\n  font-family: serif;\n  font-size: 1.833em;\n"},
       {"p.chapter-number {\n  text-align: center;\n  font-family"}},
      {"stored numbers in their shortest form, as written",
       [](auto& p) {
         // The sheet writes 1.333 as stored, whereas a paragraph's own line height would be
         // rounded to a step of 0.05. A zero indent is still written, with its unit.
         p.typography.line_height_multiplier = 1.333f;
         p.typography.first_line_indent_em = 0.0f;
         p.typography.paragraph_spacing_em = 0.25f;
       },
       {"  line-height: 1.333;\n", "p {\n  margin-top: 0;\n  margin-bottom: 0.25em;\n  text-indent: 0em;\n"}, {}},
      {"large and small stored numbers without an exponent",
       [](auto& p) {
         // Both numbers have a shorter spelling with an exponent, 1e+05 and 1e-04, which a
         // formatter that looks for the fewest characters may choose. The absent texts look for
         // such spellings in the whole sheet.
         p.typography.base_font_size_pt = 100000;
         p.typography.paragraph_spacing_em = 0.0001f;
       },
       {"  font-size: 100000pt;\n", "  margin-bottom: 0.0001em;\n"}, {"e+", "e-0"}},
  };
  for (const Case& c : cases) {
    model::StyleProfile profile;
    // Set before the case's own setter runs, so that a case can replace these values. The sizes in
    // em expected above are worked out over this base.
    profile.typography.base_font_size_pt = 12;
    profile.typography.line_height_multiplier = 1.5f;
    c.set(profile);
    const std::string css = build_epub_style_sheet(profile, {}, false, false);
    for (const std::string& text : c.present) EXPECT_NE(css.find(text), std::string::npos) << c.what << ": " << text;
    for (const std::string& text : c.absent) EXPECT_EQ(css.find(text), std::string::npos) << c.what << ": " << text;
  }

  // The rules stand in the sheet's order.
  model::StyleProfile profile;
  profile.drop_cap = model::DropCapSettings{};
  profile.drop_cap->enabled = true;
  profile.drop_cap->lines = 3;
  // Both flags are on, as the list below includes rules that the plain sheet leaves out, such as
  // the one for the colophon page.
  const std::string css = build_epub_style_sheet(profile, {}, true, true);
  std::size_t last = 0;
  for (const char* selector :
       {"@font-face { font-family: 'Caveat'", "\nbody {", "\np {", "\nblockquote p, .epigraph p", "\nbody.indent-off p {",
        "\n.section-header {", "\n.chapter-opener {", "\n.chapter-decoration {", "\n.chapter-ornament-img {",
        "\n.chapter-opener h1.section-title {", "\np.chapter-number {", "\n.chapter-text {",
        "\n.chapter-opener p.subtitle {", "\n.section-centered {", "\nspan.strikethrough {", "\nsup, sub {",
        "\nspan.small-caps {", "\na {", "\na.noteref {", "\nblockquote {", "\nfigure {", "\n.chapter-ornament {",
        "\n.map-plate {", "\n.image-block {", "\n.footnote {", "\n.text-conversation {", "\n.written-note {",
        "\n.table-figure {", "\n.epigraph {", "\n.news-body {", "\n.social-post-block {", "\n.endnotes {",
        "\n.drop-cap {", "\n.part-number, .volume-author {", "\n.arc-watermark {", "\n.colophon-page {", "\nh1 {",
        "\nh3 {", "\n.drop-cap .drop-cap-letter {"}) {
    // The search starts where the last selector was found, so one that stands too early is
    // reported as missing. The line feed in front ties a selector to the start of a line; without
    // it, the search for the p rule could stop inside a longer selector.
    const std::size_t at = css.find(selector, last);
    // Ends the test at the first failure, since the position of a missing selector would be a
    // useless start for those after it.
    ASSERT_NE(at, std::string::npos) << selector << " missing or out of order\n" << css;
    last = at;
  }
}

TEST(EpubParagraphRules, TheSheetStylesTheMarkupClasses) {
  model::StyleProfile style;
  // Three lines at this height give the letter its 3 * 1.5 = 4.50em. The letter's line height of
  // 0.8333 is 2.5 / 3.
  style.typography.line_height_multiplier = 1.5f;
  style.typography.small_caps_tracking_em = 0.05f;
  style.drop_cap = model::DropCapSettings{};
  style.drop_cap->enabled = true;
  style.drop_cap->lines = 3;
  style.drop_cap->style = "dropped";
  // The semicolon and the braces are taken out and the rest is kept, which leaves two blanks where
  // the opening brace stood. What follows the colour stays inside the one declaration and cannot
  // open a rule of its own.
  style.drop_cap->font_color = "#8a1c1c;} body { display: none";
  // A negative gap pulls the text closer, but max() keeps the margin from falling below zero. The
  // plain margin of 0.05em stands before it for reading systems that do not know max() and skip
  // that declaration.
  style.drop_cap->gap_pt = -2.0f;
  style.first_paragraph_style = model::FirstParagraphStyle{};
  style.first_paragraph_style->small_caps = true;
  style.first_paragraph_style->all_caps_first_line = true;
  style.page_decoration = model::PageDecoration{};
  // The blanks around the colour are trimmed. As the colour is dark and no ink is given, the light
  // ink is added, since text in the usual black would be hard to read on it.
  style.page_decoration->background_color = " #123 ";
  // This scope ties the colour to the page-bg class on the body, so that pages without the class
  // keep their plain ground.
  style.page_decoration->background_scope = "chapter";
  const std::string css = build_epub_style_sheet(style, {}, false, false);
  for (const char* rule : {
           "p.first-para {\n  text-indent: 0;\n}\n",
           "span.underline {\n  text-decoration: underline;\n}\n",
           "span.strikethrough {\n  text-decoration: line-through;\n}\n",
           "span.small-caps {\n  font-variant: small-caps;\n  letter-spacing: 0.05em;\n}\n",
           ".drop-cap-clear {\n  display: block;\n  clear: both;\n}\n",
           ".drop-cap .drop-cap-letter {\n  float: left;\n  font-size: 4.50em;\n  line-height: 0.8333;\n"
           "  font-family: serif;\n  font-weight: normal;\n  margin-right: 0.05em;\n"
           "  margin-right: max(0px, calc(0.05em - 2pt));\n  margin-top: 0.08em;\n  padding: 0;\n"
           "  color: #8a1c1c body  display: none;\n}\n",
           "p.first-para { font-variant: small-caps; letter-spacing: 0.05em; }\n",
           "p.first-para::first-line { text-transform: uppercase; }\n",
           // A dark page colour for chapters only, with the light ink.
           "body.page-bg {\n  background-color: #123;\n  color: #F5EFE3;\n}\n",
       })
    EXPECT_NE(css.find(rule), std::string::npos) << rule << "\n---\n" << css;

  // Any other scope, or a colour that is not one, gives no page colour.
  style.page_decoration->background_scope = "Chapter";
  // The scope is compared with its exact spelling; a capital letter makes it unknown, and an
  // unknown scope gives no colour.
  EXPECT_EQ(build_epub_style_sheet(style, {}, false, false).find("background-color: #123"), std::string::npos);
  style.page_decoration->background_scope = "book";
  // Colour names are not accepted, just as in runs. The search is for a background at the head of
  // the plain body rule, as the scope is now the whole book.
  style.page_decoration->background_color = "red";
  EXPECT_EQ(build_epub_style_sheet(style, {}, false, false).find("body {\n  background-color"), std::string::npos);
}

TEST(EpubParagraphRules, TheSheetCarriesTheTypographyAndTheHeadingLooks) {
  // With a base of 10.5 pt the built-in sizes read 22 / 10.5 = 2.095em for h1 and 14 / 10.5 =
  // 1.333em for h3, so the sheet turns points into em by dividing by the base.
  model::StyleProfile style;
  style.typography.base_font_size_pt = 10.5f;
  style.typography.body_alignment = model::TextAlignment::justify;
  style.typography.small_caps_tracking_em = 0.08f;
  const std::string plain = build_epub_style_sheet(style, {}, false, false);
  for (const char* rule : {
           "  font-size: 10.5pt;\n", "  text-align: justify;\n  -epub-hyphens: auto;\n",
           // Built-in heading sizes over a base of 10.5 pt.
           "h1 {\n  font-family: serif;\n  font-size: 2.095em;\n  font-weight: bold;\n  margin-top: 1.5em;\n"
           "  margin-bottom: 0.75em;\n  text-indent: 0;\n  \n}\n",
           "h3 {\n  font-family: serif;\n  font-size: 1.333em;\n  font-weight: bold;\n  margin-top: 1em;\n"
           "  margin-bottom: 0.4em;\n  text-indent: 0;\n  \n}\n",
           // The opener's padding follows the built-in title spacing too.
           ".chapter-opener {\n  text-align: center;\n  margin: 0;\n  padding: 0.375em 0 0.2625em;\n",
       })
    EXPECT_NE(plain.find(rule), std::string::npos) << rule << "\n---\n" << plain;
  // This rule is absent while no heading rule sets an alignment. It appears further down, once a
  // level-1 rule aligns h1 to the right, and keeps the part and volume titles centred.
  EXPECT_EQ(plain.find("h1.part-title, h1.volume-title"), std::string::npos);
  EXPECT_EQ(plain.find(".colophon-page"), std::string::npos);
  // The upper layouts place a page's opening higher; they never change the letters' case.
  EXPECT_NE(plain.find(".layout-upper {\n  text-align: center;\n  margin-top: 12%;\n}\n"), std::string::npos);
  EXPECT_NE(plain.find(".layout-page-foot {\n  margin-top: 45%;\n}\n"), std::string::npos);
  const std::size_t upper = plain.find(".layout-book-title-upper {");
  // Needed before the cut below, because substr throws when it is given the position of a text
  // that was not found.
  ASSERT_NE(upper, std::string::npos);
  // Looks at this one rule, from its selector to the closing brace, since other rules of the sheet
  // may well change the case of letters.
  EXPECT_EQ(plain.substr(upper, plain.find('}', upper) - upper).find("text-transform"), std::string::npos);
  // A review copy's stamp is framed; the colophon page sits low and centred.
  const std::string both = build_epub_style_sheet(style, {}, true, true);
  EXPECT_NE(both.find("border: 1px solid #555; padding: 4px 8px;"), std::string::npos);
  EXPECT_NE(both.find(".colophon-page { text-align: center; padding-top: 40%; }\n"), std::string::npos);

  // A level-5 rule styles h3; the later of two level-1 rules wins; small capitals borrow the
  // typography's tracking when the rule has none.
  const auto rule = [](std::uint8_t level, float size, std::optional<std::string> align) {
    model::HeadingStyleRule r;
    r.level = level;
    r.font_size_pt = size;
    r.font_weight = "600";
    r.spacing_before_em = 2;
    r.spacing_after_em = 0.25f;
    r.text_align = std::move(align);
    return r;
  };
  // The size shows which level-1 rule was taken: 21 / 10.5 = 2.000em, where the first would have
  // given 30 / 10.5 = 2.857em. Level 5 gives 12 / 10.5 = 1.143em. Its justify is not written at
  // all, while right is.
  style.heading_rules = {rule(1, 30, "center"), rule(1, 21, "right"), rule(5, 12, "justify")};
  style.heading_rules[1].uppercase = true;
  style.heading_rules[1].font_family = "  O'Brien Sans ";
  // This rule has no tracking of its own, so the 0.08em set in the typography above is expected
  // beside the small capitals.
  style.heading_rules[2].small_caps = true;
  const std::string designed = build_epub_style_sheet(style, {}, false, false);
  for (const char* rule : {
           "h1 {\n  font-family: 'O\\'Brien Sans', serif;\n  font-size: 2.000em;\n  font-weight: 600;\n"
           "  margin-top: 2em;\n  margin-bottom: 0.25em;\n  text-indent: 0;\n"
           "  text-transform: uppercase;text-align:right;\n}\n",
           "h3 {\n  font-family: serif;\n  font-size: 1.143em;\n  font-weight: 600;\n  margin-top: 2em;\n"
           "  margin-bottom: 0.25em;\n  text-indent: 0;\n  font-variant: small-caps;letter-spacing: 0.08em;\n}\n",
           "h1.part-title, h1.volume-title {\n  text-align: center;\n}\n",
       })
    EXPECT_NE(designed.find(rule), std::string::npos) << rule << "\n---\n" << designed;
}

// The page's paint: the background as given, the ink read from its text, black when it is none.
TEST(PageBackground, PaintReadsTheInkElseBlack) {
  // Slightly different from the page colour given below, whose first part is 26 / 255 = 0.102. The
  // comparison would therefore fail if the paint read the background from the text and did not
  // take these numbers over.
  const float dark[3] = {0.1f, 0.2f, 0.3f};
  struct Case {
    std::optional<std::string> ink;
    float expected[3];
  };
  // The parts are the hex pairs over 255: F5 is 245, EF is 239, E3 is 227. Three digits without a
  // number sign are accepted too, while a colour name counts as no ink.
  const std::vector<Case> cases = {
      {std::string("#F5EFE3"), {245 / 255.0f, 239 / 255.0f, 227 / 255.0f}},
      {std::string("fff"), {1, 1, 1}},
      {std::string("red"), {0, 0, 0}},
      {std::nullopt, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SectionPageBackground page;
    page.color = "#1a334d";
    page.ink = c.ink;
    const PageBackgroundPaint paint = page_background_paint(dark, page);
    for (int i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(paint.background[i], dark[i]);
      EXPECT_NEAR(paint.ink[i], c.expected[i], 1e-6) << c.ink.value_or("(none)");
    }
  }
  // A page set for chapters or the book only; the author's ink kept less what could end a rule.
  model::PageDecoration decoration;
  decoration.background_color = " #000 ";
  decoration.background_scope = "page";
  EXPECT_FALSE(section_page_background(std::optional(decoration)));
  decoration.background_scope = "chapter";
  // The semicolon and the braces are removed and everything else is joined up. The ink is not
  // tested for being a colour, so the result here is kept although it is none.
  decoration.background_ink = std::string("#fff;}body{x");
  const auto background = section_page_background(std::optional(decoration));
  ASSERT_TRUE(background);
  EXPECT_EQ(background->scope, PageBackgroundScope::chapter);
  EXPECT_EQ(background->ink, std::optional<std::string>("#fffbodyx"));
  // Any white space around the colour goes, a no-break or an ideographic space too.
  decoration.background_color = "\u00a0#000\u3000";
  decoration.background_ink.reset();
  const auto spaced = section_page_background(std::optional(decoration));
  ASSERT_TRUE(spaced);
  EXPECT_EQ(spaced->color, "#000");
  EXPECT_EQ(spaced->ink, std::optional<std::string>("#F5EFE3"));
  // An ink of only Unicode white space, or of nothing but what could end a rule, is no ink:
  // the dark page still gets the light one.
  for (const char* blank : {"\u2003", " \u00a0\u3000 ", "\u2028", ";", " {} "}) {
    // Whether an ink is blank has to be asked after the removal: the text of two braces between
    // blanks is not blank before it, but holds nothing except white space afterwards.
    decoration.background_ink = std::string(blank);
    const auto inked = section_page_background(std::optional(decoration));
    ASSERT_TRUE(inked);
    EXPECT_EQ(inked->ink, std::optional<std::string>("#F5EFE3")) << blank;
  }
}

// Every page of a package writes into the one image map: a picture one page made is there for
// the next, and is made once however many pages show it. The first page that fails ends it.
TEST(EpubEmojiPages, PicturesAreMadeOncePerPackage) {
  // Page 12 is made to fail, so there are pages on either side of it: twelve that succeed before
  // and seven that are not needed after.
  std::vector<ChapterDocument> documents(20);
  for (std::size_t i = 0; i < documents.size(); ++i) documents[i].content = "page " + std::to_string(i);
  int made = 0;
  auto rewrite = [&made](std::string_view page, bool, fonts::EmojiImageMap& images) -> Result<std::string> {
    if (page == "page 12") return make_error("Unsupported emoji sequence");
    // try_emplace reports true only when the key was not there yet. The counter thus goes up once
    // for each map that starts empty, and a map made anew for every page would count twelve.
    if (images.try_emplace("images/emoji/1-colour.png", "png").second) ++made;
    return std::string(page) + " shown";
  };
  fonts::EmojiImageMap images;
  auto shown = emojify_documents(documents, false, images, rewrite);
  ASSERT_FALSE(shown);
  EXPECT_EQ(shown.error(), "Unsupported emoji sequence");
  EXPECT_EQ(made, 1);
  // The pages before the failing one keep their new content; nothing is rolled back. A caller that
  // gets the error therefore holds a partly rewritten list.
  EXPECT_EQ(documents[11].content, "page 11 shown");
  // Drops the failing page and those after it. The remaining twelve already end in shown and are
  // simply rewritten once more, which the counts below do not depend on.
  documents.resize(12);
  // Without this the picture from the first pass would still be in the map, no insertion would
  // take place, and the counter would stay at zero.
  images.clear();
  made = 0;
  ASSERT_TRUE(emojify_documents(documents, false, images, rewrite));
  EXPECT_EQ(made, 1);
  EXPECT_EQ(images.size(), 1u);
}

}  // namespace
}  // namespace sorvel::exporting
