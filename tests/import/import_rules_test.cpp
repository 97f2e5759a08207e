// The text rules of the importers: headings, titles from file names, plain-text chapters,
// Markdown structure and the DOCX body and note readers.
#include <gtest/gtest.h>

#include <tuple>

#include "src/import/assembly/heading_classify.hpp"
#include "src/import/assembly/manuscript_preparation.hpp"
#include "src/import/assembly/title_from_filename.hpp"
#include "src/import/docx_importer/docx_body_reader.hpp"
#include "src/import/formats/package_helpers.hpp"
#include "src/import/formats/text_importer.hpp"
#include "src/import/import_types.hpp"
#include "tests/support/icu_default_locale.hpp"

namespace sorvel::importers {
namespace {

// A division word counts alone or with a number in digits, Roman numerals or words, the space
// being optional: "Chapter 12" and "chapter12" both pass. More words right after the number spoil
// it, as in "Chapter Seven Seas", unless a mark sets the title off, as in "Chapter 3: The Storm".
// A bare numeral passes as "XII" but not as "xii", and bare digits pass with four ("2024") but not
// with five ("12345").
TEST(HeadingRules, ClassifiesDivisionHeadings) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"Prologue", true},
      {"  EPILOG  ", true},
      {"Prologue.", false},
      {"Chapter", true},
      {" Part ", true},
      {"Chapter 12", true},
      {"chapter12", true},
      {"CHAPTER iv", true},
      {"Part One", true},
      {"Book twenty-one", true},
      {"Chapter 3: The Storm", true},
      {"Part II — Winter", true},
      {"Kapitel 7. Heimkehr", true},
      {"Chapter Seven Seas", false},
      {"Parti", true},
      {"Bookkeeping", false},
      {"XII", true},
      {"IV.", true},
      {"12.\u00a0.", true},
      {"12", true},
      {"2024", true},
      {"xii", false},
      {"12345", false},
      {"MMMDCCCLXXX", false},
      {"", false},
  };
  // EXPECT lets the loop go on after a failing row, and the streamed text is what tells which row
  // failed, since all rows share this one line.
  for (const auto& [text, expected] : cases) EXPECT_EQ(classify_heading_text(text), expected) << text;
}

// Five functions judge the same line independently, so the rows pin where they part ways: "Part
// II: The Return" looks like a title line but is no part heading, because that one wants the
// division word and number with nothing after them.
TEST(HeadingRules, PartsNumbersUnnumberedChaptersAndTitleLines) {
  // Rows below are filled by position and the five flags share one type, so reordering these
  // fields would still compile while changing what every row claims.
  struct Case {
    std::string text;
    bool part, number_word, unnumbered, title_line, scene_break;
  };
  // Near misses sit side by side: "Twenty-One" is a number word and "twenty--one" is not; "*-*" is
  // a scene break, while the shorter "**" is taken for a possible title. No row expects a line to
  // be both a title line and a scene break.
  const Case cases[] = {
      {"Part\u00A02", true, false, false, true, false},
      {"Part-2", false, false, false, true, false},
      {"book iv", true, false, false, true, false},
      {"Book IV.", false, false, false, true, false},
      {"Parte uno", true, false, false, true, false},
      {"Part II: The Return", false, false, false, true, false},
      {"Osa 4", true, false, false, true, false},
      {"Twenty-One", false, true, false, true, false},
      {"twenty--one", false, false, false, true, false},
      {"Prologue", false, false, true, true, false},
      {"Epilogue", false, false, false, true, false},
      {"  Avant-propos ", false, false, true, true, false},
      {"\u201CRun,\u201D she said", false, false, false, false, false},
      {"It was late.", false, false, false, false, false},
      {"Chapter 3.", false, false, false, true, false},
      {"* * *", false, false, false, false, true},
      {"\u00A7", false, false, false, false, true},
      {"**", false, false, false, true, false},
      {"*-*", false, false, false, false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_part_heading(c.text), c.part) << c.text;
    EXPECT_EQ(is_number_word(c.text), c.number_word) << c.text;
    EXPECT_EQ(is_unnumbered_chapter_title(c.text), c.unnumbered) << c.text;
    EXPECT_EQ(looks_like_chapter_title(c.text), c.title_line) << c.text;
    EXPECT_EQ(is_scene_break_text(c.text), c.scene_break) << c.text;
  }
}

