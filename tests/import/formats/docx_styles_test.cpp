// The DOCX style sheet folded into the runs, and the list numbering tables.
#include "src/import/docx_importer/docx_styles.hpp"

#include <gtest/gtest.h>

#include "src/import/docx_importer/docx_body_reader.hpp"

namespace sorvel::importers {
namespace {

// The root binds the prefix w, so style fragments can use w: names without declaring it. Document
// fragments in the table below are passed on bare, with no such declaration.
std::string sheet_xml(const std::string& inner) {
  return R"(<w:styles xmlns:w="w">)" + inner + "</w:styles>";
}

// Runs both steps under test: parse the sheet, then fold it into the document. The EXPECT macros
// don't stop the test, so a failure prints the error text and execution goes on.
std::string inlined(const std::string& styles, const std::string& document) {
  auto sheet = read_docx_styles(sheet_xml(styles));
  EXPECT_TRUE(sheet) << sheet.error();
  auto out = inline_style_properties(*sheet, document);
  EXPECT_TRUE(out) << out.error();
  // A failed fold yields an empty string, which matches none of the expected outputs, so the
  // comparison in the table test fails too.
  return out ? *out : "";
}

// Results are compared as whole strings, so these cases pin element order, attribute spelling and
// untouched markup as well as the formatting itself.
TEST(DocxStyles, RunsCarryTheFormattingOfTheirStyles) {
  // Quote names Normal as its base before Normal is declared, so a base can't be looked up while
  // the sheet is still being read in order.
  const std::string quote =
      R"(<w:style w:type="paragraph" w:styleId="Quote"><w:basedOn w:val="Normal"/><w:rPr><w:i/></w:rPr></w:style>)"
      R"(<w:style w:type="paragraph" w:styleId="Normal"><w:rPr><w:color w:val="202020"/></w:rPr></w:style>)";
  struct Case {
    const char* what;
    std::string styles, document, expected;
  };
  // Toggles combine by parity: bold on in the defaults and on again in the style gives off,
  // written as w:val="0", while italic set to false leaves no element at all. Inherited properties
  // go in front of the run's own, even ahead of rStyle. A w:u without a value comes out as "none".
  // In the cycle case the colour of A precedes the strike of B, although A names B as its base, so
  // output order doesn't simply mirror the chain.
  const Case cases[] = {
      {"the chain, most basic ancestor first, ahead of the run's own text", quote,
       R"(<w:p><w:pPr><w:pStyle w:val="Quote"/></w:pPr><w:r><w:t>x</w:t></w:r></w:p>)",
       R"(<w:p><w:pPr><w:pStyle w:val="Quote"/></w:pPr><w:r><w:rPr><w:color w:val="202020"/><w:i w:val="1"/></w:rPr><w:t>x</w:t></w:r></w:p>)"},
      {"a paragraph without a style takes the default paragraph style",
       R"(<w:style w:type="paragraph" w:default="1" w:styleId="Body"><w:rPr><w:smallCaps/></w:rPr></w:style>)",
       R"(<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>x</w:t></w:r></w:p>)",
       R"(<w:p><w:r><w:rPr><w:smallCaps w:val="1"/><w:b/></w:rPr><w:t>x</w:t></w:r></w:p>)"},
      {"a named style that is missing adds nothing, not even the default",
       R"(<w:style w:type="paragraph" w:default="1" w:styleId="Body"><w:rPr><w:b/></w:rPr></w:style>)",
       R"(<w:p><w:pPr><w:pStyle w:val="Gone"/></w:pPr><w:r><w:t>x</w:t></w:r></w:p>)",
       R"(<w:p><w:pPr><w:pStyle w:val="Gone"/></w:pPr><w:r><w:t>x</w:t></w:r></w:p>)"},
      {"bold in the defaults and again in the style cancels; a false toggle does nothing",
       R"(<w:docDefaults><w:rPrDefault><w:rPr><w:b/></w:rPr></w:rPrDefault></w:docDefaults>)"
       R"(<w:style w:type="paragraph" w:styleId="P"><w:rPr><w:b/><w:i w:val="false"/></w:rPr></w:style>)",
       R"(<w:p><w:pPr><w:pStyle w:val="P"/></w:pPr><w:r><w:t>x</w:t></w:r></w:p>)",
       R"(<w:p><w:pPr><w:pStyle w:val="P"/></w:pPr><w:r><w:rPr><w:b w:val="0"/></w:rPr><w:t>x</w:t></w:r></w:p>)"},
      {"a character style, found by identifier, in a link; runs with nothing to add kept as written",
       R"(<w:style w:type="character" w:styleId="Strong"><w:name w:val="Heading 1"/><w:rPr><w:u/><w:vertAlign w:val="superscript"/></w:rPr></w:style>)",
       R"(<w:p><w:hyperlink><w:r><w:rPr><w:rStyle w:val="Strong"/></w:rPr><w:t>x</w:t></w:r></w:hyperlink><w:r><w:rPr/></w:r><w:r/></w:p>)",
       R"(<w:p><w:hyperlink><w:r><w:rPr><w:u w:val="none"/><w:vertAlign w:val="superscript"/><w:rStyle w:val="Strong"/></w:rPr><w:t>x</w:t></w:r></w:hyperlink><w:r><w:rPr/></w:r><w:r/></w:p>)"},
      {"a self-closing rPr opens up around the properties it gains",
       R"(<w:style w:type="paragraph" w:default="1" w:styleId="Body"><w:rPr><w:smallCaps/></w:rPr></w:style>)",
       R"(<w:p><w:r><w:rPr/><w:t>x</w:t></w:r></w:p>)",
       R"(<w:p><w:r><w:rPr><w:smallCaps w:val="1"/></w:rPr><w:t>x</w:t></w:r></w:p>)"},
      {"a cycle applies each style once; a style without a type is never applied",
       R"(<w:style w:type="paragraph" w:styleId="A"><w:basedOn w:val="B"/><w:rPr><w:color w:val="111111"/></w:rPr></w:style>)"
       R"(<w:style w:type="paragraph" w:styleId="B"><w:basedOn w:val="A"/><w:rPr><w:strike/></w:rPr></w:style>)"
       R"(<w:style w:styleId="C"><w:rPr><w:b/></w:rPr></w:style>)",
       R"(<w:body><w:p><w:pPr><w:pStyle w:val="A"/></w:pPr><w:r><w:t>x</w:t></w:r></w:p><w:p><w:pPr><w:pStyle w:val="C"/></w:pPr><w:r><w:t>y</w:t></w:r></w:p></w:body>)",
       R"(<w:body><w:p><w:pPr><w:pStyle w:val="A"/></w:pPr><w:r><w:rPr><w:color w:val="111111"/><w:strike w:val="1"/></w:rPr><w:t>x</w:t></w:r></w:p><w:p><w:pPr><w:pStyle w:val="C"/></w:pPr><w:r><w:t>y</w:t></w:r></w:p></w:body>)"},
      {"the paragraph mark's properties are not collected; text and references survive",
       R"(<w:style w:type="paragraph" w:styleId="P"><w:pPr><w:rPr><w:b/></w:rPr></w:pPr></w:style>)",
       R"(<w:p><w:pPr><w:pStyle w:val="P"/></w:pPr><w:r><w:t>a &amp; b &#x2014; "c"</w:t></w:r></w:p>)",
       "<w:p><w:pPr><w:pStyle w:val=\"P\"/></w:pPr><w:r><w:t>a &amp; b \xE2\x80\x94 \"c\"</w:t></w:r></w:p>"},
  };
  // A mismatch doesn't end the loop; the description names the case that failed.
  for (const auto& c : cases) EXPECT_EQ(inlined(c.styles, c.document), c.expected) << c.what;
}

TEST(DocxStyles, AnEmptySheetLeavesThePartAsStoredAndAMalformedOneFails) {
  // The space inside the opening tag and the doubled space in the text would show up any parse and
  // rewrite that normalises markup; equality holds only if the bytes pass through.
  const std::string stored = R"(<w:p ><w:r><w:t>kept  as is</w:t></w:r></w:p>)";
  // Empty input counts as a valid sheet with no styles, not as a parse error.
  auto empty = read_docx_styles("");
  ASSERT_TRUE(empty);
  EXPECT_EQ(*inline_style_properties(*empty, stored), stored);
  // The inner w:style is never closed, so the end tag doesn't match the open element.
  EXPECT_FALSE(read_docx_styles("<w:styles><w:style></w:styles>"));
}

// Checks that the marks written by the fold, including explicit "0" values, are understood by the
// reader that consumes them.
TEST(DocxStyles, StyleMarksReachTheBodyReader) {
  const std::string document =
      R"(<w:document xmlns:w="w"><w:body><w:p><w:pPr><w:pStyle w:val="Emph"/></w:pPr>)"
      R"(<w:r><w:rPr><w:rStyle w:val="Note"/></w:rPr><w:t>x</w:t></w:r><w:r><w:rPr><w:b w:val="0"/></w:rPr><w:t>y</w:t></w:r></w:p></w:body></w:document>)";
  auto sheet = read_docx_styles(sheet_xml(
      R"(<w:style w:type="paragraph" w:styleId="Emph"><w:rPr><w:b/><w:i/><w:color w:val="00FF00"/></w:rPr></w:style>)"
      R"(<w:style w:type="character" w:styleId="Note"><w:rPr><w:i/><w:vertAlign w:val="subscript"/></w:rPr></w:style>)"));
  ASSERT_TRUE(sheet);
  TrackedChangeCounts counts;
  // The reader requires the counts argument; its contents aren't checked here.
  auto blocks = read_docx_body(*inline_style_properties(*sheet, document), counts);
  ASSERT_TRUE(blocks);
  // If the block isn't a paragraph, std::get throws and the test fails. The reference stays valid
  // because blocks outlives it.
  const auto& runs = std::get<ImportedParagraph>(blocks->at(0)).runs;
  // Has to be fatal, since the indexing below would run past the end of a shorter vector.
  ASSERT_EQ(runs.size(), 2u);
  // The character style's italic inside an italic paragraph style gives upright text.
  EXPECT_TRUE(runs[0].bold);
  EXPECT_FALSE(runs[0].italic);
  EXPECT_TRUE(runs[0].subscript);
  // The sheet stores the bare digits 00FF00; the reader adds the leading hash.
  EXPECT_EQ(runs[0].color, "#00FF00");
  // The run's own properties come after the inherited ones and win.
  EXPECT_FALSE(runs[1].bold);
  // The second run sets only bold itself, so italic still comes from Emph.
  EXPECT_TRUE(runs[1].italic);
}

TEST(DocxNumbering, EveryLevelOfEveryInstance) {
  // The input stops inside the third w:num, and entries read before that point are kept. Level
  // "+1" is accepted as 1, while 4294967296 is one more than a std::uint32_t can hold.
  const auto numbering = read_docx_numbering(
      R"(<w:numbering xmlns:w="w"><w:abstractNum w:abstractNumId="10">)"
      R"(<w:lvl w:ilvl="0"><w:numFmt w:val="decimal"/></w:lvl><w:lvl w:ilvl="+1"><w:numFmt w:val="bullet"/></w:lvl>)"
      R"(<w:lvl w:ilvl="2"><w:numFmt w:val="none"/></w:lvl><w:lvl w:ilvl="-1"><w:numFmt w:val="upperRoman"/></w:lvl>)"
      R"(<w:lvl w:ilvl="4294967296"><w:numFmt w:val="upperRoman"/></w:lvl></w:abstractNum>)"
      R"(<w:abstractNum w:abstractNumId="20"><w:lvl w:ilvl="0"><w:numFmt w:val="bullet"/></w:lvl></w:abstractNum>)"
      R"(<w:num w:numId="1"><w:abstractNumId w:val="10"/><w:lvlOverride w:ilvl="0"><w:lvl w:ilvl="0"><w:numFmt w:val="bullet"/></w:lvl></w:lvlOverride></w:num>)"
      R"(<w:num w:numId="2"><w:abstractNumId w:val="20"/></w:num><w:num w:numId="3"><w:abstractNumId w:val="10"/>)");
  EXPECT_EQ(numbering.instances, (std::map<std::string, std::string>{
                                     {"1", "10"}, {"2", "20"}, {"3", "10"}}));  // read up to the break
  // The four are levels 0, 1 and 2 of definition 10 and level 0 of definition 20.
  EXPECT_EQ(numbering.level_formats.size(), 4u);  // no negative or overflowing level, no override
  struct Case {
    std::string id;
    std::uint32_t level;
    std::string type;
  };
  // Lookup goes from instance to definition to level format: "1" leads to 10, whose level 0 is
  // decimal, hence numbered despite the bullet override. The format "none" counts as bullet. The
  // fallbacks differ: an undefined level of a known instance is numbered, an unknown instance is
  // bullet.
  for (const auto& c : {Case{"1", 0, "numbered"}, Case{"1", 1, "bullet"}, Case{"1", 2, "bullet"},
                        Case{"1", 7, "numbered"}, Case{"2", 0, "bullet"}, Case{"9", 0, "bullet"}})
    EXPECT_EQ(docx_list_type(numbering, c.id, c.level), c.type) << c.id << "/" << c.level;
}

// Only an end tag ends a level or an instance; a self-closing one leaves it current.
TEST(DocxNumbering, SelfClosingElementsStayCurrent) {
  // Here w:numFmt and w:abstractNumId are siblings of the elements they describe, not children, so
  // they are matched only if level 3 and instance 8 are still current.
  const auto numbering = read_docx_numbering(
      R"(<w:numbering xmlns:w="w"><w:abstractNum w:abstractNumId="5"><w:lvl w:ilvl="3"/>)"
      R"(<w:numFmt w:val="decimal"/></w:abstractNum><w:num w:numId="8"/><w:abstractNumId w:val="5"/></w:numbering>)");
  // A missing key makes at() throw, which fails the test instead of inserting an empty entry.
  EXPECT_EQ(numbering.level_formats.at({"5", 3}), "decimal");
  EXPECT_EQ(numbering.instances.at("8"), "5");
}

}  // namespace
}  // namespace sorvel::importers
