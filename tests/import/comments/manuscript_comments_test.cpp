// Comments of DOCX and ODT manuscripts: their anchors in the source paragraphs, their replies,
// and where they land on the blocks of the imported book.
#include <gtest/gtest.h>

#include "src/import/comments/manuscript_comments.hpp"

namespace sorvel::importers {
namespace {

// The helpers below build the parts that the DOCX reader takes as plain strings: the document, the
// comments list and the thread list. Their roots carry these declarations, which bind the prefixes
// to made-up names instead of Word's own namespace URIs, so the tests pass only while the reader
// does not insist on those URIs. Nothing is escaped on the way in, which lets a test place
// entities, CDATA or cut-off markup exactly where it needs them.
const char* kW = R"(xmlns:w="urn:w" xmlns:w14="urn:w14" xmlns:w15="urn:w15")";

std::string document(const std::string& body) {
  return std::string("<w:document ") + kW + "><w:body>" + body + "</w:body></w:document>";
}

// The author is written with a space on either side, so a test that expects "Ann" also checks the
// trimming. The extra text goes into the comment's own tag as ready-made attributes, while para_id
// goes on the paragraph inside the comment, because the thread list refers to comments by that
// paragraph's id and not by w:id.
std::string comment_xml(const std::string& id, const std::string& text, const std::string& extra = "",
                        const std::string& para_id = "") {
  return "<w:comment w:id=\"" + id + "\" w:author=\" Ann \" " + extra + "><w:p" +
         (para_id.empty() ? "" : " w14:paraId=\"" + para_id + "\"") + "><w:r><w:t>" + text +
         "</w:t></w:r></w:p></w:comment>";
}

// Closes the root after the inner text; a test that needs a list broken off half way has to build
// its string by hand.
std::string comments(const std::string& inner) { return std::string("<w:comments ") + kW + ">" + inner + "</w:comments>"; }

// The space at either end of the text is marked as kept. The expected offsets count on it: "Before
// " puts the next run at 7, not 6.
std::string run(const std::string& text) { return "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>"; }

// Covers three shapes of anchor: a range that runs over several paragraphs, a lone reference mark
// inside a paragraph, and a range whose start stands between two paragraphs.
TEST(DocxComments, AnchorsQuotesAndOrder) {
  const auto doc = document(
      "<w:p>" + run("Before ") + "<w:commentRangeStart w:id=\"2\"/>" + run("quoted part") + "</w:p>" +  // runs on
      "<w:p>" + run("middle") + "</w:p><w:p>" + run("end") + "<w:commentRangeEnd w:id=\"2\"/></w:p>" +
      "<w:p>" + run("At ") + "<w:r><w:commentReference w:id=\"1\"/></w:r>" + run("here") + "</w:p>" +
      "<w:commentRangeStart w:id=\"3\"/><w:p><w:pPr><w:tabs><w:tab w:val=\"left\"/></w:tabs></w:pPr>" +
      run("a") + "<w:r><w:tab/></w:r>" + run("b") + "<w:commentRangeEnd w:id=\"3\"/></w:p>");
  const auto read = read_docx_comments(
      doc, comments(comment_xml("1", "first in file") + comment_xml("2", "second") + comment_xml("3", "tabbed") +
                    comment_xml("9", "nowhere")),
      "");
  // An ASSERT ends the test here when the count is wrong, so the indexing below cannot run past
  // the end of the vector.
  ASSERT_EQ(read.size(), 4u);
  // Document order: 2 starts first, then 1, then 3; 9 has no anchor and comes last.
  EXPECT_EQ(read[0].messages[0].text, "second");
  // The text of the whole paragraph is kept beside the quote, including what stands before the
  // anchor; the placement step uses it to find the block again.
  EXPECT_EQ(read[0].paragraph_text, "Before quoted part");
  EXPECT_EQ(read[0].quote, "quoted part");  // cut at the end of the paragraph it starts in
  // The seven characters of "Before " stand in front of the range.
  EXPECT_EQ(read[0].start, 7u);
  EXPECT_EQ(read[1].messages[0].text, "first in file");
  EXPECT_EQ(read[1].quote, "");
  // The reference mark follows "At ", three characters in, and the text after it does not move it.
  EXPECT_EQ(read[1].start, 3u);
  // A start between paragraphs begins the next one; a tab stop adds nothing, a tab in a run "\t".
  EXPECT_EQ(read[2].quote, "a\tb");
  EXPECT_EQ(read[2].start, 0u);
  EXPECT_EQ(read[3].messages[0].text, "nowhere");
  EXPECT_EQ(read[3].paragraph_text, "");
  // The comment that found no anchor still carries its author, trimmed from " Ann ".
  EXPECT_EQ(read[3].messages[0].author, "Ann");
}

// Follows the join between the parts: the document gives the anchors by comment id, the comments
// list gives each comment's paragraph id, and the thread list links those paragraph ids to parents
// and to their done marks.
TEST(DocxComments, RepliesResolutionAndDates) {
  // Comment 2 has no anchor here. It is reached only as a reply, under the anchor of comment 1.
  const auto doc = document("<w:p><w:commentRangeStart w:id=\"1\"/>" + run("Text") +
                            "<w:commentRangeEnd w:id=\"1\"/><w:commentRangeStart w:id=\"3\"/>" + run("x") +
                            "<w:commentRangeEnd w:id=\"3\"/></w:p><w:p>" + run("Text") + "</w:p>");
  const auto list = comments(comment_xml("1", "question", "w:date=\"2024-01-02T03:04:05Z\"", "A1") +
                             comment_xml("2", "answer", "w:date=\" \"", "B2") + comment_xml("3", "own parent", "", "C3"));
  // The reply B2 says done="0" while its parent A1 says "1". The thread below still reads as
  // resolved, so the reply's mark does not undo the parent's.
  const auto extended = std::string("<w15:commentsEx ") + kW +
                        "><w15:commentEx w15:paraId=\"A1\" w15:done=\"1\"/>"
                        "<w15:commentEx w15:paraId=\"B2\" w15:paraIdParent=\"A1\" w15:done=\"0\"/>"
                        "<w15:commentEx w15:paraId=\"C3\" w15:paraIdParent=\"C3\"/></w15:commentsEx>";
  const auto read = read_docx_comments(doc, list, extended);
  // Three comments make two threads, since the second becomes a message of the first.
  ASSERT_EQ(read.size(), 2u);
  ASSERT_EQ(read[0].messages.size(), 2u);
  EXPECT_EQ(read[0].messages[1].text, "answer");
  EXPECT_EQ(read[0].messages[0].at, "2024-01-02T03:04:05Z");
  EXPECT_FALSE(read[0].messages[1].at.has_value());  // a blank date is no date
  EXPECT_TRUE(read[0].resolved);                     // done="1" counts in Word's files
  EXPECT_EQ(read[1].messages[0].text, "own parent");  // a reply to itself stays on top
  // The occurrence counts from zero among paragraphs of the same text. The first paragraph reads
  // "Textx" and the second "Text", so they are not alike and this is the first of its kind.
  EXPECT_EQ(read[0].occurrence, 0u);
}

// Each part can break without costing what the others gave: the anchors come from a whole
// document, the comments from a cut list, and the thread list cannot be parsed.
TEST(DocxComments, BrokenPartsKeepWhatWasRead) {
  const auto doc = document("<w:p><w:commentRangeStart w:id=\"1\"/>" + run("Kept") + "<w:commentRangeEnd w:id=\"1\"/></w:p>");
  // comments.xml breaks off inside the second comment: the first stays, the second is gone.
  const auto list = std::string("<w:comments ") + kW + ">" + comment_xml("1", "whole") + "<w:comment w:id=\"2\"><w:p>";
  const auto read = read_docx_comments(doc, list, "<broken");
  // With the thread list unreadable the comment is still returned, with its anchor, as a thread of
  // its own.
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].quote, "Kept");
}