// Headings lower-case the same whatever locale the process runs under: Turkish maps "I" to a
// dotless "ı", which would hide "PART I" and "INTERLUDE".
TEST(HeadingRules, LowerCasingIgnoresTheDefaultLocale) {
  // The three calls must happen inside the lambda, because that is where the Turkish default is in
  // force; only their results are carried out and compared.
  const auto [part, interlude, accented] = test_support::with_icu_default_locale(icu::Locale("tr", "TR"), [] {
    return std::tuple(is_part_heading("PART I"), lower_unicode("INTERLUDE"), lower_unicode("\u00C9T\u00C9"));
  });
  // The "I" of "PART I" is the numeral itself, so a dotless result would leave the division word
  // without a number.
  EXPECT_TRUE(part);
  EXPECT_EQ(interlude, "interlude");
  // The accented capitals must be lowered too, so a routine that handles only ASCII letters would
  // not pass here.
  EXPECT_EQ(accented, "\u00E9t\u00E9");
}

// A line in capitals is one whatever the user's locale: Greek upper-casing there drops the
// tonos of capitals that already stand as written.
TEST(PlainText, CapitalsIgnoreTheDefaultLocale) {
  const auto chapters = test_support::with_icu_default_locale(icu::Locale("el", "GR"), [] {
    // The capitals line stands after a blank line and below some opening text. The opening becomes
    // a chapter under the fallback title, which puts the Greek heading at index 1.
    return split_text_into_chapters("Opening.\n\n\u0386\u039D\u039F\u0399\u039E\u0397\nText.\n", true,
                                    "Untitled");
  });
  // This has to stop the test on failure, since the next line indexes the second element.
  ASSERT_EQ(chapters.size(), 2u);
  EXPECT_EQ(std::get<model::Chapter>(chapters[1]).title, "\u0386\u039D\u039F\u0399\u039E\u0397");
}

// Copy and version marks are peeled from the end one after another, so "Manuscript_final_v3" loses
// "v3" and then "final". The peeling is bounded: of five "(copy)" marks four go and one stays.
// Whether a mark goes also depends on the words before it: "final" leaves "My Storm final" but
// stays in "The Storm final" and "It final". A name of white space alone gives an empty title.
TEST(HeadingRules, TitlesFromFileNames) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"My Novel (copy)", "My Novel"},
      {"My Novel (2)", "My Novel"},
      {"My Novel copy 2", "My Novel"},
      {"Manuscript_final_v3", "Manuscript"},
      {"The Storm final", "The Storm final"},
      {"My Storm final", "My Storm"},
      {"It final", "It final"},
      {"Book 2", "Book 2"},
      {"Draft", "Draft"},
      {"a (copy)", "a (copy)"},
      {"My Novel\u3000(copy)", "My Novel"},
      {"Le\u00a0Mans final", "Le\u00a0Mans final"},
      {"   ", ""},
      {"Novel (copy) (copy) (copy) (copy) (copy)", "Novel (copy)"},
  };
  for (const auto& [name, title] : cases) EXPECT_EQ(title_from_filename(name), title) << name;

  using Split = std::optional<std::pair<std::string_view, std::string_view>>;
  // Space, underscore and hyphen all separate, and the last one in the name wins whichever it is.
  // The parentheses around the expected value are needed because the preprocessor would otherwise
  // take the comma inside the braces for one between macro arguments.
  EXPECT_EQ(split_at_last_separator("My Novel_final-v3"), (Split{{"My Novel_final", "v3"}}));
  // The period ends the name, so nothing would stand after a split and the result is empty.
  EXPECT_EQ(split_at_last_separator("Novel."), Split{});
  EXPECT_EQ(split_at_last_separator("Novel\u00a0copy"), Split{});  // only the ASCII space separates words
  // Trailing punctuation and spaces are trimmed from the part before it is returned.
  EXPECT_EQ(meaningful_title_part("The Storm, "), std::optional<std::string>("The Storm"));
  EXPECT_EQ(meaningful_title_part("The\u00a0a_"), std::nullopt);  // articles only
  EXPECT_EQ(meaningful_title_part("\u00e9 ."), std::nullopt);     // one character
}

