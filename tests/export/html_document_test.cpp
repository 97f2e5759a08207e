// The single-file HTML document: the block vocabulary, the style profile's values in its rules,
// the fonts and pictures carried inside, the six refusals of a picture, and the plain form.
#include "src/export/html/html_document.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "src/domain/story_blocks/plain_texts.hpp"
#include "src/export/common/pictures/base64.hpp"
#include "src/export/html/html_blocks.hpp"
#include "src/export/html/html_fonts.hpp"
#include "src/export/html/html_fragments.hpp"
#include "src/fonts/faces/resources.hpp"
#include "tests/support/files.hpp"

namespace sorvel::exporting {
namespace {

namespace fs = std::filesystem;

model::TextRun run(std::string text) {
  model::TextRun r;
  r.text = std::move(text);
  return r;
}

// The id is built from title before title is moved into the chapter. With the two lines swapped,
// the id would be made from a moved-from string.
model::Chapter chapter(std::string title, std::vector<model::ContentNode> nodes) {
  model::Chapter c;
  c.id = "ch-" + title;
  c.title = std::move(title);
  c.nodes = std::move(nodes);
  return c;
}

// The alt text holds a quote and angle brackets and the width is 250, so one node shows both the
// escaping and the cap on the width. The asset id is looked up only when a project folder is
// given.
model::ContentNode image_node(std::string asset) {
  model::ImageNode image;
  image.id = "img";
  image.asset_id = std::move(asset);
  image.alt_text = std::string("A \"quoted\" <view>");
  image.width_pct = 250;
  return image;
}

// Each case pairs one node with its whole written form, so a stray blank or line feed fails it as
// surely as a wrong tag. The nodes differ from the defaults in one or two fields, to show which
// field the output turns on.
TEST(HtmlBlocks, EachKindIsWrittenInTheDocumentsOwnVocabulary) {
  HtmlNoteCalls calls;
  model::Heading deep;
  // A heading level past the last HTML one is cut to 6, so 9 gives h6.
  deep.level = 9;
  deep.text = "Deep";
  model::ImageNode bare;
  // A caption that is present but empty counts as no caption: the figure holds its placeholder
  // alone. The letter's empty "to" below behaves otherwise and still writes its line.
  bare.caption = std::string("");
  model::LetterBlock body_only;
  body_only.runs = {run("Dear all")};
  model::LetterBlock empty_to = body_only;
  empty_to.to = std::string("");
  model::EpigraphBlock work_only;
  work_only.runs = {run("Words")};
  work_only.work = std::string("Odes");
  model::EpigraphBlock source_only = work_only;
  source_only.work = {};
  source_only.source = std::string("Horace");
  model::ListBlock capital;
  // The list type is compared letter for letter, so "Ordered" falls through to a bulleted list
  // while "numbered" gives ol.
  capital.list_type = "Ordered";
  capital.items = {model::ListItem{{run("one")}, std::nullopt}};
  model::ListBlock numbered = capital;
  numbered.list_type = "numbered";
  model::TableBlock headless;
  headless.rows = {{"a", "b"}};
  model::RedactedBlock redacted;
  redacted.runs = {run("Secret plan")};
  // The first range covers the six letters of "Secret", and each becomes one block character. The
  // second starts at 40, past the eleven characters of the text, and must change nothing rather
  // than read beyond the end.
  redacted.redacted_ranges = {{0, 6}, {40, 50}};
  model::FlashbackBlock flashback;
  flashback.runs = {run("Then")};
  model::SceneBreak rule, page;
  page.style_variant = std::string("page");
  model::Paragraph hostile;
  // In element text the quotes stay as they are, and only the ampersand and the angle bracket are
  // replaced. Attribute values follow a stricter rule, shown by the code block's language.
  hostile.runs = {run("a < b & c \"q\" 'a'")};
  model::CodeBlockNode code;
  code.code = "x<y";
  code.language = std::string("c\"pp");

  const struct {
    model::ContentNode node;
    std::string html;
  } cases[] = {
      {deep, "<h6>Deep</h6>\n"},
      {bare, "<figure class=\"image\"><p>[Image]</p></figure>\n"},
      {body_only, "<div class=\"letter\"><p class=\"letter-body\">Dear all</p></div>\n"},
      {empty_to,
       "<div class=\"letter\"><p class=\"letter-to\">To: </p><p class=\"letter-body\">Dear all</p></div>\n"},
      {work_only,
       "<blockquote class=\"epigraph\"><p>Words</p><footer>\u2014 <cite>Odes</cite></footer></blockquote>\n"},
      {source_only,
       "<blockquote class=\"epigraph\"><p>Words</p><footer>\u2014 Horace</footer></blockquote>\n"},
      {capital, "<ul><li>one</li></ul>\n"},
      {numbered, "<ol><li>one</li></ol>\n"},
      {headless, "<table><tbody><tr><td>a</td><td>b</td></tr></tbody></table>\n"},
      {redacted, "<p class=\"redacted\">\u2588\u2588\u2588\u2588\u2588\u2588 plan</p>\n"},
      {flashback, "<div class=\"flashback\"><p class=\"flashback-label\">FLASHBACK</p><p>Then</p></div>\n"},
      {rule, "<hr>\n"},
      {page, "<div style=\"break-after:page;page-break-after:always\"></div>\n"},
      {hostile, "<p>a &lt; b &amp; c \"q\" 'a'</p>\n"},
      // The language is attribute text: its quote must not end the attribute.
      {code, "<pre><code class=\"language-c&quot;pp\">x&lt;y</code></pre>\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(html_content_node(c.node, "en", calls), c.html);
}

// Comments are written when the switch is left at its default and vanish together with their
// container when it is off. The second search is for the container's plural class name, so a
// leftover empty wrapper would also fail.
TEST(HtmlBlocks, SocialPostCommentsFollowTheirSwitch) {
  HtmlNoteCalls calls;
  model::SocialPostBlock post;
  post.display_name = std::string("Ann");
  post.runs = {run("Hello")};
  model::SocialPostComment comment;
  // The author line is the display name alone, not the handle and time after it.
  comment.display_name = std::string("Bo");
  comment.handle = std::string("@bo");
  comment.timestamp = std::string("2h");
  // A line feed inside a comment becomes a break within the same paragraph, not a second
  // paragraph.
  comment.text = "first\nsecond";
  post.comments = {comment};
  const std::string shown = html_content_node(post, "en", calls);
  EXPECT_NE(shown.find(
                "<div class=\"social-post-comment\"><p><strong>Bo</strong></p><p>first<br/>second</p></div>"),
            std::string::npos)
      << shown;
  post.show_comments = false;
  EXPECT_EQ(html_content_node(post, "en", calls).find("social-post-comments"), std::string::npos);
}

// A chapter's subtitle is written untrimmed unless it is blank by Unicode white space.
TEST(HtmlBlocks, ASubtitleOfOnlyWhiteSpaceWritesNothing) {
  HtmlNoteCalls calls;
  // The no-break space and the em space are not ASCII white space, so a check for blanks and tabs
  // alone would let the second case through. The third case keeps its outer blanks, which shows
  // that the blank test does not trim what is written.
  for (const auto& [subtitle, written] :
       {std::pair<std::string, bool>{"  \t", false}, {"\u00a0\u2003", false}, {" Dawn ", true}}) {
    model::Chapter c = chapter("One", {});
    c.subtitle = subtitle;
    std::string out;
    html_section(c, out, "en", calls);
    EXPECT_EQ(out, written ? "<h1>One</h1>\n<p class=\"chapter-subtitle\">" + subtitle + "</p>\n"
                           : "<h1>One</h1>\n")
        << subtitle;
  }
}

// A back-matter page without a title of its own is named in the book's language.
TEST(HtmlBlocks, AnUntitledMatterPageIsNamedInTheBooksLanguage) {
  HtmlNoteCalls calls;
  model::BackMatterBlock thanks;
  thanks.id = "thanks";
  thanks.role = "acknowledgements";
  // The block has no title and no nodes, so the heading is the whole output. It comes from the
  // role, looked up in the language passed to html_section.
  for (const auto& [language, heading] :
       {std::pair{"fr", "<h1>Remerciements</h1>\n"}, {"en", "<h1>Acknowledgements</h1>\n"}}) {
    std::string out;
    html_section(thanks, out, language, calls);
    EXPECT_EQ(out, heading) << language;
  }
}

// The element for bold sits innermost and italic wraps it. Code also lies inside the span that
// carries the size, so the nesting follows a fixed order whatever order the fields are set in.
TEST(HtmlFragments, MarksNestFromTheInsideOut) {
  HtmlNoteCalls calls;
  model::TextRun both = run("x");
  both.bold = true;
  both.italic = true;
  EXPECT_EQ(text_run_html(both, calls), "<em><strong>x</strong></em>");
  model::TextRun huge = run("y");
  // Sizes are capped at 200 points, so 500 is written as 200pt.
  huge.size_pt = 500;
  huge.code = true;
  EXPECT_EQ(text_run_html(huge, calls), "<span style=\"font-size:200pt\"><code>y</code></span>");
  // The single-precision size in its own shortest form, not widened to a double's digits.
  model::TextRun fraction = run("w");
  // Widened to a double, 10.3f would print as about 10.30000019. The expected text has the
  // shortest digits that still name the float.
  fraction.size_pt = 10.3f;
  EXPECT_EQ(text_run_html(fraction, calls), "<span style=\"font-size:10.3pt\">w</span>");
  model::TextRun odd = run("z");
  // A size of zero or less cannot be a font size, and here the negative one gives no span at all,
  // not a span with a corrected value.
  odd.size_pt = -3;
  EXPECT_EQ(text_run_html(odd, calls), "z");
}

// A note's number is raised and leads to the note, whose number leads back; an id the author's
// file holds cannot end the attribute.
TEST(HtmlBlocks, NoteMarkersAreRaisedAndLinkedBothWays) {
  HtmlNoteCalls calls;
  model::TextRun call = run("1");
  // The quote in the id is written as an underscore and its hex code 22, so n"1 becomes n_221. The
  // call's id, the note's id and both links must go through the same change, or the links would
  // miss their targets.
  call.footnote_ref = std::string("n\"1");
  model::TextRun later = run("2");
  later.endnote_ref = std::string("e2");
  // The run is already superscript by its own mark. The expected text has a single sup around the
  // call, so the mark must not raise the number a second time.
  later.superscript = true;
  model::Paragraph text;
  text.runs = {run("Tolls"), call, run(" and dues"), later};
  model::FootnoteNode note{"n\"1", "1", {run("Sound Toll Registers.")}};
  model::EndnoteNode endnote;
  endnote.id = "e2";
  endnote.marker = "2";
  endnote.content = "Elsinore.";
  std::string html;
  // The same calls object goes through the paragraph and both notes in reading order, as the ids
  // of the calls have to agree with the back links the notes write.
  for (const model::ContentNode& node : std::vector<model::ContentNode>{text, note, endnote})
    html += html_content_node(node, "en", calls);
  EXPECT_EQ(
      html,
      "<p>Tolls<sup id=\"fnref-n_221\"><a class=\"noteref\" href=\"#fn-n_221\" role=\"doc-noteref\">"
      "1</a></sup> and dues<sup id=\"enref-e2\"><a class=\"noteref\" href=\"#en-e2\" "
      "role=\"doc-noteref\">2</a></sup></p>\n"
      "<aside class=\"footnote\" id=\"fn-n_221\"><sup><a href=\"#fnref-n_221\" role=\"doc-backlink\">1</a>"
      "</sup> Sound Toll Registers.</aside>\n"
      "<aside class=\"endnote\" id=\"en-e2\"><sup><a href=\"#enref-e2\" role=\"doc-backlink\">2</a></sup> "
      "Elsinore.</aside>\n");
}

// Calls side by side are told apart as print sets them ("2,3"), footnote or endnote; a call after
// a blank is not. A citation cited twice gives each call its own id, and its note leads back to
// the first: a repeated id would send the back link nowhere certain.
TEST(HtmlBlocks, NoteCallsSideBySideAreApartAndEachCallHasItsOwnId) {
  // The flag decides whether the id goes into the endnote or the footnote reference. The marker is
  // ordinary run text and plays no part in the link's address.
  auto call = [](const char* marker, const char* id, bool endnote = false) {
    model::TextRun r = run(marker);
    (endnote ? r.endnote_ref : r.footnote_ref) = std::string(id);
    return r;
  };
  model::Paragraph first;
  // Calls 1, 2 and 3 touch, so a raised comma stands before 2 and before 3, although 3 is an
  // endnote. The text " then" parts 3 from 4, so no comma follows it, and the blank in " 4" stays
  // inside the link.
  first.runs = {run("miss"),          call("1", "cite-b"), call("2", "a"),
                call("3", "e", true), run(" then"),        call(" 4", "d")};
  model::Paragraph again;
  // This paragraph cites cite-b a second time. Its call needs an id other than the first one's but
  // must point to the same note.
  again.runs = {run("again"), call("1", "cite-b")};
  model::EndnoteNode endnote;
  endnote.id = "e";
  endnote.marker = "3";
  model::Book book;
  book.metadata.language = "en";
  book.sections = {chapter("One", {first, again, model::FootnoteNode{"cite-b", "1", {run("Brandt, 103.")}},
                                   model::FootnoteNode{"a", "2", {run("Own.")}}, endnote})};
  // The book has no style profile and no project folder is passed, so this is the plain document.
  // The whole writer is used because call ids have to stay distinct across paragraphs.
  const std::string html = *write_html_document(book, std::nullopt);
  auto sup = [](const std::string& id, const std::string& note) {
    return "<sup id=\"" + id + "\"><a class=\"noteref\" href=\"#" + note + "\" role=\"doc-noteref\">";
  };
  EXPECT_NE(html.find("miss" + sup("fnref-cite-b", "fn-cite-b") + "1</a></sup><sup>,</sup>" +
                      sup("fnref-a", "fn-a") + "2</a></sup><sup>,</sup>" + sup("enref-e", "en-e") +
                      "3</a></sup> then" + sup("fnref-d", "fn-d") + " 4</a></sup>"),
            std::string::npos)
      << html;
  // The second call's id gets ":2" after the first one's name, while its address is unchanged. The
  // first call keeps the bare name, which is what the note links back to.
  EXPECT_NE(html.find("again" + sup("fnref-cite-b:2", "fn-cite-b") + "1</a></sup>"), std::string::npos)
      << html;
  EXPECT_NE(html.find("<a href=\"#fnref-cite-b\" role=\"doc-backlink\">1</a>"), std::string::npos);
  std::set<std::string> ids;
  // Walks over each id attribute in the document. The searched text is five characters long, so
  // the value starts five past the match and runs to the next quote; insert reports false for a
  // value seen before, which fails the test.
  for (std::size_t at = html.find(" id=\""); at != std::string::npos; at = html.find(" id=\"", at + 1)) {
    const std::size_t start = at + 5;
    EXPECT_TRUE(ids.insert(html.substr(start, html.find('"', start) - start)).second)
        << html.substr(start, 30);
  }
}

// Each joiner renders its elements one after another with nothing between them.
TEST(HtmlFragments, JoinersWriteEachElementInTurn) {
  HtmlNoteCalls calls;
  model::TextMessage message;
  message.sender = "Ann & Bo";
  message.text = "<hi>";
  model::TimelineEntry entry;
  entry.date = "1921";
  entry.text = "Moved";
  // The absent text is placed on both sides of the present one in the case below, so an absent
  // text must be skipped wherever it stands and leave no empty paragraph.
  model::OptionalText absent, handle = std::string("@a<b");
  // In text_lines_html a carriage return is dropped only before a line feed, so the lone one after
  // "b" survives, and a closing line feed opens no further paragraph. The two joiners with breaks
  // differ: texts_html_with_breaks turns line feeds inside a text into br, whereas
  // texts_with_br_html ends each text with one, the last included.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {messages_html({message, message}),
       "<p class=\"text-message\"><strong>Ann &amp; Bo:</strong> &lt;hi&gt;</p>"
       "<p class=\"text-message\"><strong>Ann &amp; Bo:</strong> &lt;hi&gt;</p>"},
      {timeline_entries_html({entry}), "<p class=\"timeline-entry\"><strong>1921</strong> \u2014 Moved</p>"},
      {text_lines_html("a\r\n\nb<\n"), "<p>a</p>\n<p></p>\n<p>b&lt;</p>\n"},
      {text_lines_html("a\r\nb\r"), "<p>a</p>\n<p>b\r</p>\n"},
      {escape_html_attribute("a&\"'<>"), "a&amp;&quot;&#39;&lt;&gt;"},
      {texts_html_with_breaks({"a<b\nc", ""}), "<p>a&lt;b<br/>c</p>\n<p></p>\n"},
      {texts_html({"x", "y>"}), "<p>x</p><p>y&gt;</p>"},
      {optional_texts_html({&absent, &handle, &absent}), "<p>@a&lt;b</p>"},
      {texts_with_br_html({"la", "la & la"}), "la<br>la &amp; la<br>"},
  };
  for (const auto& [written, expected] : cases) EXPECT_EQ(written, expected);
  // No input gives no output, with no wrapper or line feed. An empty string counts as no lines for
  // text_lines_html, though an empty text within a list still gets its paragraph, as the case
  // above shows.
  for (const std::string& empty : {messages_html({}), timeline_entries_html({}), text_lines_html(""),
                                   texts_html_with_breaks({}), texts_html({}), optional_texts_html({}),
                                   texts_with_br_html({}), runs_html({}, calls), list_items_html({}, calls)})
    EXPECT_EQ(empty, "");
}

// A styled block's picture, shown by its texts: one paragraph per present text, escaped, nothing
// between them; an empty text still gives its paragraph.
TEST(HtmlFragments, AStoryFigureIsItsTextsInParagraphsWithNothingBetween) {
  HtmlNoteCalls calls;
  model::StoryFigure figure;
  figure.alt_text = std::string("Coast & <sea>");
  figure.date = std::string("");
  figure.annotation = std::string("1921");
  // The break part adds nothing to the output. The figure gives its alternative text, its empty
  // date and its annotation in that order.
  const std::vector<model::StoryTextPart> parts = {{model::StoryBreakPart{}}, {figure}};
  EXPECT_EQ(styled_story_block_html(parts, calls), "<p>Coast &amp; &lt;sea&gt;</p><p></p><p>1921</p>");
  // html_paragraph_lines appends to the string it is given, so the paragraph already there must
  // still stand in front.
  std::string out = "<p>first</p>";
  html_paragraph_lines({"a<", "", "b"}, out);
  EXPECT_EQ(out, "<p>first</p><p>a&lt;</p><p></p><p>b</p>");
}

// A story document as plain paragraphs: the texts of its parts, each escaped before its line
// feeds become breaks, a figure's caption among them.
TEST(HtmlBlocks, AStoryDocumentIsItsTextsAsParagraphsWithBreaks) {
  model::StoryDocumentBlock document;
  document.id = "doc";
  document.title = std::string("Memo & notes");
  // Both runs belong to one paragraph; the line feed at the end of the first makes the break
  // between them. Were breaks put in before escaping, the br itself would come out as visible
  // text.
  document.runs = {run("Dear <Ann>,\n"), run("yours")};
  model::StoryFigure figure;
  figure.id = "fig";
  figure.caption = std::string("Map\nkey");
  document.figures = {figure};
  model::ContentNode node;
  // The block is assigned through the node's variant type, which sets which kind of content the
  // node holds and leaves the node's other data alone.
  static_cast<model::ContentNodeVariant&>(node) = document;
  const std::string html = story_document_html(domain::collect_story_block_text_parts(node, "en"));
  EXPECT_NE(html.find("<p>Memo &amp; notes</p>\n"), std::string::npos) << html;
  EXPECT_NE(html.find("<p>Dear &lt;Ann&gt;,<br/>yours</p>\n"), std::string::npos) << html;
  EXPECT_NE(html.find("<p>Map<br/>key</p>\n"), std::string::npos) << html;
}

// Letters, digits, blanks and hyphens stay, and the quotes and the backslash become hex escapes
// followed by a blank. CSS reads that blank as the end of the escape: without it, the "b" after
// \22 would be taken for a further hex digit and change the character.
TEST(HtmlFonts, FamilyNamesAndStacks) {
  EXPECT_EQ(css_family_name("Lora's Font"), "\"Lora\\27 s Font\"");
  EXPECT_EQ(css_family_name("Noto Sans-JP"), "\"Noto Sans-JP\"");
  EXPECT_EQ(css_family_name("a\"b\\c"), "\"a\\22 b\\5c c\"");
  EXPECT_EQ(css_family_name(""), "\"\"");
  // With no fallbacks given, "Inter" is supplied before the generic serif. A list that already
  // names it gets it once. Fallbacks are passed in already quoted, while the family itself is
  // quoted here.
  EXPECT_EQ(css_font_stack("Helvetica Neue", {}), "\"Helvetica Neue\",\"Inter\",serif");
  EXPECT_EQ(css_font_stack("EB Garamond", {"\"Gelasio\"", "\"Inter\""}),
            "\"EB Garamond\",\"Gelasio\",\"Inter\",serif");
}

// Builds a small project on disk and a book that refers to it. Its title and language try to break
// out of their places in the markup, and its page measures go past the limits the writer sets.
// Tests change book_ or the files before calling the writer, and each starts from a fresh copy.
class HtmlDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the folder's name, so tests run at the same time in separate
    // processes do not remove each other's files.
    project_ = fs::temp_directory_path() /
               ("html-document-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".bookproj");
    // A run that was cut short may have left its folder behind, so it is cleared before it is made
    // again.
    fs::remove_all(project_);
    fs::create_directories(project_ / "assets");
    // The eight signature bytes of a PNG followed by plain letters. This is no picture a viewer
    // could show, yet it is enough for the writer, which carries the bytes unchanged.
    spit(project_ / "assets/photo.png", std::string("\x89PNG\r\n\x1a\n", 8) + "pixels");
    book_.metadata.title = "<script>alert(1)</script> & Co";
    book_.metadata.language = "en\" onload=\"x";
    model::ImageAsset photo;
    photo.id = "photo";
    photo.filename = "photo.png";
    book_.assets = {photo};
    model::StyleProfile profile;
    profile.id = "p";
    profile.typography.body_font_family = "EB Garamond";
    profile.typography.heading_font_family = "Helvetica Neue";
    profile.typography.base_font_size_pt = 11;
    profile.typography.line_height_multiplier = 1.4f;
    profile.typography.first_line_indent_em = 1.5f;
    profile.page_settings.trim_width_in = 6;
    // A page one inch high with a top margin of five inches cannot be laid out; the two values
    // exercise the limits checked in the styled document's page rule.
    profile.page_settings.trim_height_in = 1;
    profile.page_settings.margin_top_in = 5;
    profile.page_settings.margin_bottom_in = 0.5f;
    profile.page_settings.margin_inside_in = 0.75f;
    profile.page_settings.margin_outside_in = 0.6f;
    book_.style_profiles = {profile};
    book_.active_style_profile_id = "missing";  // falls back to the first profile
    book_.sections = {chapter("One", {image_node("photo")}), chapter("Two", {image_node("photo")})};
  }
  void TearDown() override { fs::remove_all(project_); }