// XML itself knows five named entities, and nbsp is not one of them, so without a declaration the
// reference has no value. The same rule is checked for the body, the comment text, an author
// attribute and an ODT part.
TEST(DocxComments, AnUndeclaredEntityAddsNothingAndTheReadingGoesOn) {
  // The first run gives "ab " once the reference is dropped, so the paragraph reads "ab late" and
  // the anchor follows the space.
  const auto doc = document("<w:p>" + run("a&nbsp;b ") + "<w:commentRangeStart w:id=\"2\"/>" + run("late") +
                            "<w:commentRangeEnd w:id=\"2\"/></w:p>");
  const auto read =
      read_docx_comments(doc, comments(comment_xml("1", "x&nbsp;y") + comment_xml("2", "after")), "");
  ASSERT_EQ(read.size(), 2u);
  // Comment 1 comes first in the list but has no anchor, so it is sorted behind comment 2.
  EXPECT_EQ(read[0].messages[0].text, "after");
  EXPECT_EQ(read[0].paragraph_text, "ab late");
  EXPECT_EQ(read[0].quote, "late");
  EXPECT_EQ(read[1].messages[0].text, "xy");
  // An attribute that cannot be unescaped is kept as written.
  const auto named = read_docx_comments(
      doc, comments(R"(<w:comment w:id="2" w:author="A&nbsp;B &amp; C"><w:p><w:r><w:t>t</w:t></w:r></w:p></w:comment>)"),
      "");
  ASSERT_EQ(named.size(), 1u);
  // One bad reference keeps the whole attribute raw, so even the valid &amp; beside it stays
  // undecoded. In element text only the bad reference is lost.
  EXPECT_EQ(named[0].messages[0].author, "A&nbsp;B &amp; C");
  EXPECT_EQ(read[0].messages[0].author, "Ann");
  const auto odt = read_odt_comments(
      R"(<office:document-content xmlns:office="o" xmlns:text="t"><office:body><office:text>)"
      R"(<text:p>a&nbsp;b<office:annotation><text:p>c&nbsp;d</text:p></office:annotation></text:p>)"
      R"(</office:text></office:body></office:document-content>)");
  ASSERT_EQ(odt.size(), 1u);
  // The annotation stands inside the paragraph, yet its "cd" belongs to the comment and is kept
  // out of the paragraph's text.
  EXPECT_EQ(odt[0].paragraph_text, "ab");
  EXPECT_EQ(odt[0].messages[0].text, "cd");
}