// Surrounding white space is ignored, Unicode spaces included, but letter case is not: "Never" is
// no known word and falls back to Automatic, just as an absent value does. A caller therefore gets
// no sign that a word was not recognised.
TEST(HeadingRules, ChapterSplitWords) {
  EXPECT_EQ(chapter_split_from_text(" never "), ChapterSplit::Never);
  EXPECT_EQ(chapter_split_from_text("\u00a0heading1\u3000"), ChapterSplit::Heading1);
  EXPECT_EQ(chapter_split_from_text("Never"), ChapterSplit::Automatic);
  EXPECT_EQ(chapter_split_from_text("heading2"), ChapterSplit::Heading2);
  EXPECT_EQ(chapter_split_from_text(std::nullopt), ChapterSplit::Automatic);
}

// Chapter titles and paragraph texts, "title: p1 | p2" per chapter.
std::vector<std::string> outline(const std::vector<model::Section>& sections) {
  std::vector<std::string> lines;
  for (const auto& section : sections) {
    // std::get throws when the section holds another alternative, so a section that is not a
    // chapter fails the calling test instead of being skipped.
    const auto& chapter = std::get<model::Chapter>(section);
    // A chapter without a number prints as "#0", which keeps it apart from the expected numbers,
    // as those start at 1. A chapter "Untitled" numbered 1 with the paragraph "Opening." gives
    // "Untitled#1: Opening. |".
    std::string line = chapter.title + "#" + std::to_string(chapter.chapter_number.value_or(0)) + ":";
    for (const auto& node : chapter.nodes)
      line += " " + std::get<model::Paragraph>(node).runs.at(0).text + " |";
    lines.push_back(line);
  }
  return lines;
}

// The sample mixes a byte order mark, CRLF and LF line ends, runs of blank lines and indented
// lines, and none of these may show up in a title or paragraph.
TEST(PlainText, SplitsChaptersAndJoinsLines) {
  const std::string text =
      "\xEF\xBB\xBF"
      "Opening words\r\nstill opening\n\n\n"
      "CHAPTER ONE\nIt began.\n   An indented line starts a paragraph.\n"
      "THE END.\n\nPrologue\nChapter 2: Onward\n  Chapter 3\n";
  // "CHAPTER ONE" follows blank lines and opens a chapter, whereas "THE END." follows text
  // directly and joins that paragraph. "Chapter 2: Onward" opens a chapter right below "Prologue",
  // leaving that one empty. The indented "Chapter 3" is read as a paragraph, not as a heading.
  const std::vector<std::string> expected = {
      "Untitled#1: Opening words still opening |",
      "CHAPTER ONE#2: It began. | An indented line starts a paragraph. THE END. |",
      "Prologue#3:",
      "Chapter 2: Onward#4: Chapter 3 |",
  };
  EXPECT_EQ(outline(split_text_into_chapters(text, true, "Untitled")), expected);
  // With splitting off, even a line that would be a heading is body text, and the whole file is
  // one chapter under the title passed in.
  EXPECT_EQ(outline(split_text_into_chapters("PROLOGUE\nText.\n", false, "Book")),
            std::vector<std::string>{"Book#1: PROLOGUE Text. |"});
  // Text with nothing but white space gives no chapters at all, not a single empty one.
  EXPECT_TRUE(split_text_into_chapters(" \n\n", true, "Untitled").empty());
  // Any Unicode white space may follow the division word.
  EXPECT_EQ(outline(split_text_into_chapters("Chapter\u00A012\nOne.\n\nPart\u30002\nTwo.\n", true, "Book")),
            (std::vector<std::string>{"Chapter\u00A012#1: One. |", "Part\u30002#2: Two. |"}));
  // Every alphabetic character counts towards the three letters of a line in capitals, the
  // letter-like Roman numerals among them.
  EXPECT_EQ(outline(split_text_into_chapters("Opening.\n\n\u2160\u2161\u2162\nText.\n", true, "Untitled")),
            (std::vector<std::string>{"Untitled#1: Opening. |", "\u2160\u2161\u2162#2: Text. |"}));
}