  // The stream is a temporary, so it is closed and its bytes are on disk when the statement ends,
  // before a test calls the writer. Binary mode keeps the line feeds in the PNG signature from
  // being translated.
  static void spit(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  // The style's one custom face, FAMILY in its normal weight and style, from BYTES kept in the
  // assets as FILENAME under the asset id ID.
  void add_custom_font(const std::string& family, const std::string& id, const std::string& filename,
                       const std::string& bytes) {
    spit(project_ / "assets" / filename, bytes);
    model::ImageAsset file;
    file.id = id;
    file.filename = filename;
    book_.assets.push_back(file);
    // The font names its file by asset id, so the asset is registered first. The assignment
    // replaces the whole list, and a second call would leave the latest face alone there. The
    // first style profile must exist.
    book_.style_profiles[0].custom_fonts = std::vector<model::CustomFont>{{family, id, "normal", "normal"}};
  }

  fs::path project_;
  model::Book book_;
};

// Follows the profile's values into the style rules, then checks the fonts, the pictures and the
// escaping of the book's own text. In the page rule the margins run top, outside, bottom, inside,
// and a third of the raised height is 0.6666667.
TEST_F(HtmlDocument, StyledDocumentCarriesThePageFontsAndPictures) {
  auto html = write_html_document(book_, project_);
  ASSERT_TRUE(html) << html.error();
  // The height is raised to 2 inches, so the top margin is cut to a third of it.
  EXPECT_NE(html->find("@page { size: 6in 2in; margin: 0.6666667in 0.6in 0.5in 0.75in; }"),
            std::string::npos);
  // The text width is the page less its side margins: 6 - 0.75 - 0.6 = 4.65 inches.
  EXPECT_NE(html->find("max-width:4.65in;"), std::string::npos);
  EXPECT_NE(html->find("font-size:11pt; line-height:1.4;"), std::string::npos);
  EXPECT_NE(html->find("text-indent:1.5em; text-align:justify;"), std::string::npos);
  // The body family falls back to Gelasio and then Inter; the heading rule below has the two the
  // other way round, so each text kind first tries the built-in face chosen for its own family.
  EXPECT_NE(html->find("body { font-family:\"EB Garamond\",\"Gelasio\",\"Inter\",serif;"), std::string::npos);
  EXPECT_NE(html->find("h1,h2,h3,h4,h5,h6 { font-family:\"Helvetica Neue\",\"Inter\",\"Gelasio\",serif;"),
            std::string::npos);
  // The built-in fallbacks of both families, four faces each, as data addresses.
  std::size_t faces = 0;
  for (auto at = html->find("@font-face{font-family:"); at != std::string::npos;
       at = html->find("@font-face{", at + 1)) {
    // The 32 characters compared are the whole expected opening. A TrueType file starts with the
    // bytes 0, 1, 0, 0, which base64 writes as "AAEA", so the check also shows that font data
    // follows the prefix.
    EXPECT_EQ(html->compare(html->find("src:url(", at), 32, "src:url(data:font/ttf;base64,AAE"), 0);
    ++faces;
  }
  EXPECT_EQ(faces, 8u);
  EXPECT_NE(html->find("SIL Open Font License"), std::string::npos);
  // The same picture in both chapters, one data address, attributes escaped, width kept to 100.
  const std::string figure =
      "<figure><img src=\"data:image/png;base64,iVBORw0KGgpwaXhlbHM=\" alt=\"A &quot;quoted&quot; "
      "&lt;view&gt;\" "
      "style=\"width:100%\"></figure>\n";
  // Finding the figure a second time, past the first match, shows that both chapters wrote the
  // picture in full.
  const auto first = html->find(figure);
  ASSERT_NE(first, std::string::npos) << *html;
  EXPECT_NE(html->find(figure, first + 1), std::string::npos);
  // Author text never becomes markup.
  EXPECT_EQ(html->find("<script>"), std::string::npos);
  EXPECT_NE(html->find("<title>&lt;script&gt;alert(1)&lt;/script&gt; &amp; Co</title>"), std::string::npos);
  EXPECT_NE(html->find("<html lang=\"en&quot; onload=&quot;x\">"), std::string::npos);
}

// The project's face is gathered before the built-in one of the same family, weight and style,
// and only the first of the two is embedded.
// The styled document leaves out a subtitle of any white space, as the plain one does.
TEST_F(HtmlDocument, AStyledChaptersBlankSubtitleWritesNothing) {
  // std::get throws if the section is of another kind; the fixture makes both sections chapters.
  std::get<model::Chapter>(book_.sections[0]).subtitle = "\u00a0\u2003";
  std::get<model::Chapter>(book_.sections[1]).subtitle = " Dawn ";
  auto html = write_html_document(book_, project_);
  ASSERT_TRUE(html) << html.error();
  EXPECT_EQ(html->find("<p class=\"chapter-subtitle\">\u00a0"), std::string::npos);
  EXPECT_NE(html->find("<p class=\"chapter-subtitle\"> Dawn </p>"), std::string::npos);
}

TEST_F(HtmlDocument, AProjectFaceWinsOverTheBuiltInFace) {
  auto builtin = fonts::resolve_builtin_font_path("resources/fonts/builtin/Gelasio-Bold.ttf");
  ASSERT_TRUE(builtin) << builtin.error();
  // Trailing bytes leave the font readable and tell the project's copy from the built-in one.
  const std::string own = test_support::slurp(*builtin) + "project copy";
  fs::create_directories(project_ / "fonts");
  spit(project_ / "fonts/MyBold.ttf", own);
  book_.style_profiles[0].typography.body_font_family = "Gelasio";
  book_.style_profiles[0].typography.drop_first_line_indent_after_heading = true;
  book_.style_profiles[0].chapter_start_new_page = true;
  auto html = write_html_document(book_, project_);
  ASSERT_TRUE(html) << html.error();
  const std::string bold =
      "@font-face{font-family:\"Gelasio\";font-weight:bold;font-style:normal;src:url(data:font/ttf;base64,";
  const auto at = html->find(bold);
  ASSERT_NE(at, std::string::npos);
  // The whole payload is compared, because the two copies are the same up to the added tail. A
  // match on the opening alone would not tell which one was embedded.
  EXPECT_EQ(html->compare(at + bold.size(), base64_encode(own).size(), base64_encode(own)), 0);
  EXPECT_EQ(html->find(bold, at + 1), std::string::npos);
  EXPECT_NE(html->find(".book-section + .book-section { break-before:page; }\n"), std::string::npos);
  // The closing tag is part of the searched text, so this also fixes the indent rule as the last
  // in the sheet, where it can override the general paragraph indent.
  EXPECT_NE(html->find("h1+p,h2+p,h3+p,.chapter-subtitle+p{ text-indent:0; }\n</style>"), std::string::npos);
}

// A face the font parser rejects is still embedded under its own name.
TEST_F(HtmlDocument, AFaceThatDoesNotParseIsEmbeddedAllTheSame) {
  // With nothing to read from the file, the family, weight and style in the rule can come only
  // from the profile's entry.
  add_custom_font("Harbour", "harbour-font", "harbour.ttf", "not a font at all");
  auto html = write_html_document(book_, project_);
  ASSERT_TRUE(html) << html.error();
  EXPECT_NE(
      html->find(
          "@font-face{font-family:\"Harbour\";font-weight:normal;font-style:normal;src:url(data:font/ttf;"
          "base64," +
          base64_encode("not a font at all") + ")}"),
      std::string::npos);
}

// The licence names of an embedded face are gathered in every language the face writes them in.
TEST_F(HtmlDocument, LicenceNamesInEveryLanguageAreCarried) {
  // A small font whose name table also holds a copyright line in French.
  add_custom_font(
      "Lycian", "lycian-font", "lycian.ttf",
      test_support::slurp(std::string(SORVEL_SOURCE_DIR) + "/tests/fixtures/fonts/french-copyright.ttf"));
  auto html = write_html_document(book_, project_);
  ASSERT_TRUE(html) << html.error();
  // A template's content is kept in the document but not displayed. The French line is then
  // searched for from this point on, so the same words earlier in the document would not satisfy
  // the test.
  const auto licences = html->find("<template id=\"bundled-font-license\">");
  ASSERT_NE(licences, std::string::npos);
  EXPECT_NE(html->find("Droits d\u2019auteur 2026 : un exemple en fran\u00e7ais\n", licences),
            std::string::npos);
}

TEST_F(HtmlDocument, WithoutAProjectFolderPicturesStayPlaceholders) {
  // The asset is in the book, but without a folder there is nowhere to read it from. That is not
  // an error: the writer succeeds and puts a placeholder in place of each picture.
  auto html = write_html_document(book_, std::nullopt);
  ASSERT_TRUE(html) << html.error();
  EXPECT_EQ(html->find("data:image/"), std::string::npos);
  // The alternative text is element text here, not an attribute, so its quotes stay plain while
  // its angle brackets are escaped.
  EXPECT_NE(html->find("<figure class=\"image\"><p>[Image: A \"quoted\" &lt;view&gt;]</p></figure>"),
            std::string::npos);
}

TEST_F(HtmlDocument, APictureThatCannotBeCarriedStopsTheDocument) {
  // The file outside the assets folder really exists, so the two cases that lead to it are refused
  // for where it lies and not because it is missing.
  spit(project_ / "outside.png", std::string("\x89PNG\r\n\x1a\n", 8));
  spit(project_ / "assets/notes.txt", "plain words");
  // A folder with a picture's name exists and lies in the right place, so it gets past those two
  // checks and fails when it is read.
  fs::create_directories(project_ / "assets/folder.png");
  // The link's own path is inside the assets folder and its target is not. Comparing the paths as
  // written would accept it; the refusal depends on following the link first.
  fs::create_symlink(project_ / "outside.png", project_ / "assets/link.png");
  const struct {
    std::string filename;  // of the asset "photo"; empty to leave the asset out of the book
    std::string error;
  } cases[] = {
      {"", "HTML image asset is missing"},
      {"gone.png", "HTML image file is missing"},
      {"../outside.png", "HTML image must be inside the project assets folder"},
      {"link.png", "HTML image must be inside the project assets folder"},
      {"folder.png", "Cannot read HTML image: "},
      {"notes.txt", "Unsupported HTML image format"},
  };
  for (const auto& c : cases) {
    // Each case changes its own copy, so the book with its asset removed does not carry over to
    // the cases after it.
    model::Book book = book_;
    if (c.filename.empty())
      book.assets.clear();
    else
      book.assets[0].filename = c.filename;
    auto html = write_html_document(book, project_);
    ASSERT_FALSE(html) << c.filename;
    // Only the opening is compared, since the message for an unreadable file goes on after its
    // colon.
    EXPECT_EQ(html.error().substr(0, c.error.size()), c.error) << c.filename;
  }
  // The fixture's folder goes away entirely, so the missing folder is reported before any single
  // picture is looked for.
  fs::remove_all(project_ / "assets");
  auto html = write_html_document(book_, project_);
  ASSERT_FALSE(html);
  EXPECT_EQ(html.error(), "HTML image folder is missing");

  // An assets folder that is a link is read where its canonical path leads.
  const fs::path elsewhere = project_.string() + "-pictures";
  fs::create_directories(elsewhere);
  spit(elsewhere / "photo.png", std::string("\x89PNG\r\n\x1a\n", 8) + "pixels");
  fs::create_directory_symlink(elsewhere, project_ / "assets");
  auto linked = write_html_document(book_, project_);
  // TearDown removes the project folder alone, and this one lies beside it. It is deleted before
  // the assertion because a failed assertion leaves the test at once.
  fs::remove_all(elsewhere);
  ASSERT_TRUE(linked) << linked.error();
  EXPECT_NE(linked->find("data:image/png;base64,iVBORw0KGgpwaXhlbHM="), std::string::npos);
}

TEST_F(HtmlDocument, ABookWithoutProfilesGetsThePlainDocument) {
  // Without a style profile the plain form is written even though a project folder is passed, so
  // its pictures become placeholders and no fonts are embedded.
  book_.style_profiles.clear();
  model::FrontMatterBlock dedication;
  dedication.role = "dedication";
  model::FrontMatterBlock title_page;
  title_page.role = "title_page";
  // The dedication is named from its role, but the title page gets no heading. The expected body
  // therefore goes straight from "Dedication" to "One".
  book_.sections.insert(book_.sections.begin(), {dedication, title_page});
  auto html = write_html_document(book_, project_);
  ASSERT_TRUE(html) << html.error();
  // Searching backwards from position 0 can match only at the start, so this tests how the
  // document opens. The plain form's html element has no language attribute, although the book
  // sets a language.
  EXPECT_EQ(html->rfind("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"UTF-8\">\n<title>", 0), 0u);
  EXPECT_EQ(html->find("@font-face"), std::string::npos);
  EXPECT_EQ(html->find("data:image/"), std::string::npos);
  EXPECT_NE(html->find("<body>\n<h1>Dedication</h1>\n<h1>One</h1>\n<figure class=\"image\">"),
            std::string::npos)
      << *html;
  EXPECT_TRUE(html->ends_with("</body>\n</html>\n"));
}

// Two exact spellings make a list ordered. The language attribute begins with a blank of its own,
// so it can be joined directly to the tag's name.
TEST(HtmlBlocks, ListTypesAndTheCodeLanguageAttribute) {
  EXPECT_TRUE(is_ordered_list_type("ordered"));
  EXPECT_TRUE(is_ordered_list_type("numbered"));
  EXPECT_FALSE(is_ordered_list_type("Ordered"));
  EXPECT_EQ(html_code_language_attribute("c\"pp"), " class=\"language-c&quot;pp\"");
}

}  // namespace
}  // namespace sorvel::exporting