// Only text and references are text: a CDATA section adds nothing to a paragraph or a comment.
TEST(DocxComments, CdataSectionsAddNoText) {
  const auto doc = document("<w:p>" + run("a<![CDATA[ hidden ]]>b ") + "<w:commentRangeStart w:id=\"1\"/>" +
                            run("c") + "<w:commentRangeEnd w:id=\"1\"/></w:p>");
  const auto read = read_docx_comments(doc, comments(comment_xml("1", "x<![CDATA[ more]]>y")), "");
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].paragraph_text, "ab c");
  // The text before the range is "ab ", three characters. If the eight characters of the CDATA
  // section counted, the start would be 11.
  EXPECT_EQ(read[0].start, 3u);
  EXPECT_EQ(read[0].messages[0].text, "xy");
  const auto odt = read_odt_comments(
      R"(<office:document-content xmlns:office="o" xmlns:text="t"><office:body><office:text>)"
      R"(<text:p>a<![CDATA[z]]>b<office:annotation><text:p>c<![CDATA[z]]>d</text:p></office:annotation></text:p>)"
      R"(</office:text></office:body></office:document-content>)");
  ASSERT_EQ(odt.size(), 1u);
  EXPECT_EQ(odt[0].paragraph_text, "ab");
  EXPECT_EQ(odt[0].messages[0].text, "cd");
}