// The DOCX body: one line per block, runs in brackets with their marks.
std::string describe(const std::vector<ImportedBlock>& blocks) {
  std::string out;
  for (const auto& block : blocks) {
    // A table is written as one line and the loop moves on; anything else must be a paragraph,
    // since the std::get further down throws on other alternatives.
    if (const auto* table = std::get_if<ImportedTable>(&block)) {
      out += "table";
      for (const auto& row : table->rows) {
        out += row.header_row ? " H[" : " [";
        for (const auto& cell : row.cells) {
          std::string joined;
          // A cell may hold several texts, from its own paragraphs or from a table nested in it;
          // they are joined with one space, so "Ann" and "inner" print as "Ann inner;".
          for (const auto& t : cell.texts) joined += (joined.empty() ? "" : " ") + t;
          out += joined + ";";
        }
        out += "]";
      }
      out += "\n";
      continue;
    }
    const auto& p = std::get<ImportedParagraph>(block);
    out += "p";
    // Optional values are printed only when set, so an expected line also proves that whatever it
    // does not mention is absent. The drop cap is not printed, so a test that cares about it has
    // to read the field itself.
    if (p.style_id) out += " style=" + *p.style_id;
    if (p.page_break_before) out += " break";
    if (p.list_ref) out += " list=" + p.list_ref->numbering_id + "/" + std::to_string(p.list_ref->level);
    for (const auto& r : p.runs) {
      out += " [" + r.text;
      if (r.bold) out += " b";
      if (r.italic) out += " i";
      if (r.color) out += " " + *r.color;
      if (r.size) out += " sz" + std::to_string(*r.size);
      if (r.link_relationship) out += " rel=" + *r.link_relationship;
      if (r.link_target) out += " url=" + *r.link_target;
      if (r.footnote_id) out += " fn=" + *r.footnote_id;
      out += "]";
    }
    for (const auto& ref : p.image_refs) out += " img=" + ref;
    out += "\n";
  }
  return out;
}

TEST(DocxBody, ReadsParagraphsRunsAndTables) {
  // Each paragraph exercises one rule. Numbering without a numId gives no list, a run with no
  // content disappears, and a colour of "auto" or a size of "12.5" leaves that field unset. A
  // hyperlink element keeps its relationship id, while a HYPERLINK field yields the address from
  // its instruction text.
  const std::string xml = R"(<w:document xmlns:w="w" xmlns:r="r"><w:body>
<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:r><w:t>Chapter One</w:t></w:r></w:p>
<w:p><w:r><w:rPr><w:b/><w:color w:val="FF0000"/><w:sz w:val="24"/></w:rPr><w:t>A</w:t><w:tab/><w:t>B</w:t><w:br/><w:t>C</w:t></w:r>
<w:r><w:rPr><w:b w:val="0"/><w:i w:val="off"/><w:color w:val="auto"/><w:sz w:val="12.5"/></w:rPr><w:t xml:space="preserve"> x &amp; y</w:t></w:r>
<w:r><w:rPr><w:vertAlign w:val="superscript"/></w:rPr><w:footnoteReference w:id="2"/></w:r><w:r></w:r></w:p>
<w:p><w:pPr><w:numPr><w:ilvl w:val="1"/><w:numId w:val="7"/></w:numPr></w:pPr><w:r><w:t>item</w:t></w:r></w:p>
<w:p><w:pPr><w:numPr><w:ilvl w:val="1"/></w:numPr></w:pPr><w:r><w:t>no list</w:t></w:r></w:p>
<w:p><w:hyperlink r:id="rId5"><w:r><w:t>link</w:t></w:r></w:hyperlink>
<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText> HYPERLINK "http://a.example/" \o "tip" </w:instrText></w:r>
<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>field</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>
<w:p><w:r><w:t>before</w:t><w:br w:type="page"/></w:r></w:p><w:p/>
<w:p><w:r><w:t>  </w:t><w:br w:type="page"/></w:r></w:p>
<w:p><w:r><w:br w:type="page"/><w:t>after</w:t></w:r><w:r><w:drawing><wp:docPr descr="A map"/><a:blip r:embed="rId9"/></w:drawing></w:r></w:p>
<w:tbl><w:tr><w:trPr><w:tblHeader/></w:trPr><w:tc><w:p><w:r><w:t>Name</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>Age</w:t></w:r></w:p></w:tc></w:tr>
<w:tr><w:tc><w:p><w:r><w:t>Ann</w:t></w:r></w:p><w:tbl><w:tr><w:tc><w:p><w:r><w:t>inner</w:t></w:r></w:p></w:tc></w:tr></w:tbl></w:tc><w:tc><w:p><w:r><w:t>30</w:t></w:r></w:p></w:tc></w:tr></w:tbl>
</w:body></w:document>)";
  TrackedChangeCounts counts;
  // A page break after real text moves to the next paragraph: "before" prints without one and the
  // empty paragraph behind it prints as "p break". A break after white space alone, or ahead of
  // the text, belongs to its own paragraph, as with "[  ]" and "[after]".
  const std::string expected =
      "p style=Heading1 [Chapter One]\n"
      "p [A BC b #FF0000 sz24] [ x & y i] [ fn=2]\n"
      "p list=7/1 [item]\n"
      "p [no list]\n"
      "p [link rel=rId5] [field url=http://a.example/]\n"
      "p [before]\n"
      "p break\n"
      "p break [  ]\n"
      "p break [after] img=rId9\n"
      "table H[Name;Age;] [Ann inner;30;]\n";
  EXPECT_EQ(describe(*read_docx_body(xml, counts)), expected);
  // Both counts are unsigned, so a zero sum shows that ordinary markup left each of them at zero.
  EXPECT_EQ(counts.insertions + counts.deletions, 0u);
}