// An empty element is neither a start nor an end: an empty comment, text run, tab-stop list,
// annotation, creator or date begins and ends nothing, and only the elements read as empty
// (paragraphs, tabs, range marks, spaces) count in that form.
TEST(ManuscriptComments, EmptyElementsStartAndEndNothing) {
  // The empty w:t stands inside an open one: taken as an end, it would lose the "b". The empty
  // tab-stop list comes before a real tab: taken as a start, it would leave the reader inside a
  // list that never closes, and the tab would be skipped as a stop.
  const auto docx = read_docx_comments(
      document("<w:p><w:r><w:t>a<w:t/>b</w:t></w:r><w:pPr><w:tabs/></w:pPr><w:r><w:tab/></w:r>"
               "<w:commentRangeStart w:id=\"1\"/>" +
               run("c") + "<w:commentRangeEnd w:id=\"1\"/></w:p>"),
      comments("<w:comment w:id=\"7\" w:author=\"Nobody\"/>" + comment_xml("1", "kept")), "");
  // Comment 7 has no content and leaves no entry, not even at the end where comments without an
  // anchor go.
  ASSERT_EQ(docx.size(), 1u);
  EXPECT_EQ(docx[0].messages[0].text, "kept");
  EXPECT_EQ(docx[0].paragraph_text, "ab\tc");
  // The letters "ab" and the tab make three characters before the range.
  EXPECT_EQ(docx[0].start, 3u);

  // The empty date stands in the middle of the creator's name. It must neither end the name nor
  // start a date, which is why the author comes out as "Bob".
  const auto odt = read_odt_comments(
      R"(<office:document-content xmlns:office="o" xmlns:text="t" xmlns:dc="dc"><office:body><office:text>)"
      R"(<text:p>a<office:annotation/>b<office:annotation><dc:creator>Bo<dc:date/>b</dc:creator>)"
      R"(<text:p>x</text:p></office:annotation>c<office:annotation office:name="odf-2"><text:p>y</text:p>)"
      R"(</office:annotation></text:p></office:text></office:body></office:document-content>)");
  // The empty annotation takes no number: the unnamed one is "odf-1", so the one named "odf-2"
  // is a comment of its own.
  ASSERT_EQ(odt.size(), 2u);
  EXPECT_EQ(odt[0].messages[0].text, "x");
  EXPECT_EQ(odt[0].messages[0].author, "Bob");
  // Both "a" and "b" stand before this annotation; the empty one between them adds no text and
  // splits nothing.
  EXPECT_EQ(odt[0].start, 2u);
  EXPECT_EQ(odt[1].messages[0].text, "y");
}

// The line breaks in this literal fall between blocks, outside any paragraph or heading, so they
// add nothing to the expected texts. The three annotations differ in form: a bare point with a
// creator and a date, a named range with an end mark, and a bare point whose resolved mark is "1".
const char* kOdt = R"(<office:document-content xmlns:office="o" xmlns:text="t" xmlns:dc="dc">
<office:body><office:text><text:tracked-changes><text:changed-region><text:deletion><text:p>gone words</text:p></text:deletion></text:changed-region></text:tracked-changes>
<text:p>One<text:note><text:note-citation>1</text:note-citation><text:note-body><text:p>Note.</text:p></text:note-body></text:note> two<office:annotation><dc:creator> Bo </dc:creator><dc:date>2024-05-06T07:08:09</dc:date><text:p>first</text:p><text:p/><text:p>line</text:p></office:annotation></text:p>
<text:h>Three<text:s text:c="3"/><office:annotation office:name="n1" office:resolved="true"><dc:creator>Cy</dc:creator><text:p>named</text:p></office:annotation>four<office:annotation-end office:name="n1"/> five</text:h>
<text:p>x<office:annotation office:resolved="1"><text:p>third</text:p></office:annotation></text:p>
</office:text></office:body></office:document-content>)";

TEST(OdtComments, AnnotationsAnchorsAndSkippedParts) {
  const auto read = read_odt_comments(kOdt);
  ASSERT_EQ(read.size(), 3u);
  // Note citations and tracked deletions add no text; the note's own paragraph is apart.
  EXPECT_EQ(read[0].paragraph_text, "One two");
  EXPECT_EQ(read[0].quote, "");
  // The annotation stands behind "One two", so its start equals the length of that text: 7, with
  // neither the citation "1" nor the note's text counted.
  EXPECT_EQ(read[0].start, 7u);
  EXPECT_EQ(read[0].messages[0].author, "Bo");
  // The paragraphs of an annotation are joined with a line break, and the empty paragraph between
  // the two adds no blank line.
  EXPECT_EQ(read[0].messages[0].text, "first\nline");
  // The date is passed on as written; no time zone is added to one that has none.
  EXPECT_EQ(read[0].messages[0].at, "2024-05-06T07:08:09");
  EXPECT_EQ(read[1].paragraph_text, "Three   four five");
  // The end mark with the same name, n1, closes the range, so " five" stays out of the quote. The
  // three spaces before "four" come from a single element with a count of 3.
  EXPECT_EQ(read[1].quote, "four");
  EXPECT_TRUE(read[1].resolved);
  EXPECT_FALSE(read[1].messages[0].at.has_value());
  EXPECT_EQ(read[2].messages[0].text, "third");
  EXPECT_FALSE(read[2].resolved);  // only "true" marks an annotation resolved
}