// A drop cap and a header row, once switched on, stay on whatever a later element says.
TEST(DocxBody, DropCapAndHeaderRowAreOnlyEverSet) {
  TrackedChangeCounts counts;
  const auto blocks = read_docx_body(
      R"(<w:body><w:p><w:pPr><w:framePr w:dropCap="margin"/><w:framePr w:dropCap="none"/><w:framePr/></w:pPr>)"
      R"(<w:r><w:t>O</w:t></w:r></w:p><w:p><w:pPr><w:framePr w:dropCap="none"/></w:pPr><w:r><w:t>n</w:t></w:r></w:p>)"
      R"(<w:tbl><w:tr><w:trPr><w:tblHeader/><w:tblHeader w:val="0"/></w:trPr><w:tc><w:p><w:r><w:t>H</w:t></w:r></w:p></w:tc></w:tr>)"
      R"(<w:tr><w:trPr><w:tblHeader w:val="false"/></w:trPr><w:tc><w:p><w:r><w:t>b</w:t></w:r></w:p></w:tc></w:tr></w:tbl></w:body>)",
      counts);
  ASSERT_TRUE(blocks);
  // The lines below index the blocks directly, so the two paragraphs and the table must be there
  // before they run.
  ASSERT_EQ(blocks->size(), 3u);
  EXPECT_TRUE(std::get<ImportedParagraph>((*blocks)[0]).drop_cap);
  EXPECT_FALSE(std::get<ImportedParagraph>((*blocks)[1]).drop_cap);
  // Only the table's line is compared, because the paragraphs before it were checked by field.
  // Were no table present, find would return npos and substr would throw, which also fails the
  // test.
  EXPECT_EQ(describe(*blocks).substr(describe(*blocks).find("table")), "table H[H;] [b;]\n");
}

TEST(DocxBody, CountsTrackedChangesAndKeepsWhatWasReadBeforeDamage) {
  TrackedChangeCounts counts;
  // Empty elements such as w:del count like full ones, and inserted text is kept as ordinary text.
  // The closing w:x matches nothing open, so reading stops there; the paragraph with "broken" has
  // not been closed by then and is dropped, while the finished one before it survives.
  const auto blocks = read_docx_body(
      "<w:body><w:p><w:ins><w:r><w:t>new</w:t></w:r></w:ins><w:del/><x:moveTo/><w:moveFrom/></w:p>"
      "<w:p><w:r><w:t>broken</w:t></w:r></w:x></w:body>",
      counts);
  EXPECT_EQ(counts.insertions, 1u);  // x:moveTo is not a Word element
  // One comes from w:del and one from w:moveFrom.
  EXPECT_EQ(counts.deletions, 2u);
  ASSERT_TRUE(blocks);  // damage ends the pass quietly
  EXPECT_EQ(describe(*blocks), "p [new]\n");
}