TEST(OdtComments, RepeatedSpacesAreCountedWithinThePartsBudget) {
  std::string last_message;
  // Returns how many spaces the count gave, which is the paragraph's length less its "a" and "b".
  // It also leaves the annotation's text in last_message, so that variable speaks for the latest
  // call only and must be read before the next one.
  const auto spaces_of = [&](const std::string& count) {
    const auto read = read_odt_comments(
        R"(<office:document-content xmlns:office="o" xmlns:text="t"><office:body><office:text><text:p>a)" +
        (count == "none" ? std::string("<text:s/>") : "<text:s text:c=\"" + count + "\"/>") +
        R"(b<office:annotation><text:p>c<text:s text:c="+2"/>d</text:p></office:annotation></text:p>)"
        R"(</office:text></office:body></office:document-content>)");
    EXPECT_EQ(read.size(), 1u);
    // EXPECT does not stop the lambda when nothing was read, so the empty case is guarded here and
    // below.
    if (!read.empty()) last_message = read[0].messages[0].text;
    return read.empty() ? std::string::npos : read[0].paragraph_text.size() - 2;
  };
  // Leading zeros and a plus sign are accepted, and 0 means no space at all. A missing count, a
  // word, a negative number or one too large for 64 bits falls back to a single space.
  for (const auto& [count, spaces] : std::vector<std::pair<std::string, std::size_t>>{
           {"1500", 1500}, {"0000000005", 5}, {"+3", 3}, {"0", 0}, {"none", 1}, {"x", 1}, {"-2", 1},
           {"99999999999999999999", 1}}) {
    EXPECT_EQ(spaces_of(count), spaces) << count;
    EXPECT_EQ(last_message, "c  d") << count;
  }
  // A tiny part asking for billions of spaces gets the document reader's budget, not gigabytes,
  // and the spaces of the whole part share it.
  EXPECT_EQ(spaces_of("4000000000"), std::size_t{16} * 1024 * 1024);
  // The paragraph's spaces are read first and use up the budget, so the two asked for inside the
  // annotation are no longer granted: "cd" instead of "c  d".
  EXPECT_EQ(last_message, "cd");
}

// A book of chapters holding paragraphs; ids are "<chapter>.<n>".
model::Book book_of(std::vector<std::pair<std::string, std::vector<std::string>>> chapters) {
  model::Book book;
  for (const auto& [title, texts] : chapters) {
    model::Chapter chapter;
    // The id is taken from the size before the chapter is added, so the first chapter is c0 and
    // its third paragraph c0.2. The expected blocks below depend on this numbering.
    chapter.id = "c" + std::to_string(book.sections.size());
    chapter.title = title;
    for (const auto& text : texts) {
      model::Paragraph paragraph;
      paragraph.id = chapter.id + "." + std::to_string(chapter.nodes.size());
      paragraph.runs.push_back(model::TextRun{.text = text});
      chapter.nodes.push_back(paragraph);
    }
    book.sections.push_back(chapter);
  }
  return book;
}

ManuscriptComment source(std::string paragraph, std::string quote, std::uint32_t start = 0,
                         std::uint32_t occurrence = 0, std::string text = "note") {
  // Filled by position, so the values must keep the order of the struct's fields. The thread has
  // one message, from Ann and without a date, and is unresolved.
  return {std::move(paragraph), std::move(quote), {{"Ann", std::move(text), std::nullopt}}, start, occurrence, false};
}