// Insertions and deletions count under any prefix; moves only bare or under exactly "w".
TEST(DocxBody, WhichNamesCountAsTrackedChanges) {
  // For insertions and deletions only the part after the last colon matters, so "a:b:del" counts.
  // That part must match in full: "w:insert" begins with "ins" and still counts for nothing.
  const struct {
    std::string_view name;
    std::uint64_t insertions, deletions;
  } cases[] = {{"a:ins", 1, 0},    {"a:b:del", 0, 1},    {"moveTo", 1, 0},      {"w:moveFrom", 0, 1},
               {"x:moveTo", 0, 0}, {"w:x:moveTo", 0, 0}, {"ww:moveFrom", 0, 0}, {"w:insert", 0, 0}};
  for (const auto& c : cases) {
    // Each row needs fresh counts, because the function adds to whatever the structure already
    // holds.
    TrackedChangeCounts counts;
    count_tracked_change(counts, c.name);
    EXPECT_EQ(counts.insertions, c.insertions) << c.name;
    EXPECT_EQ(counts.deletions, c.deletions) << c.name;
  }
}

// Notes are keyed by their id as text, and each w:p inside a note becomes a paragraph of its own.
// The leading spaces of "  First" are kept.
TEST(DocxNotes, SkipsSeparatorsAndKeepsNotes) {
  TrackedChangeCounts counts;
  const auto notes = read_docx_notes(
      R"(<w:footnotes><w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>
<w:footnote w:type="continuationSeparator" w:id="0"><w:p><w:r><w:continuationSeparator/></w:r></w:p></w:footnote>
<w:footnote w:id="1"><w:p><w:r><w:rPr><w:i/></w:rPr><w:t>  First</w:t></w:r></w:p><w:p><w:r><w:t>Second</w:t></w:r></w:p></w:footnote>
<w:footnote w:id="2"><w:p><w:r><w:t>Two</w:t></w:r></w:p></w:footnote></w:footnotes>)",
      "footnote", counts);
  // Four notes go in; those with ids -1 and 0 are dropped for being separators, leaving "1" and
  // "2".
  ASSERT_EQ(notes.size(), 2u);
  ASSERT_EQ(notes.at("1").size(), 2u);
  EXPECT_EQ(notes.at("1")[0].runs.at(0).text, "  First");
  EXPECT_TRUE(notes.at("1")[0].runs.at(0).italic);
  EXPECT_EQ(notes.at("2")[0].text(), "Two");
}

// A separator mark anywhere flags the note; marks reach the open run only inside run properties.
TEST(DocxNotes, NoteRunProperty) {
  // The optional starts with a run in it, which stands for a run that is open; the marks below
  // have something to land on.
  std::optional<ImportedRun> run = ImportedRun{};
  bool separator = false;
  // The element stores only a pointer to this list, so the list must outlive the calls below. It
  // is empty, and a mark without a value attribute means switched on.
  const std::vector<sorvel::archive::XmlAttribute> none;
  sorvel::archive::XmlEvent element;
  element.kind = sorvel::archive::XmlEventKind::StartElement;
  element.attributes = &none;
  // The third argument says whether the element lies inside run properties; the same "b" is
  // ignored here and takes effect in the next call.
  apply_note_run_property("b", element, false, run, separator);
  EXPECT_FALSE(run->bold);
  apply_note_run_property("b", element, true, run, separator);
  EXPECT_TRUE(run->bold);
  EXPECT_FALSE(separator);
  apply_note_run_property("continuationNotice", element, false, run, separator);
  EXPECT_TRUE(separator);
}