// Each case hands a whole list of comments to the placement and checks the last one; the comments
// before it are there to move the cursor from which a quote is searched.
TEST(CommentPlacement, RulesInOrder) {
  struct Case {
    const char* what;
    std::vector<ManuscriptComment> read;
    std::string block;  // of the last comment; "" when it is dropped
    // Offsets within the block, the end exclusive: "one" at 8 ends at 11.
    std::uint32_t start = 0, end = 0;
    std::uint32_t dropped = 0;
  };
  // The first chapter's paragraphs are c0.0 to c0.6. They repeat on purpose: three are alike, and
  // "one" occurs in both c0.3 and c0.6.
  const auto book = book_of({{"Opening", {"Same.", "Same.", "Same.", "one two one", "ab xx ab", "Later text here", "one more time"}},
                             {"Empty", {}},
                             {"Smile", {"hi \U0001F600"}}});
  // In "ab xx ab" the quote stands at 0 and 6, both 3 away from the source offset 3, and the first
  // wins. The quote "one " would also fit c0.3, but the comment before it sits on c0.5, so the
  // search goes on from there and finds c0.6. The quote "xx" does occur in c0.4 and is still not
  // searched for, being too short to tell one block from another.
  const std::vector<Case> cases = {
      {"the third paragraph of three alike", {source("Same.", "", 0, 2)}, "c0.2", 0, 5},
      {"nearest hit to the source offset", {source("one two one", "one", 8)}, "c0.3", 8, 11},
      {"equally near: the first hit", {source("ab xx ab", "ab", 3)}, "c0.4", 0, 2},
      {"an edited paragraph found by its quote after the cursor",
       {source("Same.", "", 0, 0), source("Later text, edited", "text")}, "c0.5", 6, 10},
      {"a quote found first at or after the block of the comment before",
       {source("Later text here", ""), source("edited", "one ")}, "c0.6", 0, 4},
      {"a two-character quote finds no block", {source("edited", "xx")}, "", 0, 0, 1},
      {"a commented heading lands on its chapter's first block", {source("Opening", "Open")}, "c0.0", 0, 0},
      {"a chapter without blocks takes nothing", {source("Empty", "")}, "", 0, 0, 1},
      {"an empty quote covers the block, emoji counting two", {source("hi \U0001F600", "")}, "c2.0", 0, 5},
      {"a blank comment vanishes uncounted", {source("Same.", "", 0, 0, "  ")}, "", 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case makes its own call, so no cursor position carries over from the case before.
    const auto placed = attach_manuscript_comments(c.read, book);
    // Checked before the branch on the block, because the count is what tells a comment that found
    // no place (1) from a blank one (0); both leave no comment behind.
    EXPECT_EQ(placed.dropped, c.dropped);
    if (c.block.empty()) {
      EXPECT_TRUE(placed.comments.empty());
      continue;
    }
    ASSERT_FALSE(placed.comments.empty());
    const auto& last = placed.comments.back();
    EXPECT_EQ(last.block_id, c.block);
    EXPECT_EQ(last.start, c.start);
    EXPECT_EQ(last.end, c.end);
    EXPECT_EQ(last.messages, c.read.back().messages);
  }
}

// Neither path exists. A DOCX that cannot be opened gives no comments instead of an error, and a
// Markdown manuscript reports none as dropped.
TEST(CommentPlacement, OnlyDocxAndOdtHaveComments) {
  EXPECT_TRUE(read_manuscript_comments("/nonexistent.docx", "docx", {}).comments.empty());
  EXPECT_EQ(read_manuscript_comments("/nonexistent.md", "markdown", {}).dropped, 0u);
}

// Headings and text blocks are collected into two lists. The walk goes down into a volume, whose
// sections count as if they stood in the book itself.
TEST(CommentPlacement, TargetsWalkVolumesAndSkipPartsBlocks) {
  model::Volume volume;
  model::Part part;
  part.id = "p";
  part.title = " Part  One ";
  volume.sections.push_back(part);
  auto inner = book_of({{"In", {"  ", "Text"}}});
  volume.sections.push_back(inner.sections.front());
  model::FrontMatterBlock untitled;
  untitled.id = "f";
  const auto targets = collect_comment_targets({volume, untitled});
  // The part and the chapter inside the volume are listed. The volume and the front-matter page,
  // which were given no title, are not.
  ASSERT_EQ(targets.sections.size(), 2u);
  // The title is trimmed and its double space folded, so that it can be compared with a heading
  // whose white space differs.
  EXPECT_EQ(targets.sections[0].normalized_title, "Part One");
  EXPECT_FALSE(targets.sections[0].first_block_id);
  EXPECT_EQ(targets.sections[1].first_block_id, "c0.0");  // the blank block is still the first
  // The blank block can be the landing place of a heading's comment, but it is no target for a
  // search by text.
  ASSERT_EQ(targets.blocks.size(), 1u);
  EXPECT_EQ(targets.blocks[0].block_id, "c0.1");
}

}  // namespace
}  // namespace sorvel::importers