TEST(DocxBody, HyperlinkFieldTargets) {
  // Quotes let a target contain a space; without them the target ends at the next white space.
  // Switches such as \o and their text are not part of it.
  EXPECT_EQ(hyperlink_field_target(R"( HYPERLINK "https://x.example/a b" \o "tip")"),
            "https://x.example/a b");
  EXPECT_EQ(hyperlink_field_target(" HYPERLINK https://y.example "), "https://y.example");
  // A field that has only a bookmark switch names no outside address, so there is no target, the
  // same answer as for a field of another kind.
  EXPECT_EQ(hyperlink_field_target(R"( HYPERLINK \l "bookmark")"), std::nullopt);
  EXPECT_EQ(hyperlink_field_target(" PAGE "), std::nullopt);
  // Unicode white space before and after the target is none of it.
  EXPECT_EQ(hyperlink_field_target(" HYPERLINK\u00A0\u2003https://z.example\u3000\\o x"),
            "https://z.example");
  EXPECT_EQ(hyperlink_field_target(" HYPERLINK\u00A0\"https://q.example\""), "https://q.example");
}

TEST(HeadingRules, FrontAndBackMatterHeadings) {
  // The opening word has to be complete: "notes on sources" passes and "Notebook" does not. Case
  // is ignored, and accented and typographic characters are matched.
  const std::vector<std::pair<std::string, bool>> back = {
      {"Author\u2019s Note", true}, {"Notes", true},    {"Notebook", false},
      {"notes on sources", true},   {"NACHWORT", true}, {"À propos de l'auteur", true},
      {"Chapter 1", false},         {"", false}};
  for (const auto& [text, expected] : back) EXPECT_EQ(is_back_matter_heading(text), expected) << text;
  const std::vector<std::pair<std::string, std::optional<std::string>>> front = {
      {"  Dédicace ", "dedication"}, {"DEDICATION", "dedication"},     {"Half Title Page", "half_title"},
      {"Title", std::nullopt},       {"copyright 2024", std::nullopt}, {"Épigraphe", "epigraph"},
      {"Uncopyright", "copyright"}};
  for (const auto& [text, expected] : front)
    EXPECT_EQ(front_matter_role_from_heading(text), expected) << text;
  // The role is the heading in lower case with each run of other characters turned into one
  // underscore and none left at the ends. The apostrophe and the space in "Author’s Note" thus
  // give "author_s_note", a heading without letters gives an empty role, and letters such as "ü"
  // stay.
  const std::vector<std::pair<std::string, std::string>> roles = {
      {"About the Author", "about_the_author"},
      {"Author\u2019s Note", "author_s_note"},
      {"Nachwort", "nachwort"},
      {"-- !", ""},
      {"Über den Autor", "über_den_autor"},
      {" Remerciements ", "remerciements"},
      {"Also by the Same Hand", "also_by_the_same_hand"}};
  // The role is the heading's own words whether or not the heading opens back matter.
  for (const auto& [text, expected] : roles) EXPECT_EQ(back_matter_role_from_heading(text), expected) << text;
}

// The code takes the path's last component as written, also after a trailing separator.
TEST(PackageHelpers, FileStemsAndPictureTypes) {
  // Only the last extension is removed, so "archive.tar.gz" keeps ".tar". A byte that is not valid
  // UTF-8 becomes the replacement character.
  const std::pair<std::string, std::string> stems[] = {
      {"/books/My Novel.docx", "My Novel"},
      {"archive.tar.gz", "archive.tar"},
      {"/books/Dr\xff.rtf", "Dr\uFFFD"},
      {"/books/\xff/", "/books/\uFFFD/"},  // no file name: the whole path, still readable text
  };
  for (const auto& [path, stem] : stems) EXPECT_EQ(source_file_stem(path), stem) << path;
  // The type comes from the last extension, whatever its case. A name without a period has no
  // extension even if it reads "png", and pictures of other kinds give no type.
  const std::pair<std::string, std::optional<std::string>> types[] = {
      {"IMAGE1.JPEG", "image/jpeg"}, {"scan.tif", "image/tiff"},  {"a/b/c.Jpeg", "image/jpeg"},
      {"photo.PNG", "image/png"},    {"chart.emf", std::nullopt}, {"x.svg", std::nullopt},
      {"png", std::nullopt},
  };
  for (const auto& [name, type] : types) EXPECT_EQ(image_media_type(name), type) << name;
}

TEST(ImportErrorCodes, NameTheLastComponentOfThePath) {
  // Trailing separators and a final "." are passed over to reach the real name. Where no name is
  // left, as with "/", an empty path or "..", the code stands alone without a colon.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/books/Story.docx", "CODE:Story.docx"},
      {"/books/Novel.scriv/", "CODE:Novel.scriv"},
      {"Novel.scriv//", "CODE:Novel.scriv"},
      {"/books/Novel.scriv/.", "CODE:Novel.scriv"},
      {"Story.docx", "CODE:Story.docx"},
      {"/books/caf\xe9.txt", "CODE:caf\xEF\xBF\xBD.txt"},
      // A character cut short is one replacement, not one per byte.
      {"/books/caf\xe2\x82.txt", "CODE:caf\xEF\xBF\xBD.txt"},
      {"/", "CODE"},
      {"", "CODE"},
      {"/books/..", "CODE"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(coded_import_error("CODE", path), expected) << path;
}

// The extension is what follows the last period of the name, so a name that is only ".md" is Markdown.
TEST(ImportFormats, TheExtensionFollowsTheLastPeriodOfTheName) {
  const struct {
    std::string path, format;
    bool fits;
  } cases[] = {
      {"/books/.md", "md", true},
      {"/books/.markdown", "md", true},
      {"/books/Story.MD", "md", true},
      {"/books/.docx", "docx", true},
      {"/books/story.", "md", false},
      {"/books/md", "md", false},
      {"/books/a.b/story", "md", false},
      {"/books/x.tar.txt", "txt", true},
      {"/books/.md", "txt", false},
      // The last component as the error codes name it, trailing separators passed over.
      {"/books/Story.md/", "md", true},
      {"/books/Story.md/.", "md", true},
      {"/books/..", "md", false},
  };
  // The check returns a result object that also carries an error, so it is converted explicitly
  // before being compared with a plain bool.
  for (const auto& c : cases) EXPECT_EQ(bool(check_manuscript_format(c.path, c.format)), c.fits) << c.path;
  // A refusal carries the code and the name as written, here with its trailing period.
  EXPECT_EQ(check_manuscript_format("/books/story.", "md").error(), "IMPORT_UNSUPPORTED:story.");
  EXPECT_EQ(reimport_format_from_extension("/books/notes"), std::nullopt);
  // "scriv" takes any existing folder; a name holding a NUL names none, not the folder before it.
  const auto folder = std::filesystem::temp_directory_path();
  EXPECT_TRUE(check_manuscript_format(folder, "scriv"));
  // The length is passed because a string built from the bare literal would end at the NUL and be
  // empty; the path would then be the existing folder and the check would succeed.
  EXPECT_FALSE(check_manuscript_format(folder.native() + std::string("\0x", 2), "scriv"));
}

// A re-import source is named by the path's extension: a hidden file whose name is only ".md"
// has none, so its import records no source a re-import would then refuse.
TEST(ImportFormats, TheReimportFormatFollowsThePathsExtension) {
  // Case and a trailing separator make no difference to the extension, and only the last one
  // counts, so "x.tar.DOCX" is docx.
  EXPECT_EQ(reimport_format_from_extension("/books/Story.MD"), model::ReimportFormat::markdown);
  EXPECT_EQ(reimport_format_from_extension("/books/Story.markdown/"), model::ReimportFormat::markdown);
  EXPECT_EQ(reimport_format_from_extension("/books/x.tar.DOCX"), model::ReimportFormat::docx);
  EXPECT_EQ(reimport_format_from_extension("/books/.md"), std::nullopt);
  EXPECT_EQ(reimport_format_from_extension("/books/.DOCX"), std::nullopt);
  // An extension that belongs to no re-import format gives an empty result rather than a default.
  EXPECT_EQ(reimport_format_from_extension("/books/story.bak"), std::nullopt);
  // The literal is split because a hex escape takes every hex digit that follows, and the "d"
  // would become part of it. The extension then holds a byte that is not valid text, so it names
  // no format.
  EXPECT_EQ(reimport_format_from_extension("/books/story.m\xff"
                                           "d"),
            std::nullopt);
  // Only the extension has to be text; the rest of the name may be in a legacy encoding.
  EXPECT_EQ(reimport_format_from_extension("/books/Caf\xe9.md"), model::ReimportFormat::markdown);
}

}  // namespace
}  // namespace sorvel::importers
