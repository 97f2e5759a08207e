// Style profiles and their parts: required keys, null and absent optional fields, the positional
// form's lengths, the heading layout value, chapter designs, and the three read paths.
#include "model/style/style_profile.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/book/book.hpp"
#include "tests/style/style_test_util.hpp"

namespace sorvel::model {
namespace {

using testing::positional;
using testing::read_error;
using testing::value_error;
using testing::without_position;

// The numbers are spelled as the writer spells them, 11.0 and 0.0 rather than 11 and 0, because a
// test below compares written output with this text byte for byte.
const std::string kTypography =
    R"({"bodyFontFamily":"B","headingFontFamily":"H","baseFontSizePt":11.0,"lineHeightMultiplier":1.4,)"
    R"("paragraphSpacingEm":0.0,"firstLineIndentEm":1.5,"dropFirstLineIndentAfterHeading":true})";
const std::string kPage =
    R"({"trimWidthIn":6.0,"trimHeightIn":9.0,"marginTopIn":0.75,"marginBottomIn":0.75,"marginInsideIn":0.875,"marginOutsideIn":0.5})";

// The eight required keys, in field order, as object members.
const std::string kRequired = R"("id":"p","name":"N","category":"c","typography":)" + kTypography +
                              R"(,"pageSettings":)" + kPage +
                              R"(,"headingRules":[],"sceneBreakGlyph":"*","chapterStartNewPage":true)";

// Puts extra members after the eight required ones. A member that repeats a required key therefore
// yields a duplicate key, and the tests that want to change a required value must first cut the
// earlier one out or collapse the object.
std::string profile_with(const std::string& members) {
  return "{" + kRequired + (members.empty() ? "" : "," + members) + "}";
}

TEST(StyleProfile, RequiredKeysOnlyReadAndWriteBackThoseKeysInFieldOrder) {
  auto p = json::read_text<StyleProfile>(profile_with(""));
  ASSERT_TRUE(p) << p.error();
  EXPECT_FALSE(p->drop_cap);
  EXPECT_FALSE(p->custom_fonts);
  EXPECT_FALSE(p->story_blocks);
  // Byte equality shows two things at once: the field order, and that an absent optional field
  // leaves no key behind, not even a null.
  EXPECT_EQ(json::write_compact(p.value()), profile_with(""));
  // Keys in another order read the same; null optional fields are absent.
  auto q = json::read_text<StyleProfile>(
      R"({"chapterStartNewPage":true,"dropCap":null,"sceneBreakGlyph":"*","headingRules":[],"pageSettings":)" +
      kPage + R"(,"typography":)" + kTypography +
      R"(,"category":"c","name":"N","id":"p","Name":{"deep":[1,{"x":[]}]}})");
  ASSERT_TRUE(q) << q.error();
  // The input's capitalised Name is an unknown key. It is skipped together with its nested value,
  // so name stays N and the two profiles are equal.
  EXPECT_EQ(q.value(), p.value());
}

TEST(StyleProfile, ReadingMessages) {
  struct Case {
    std::string text;
    std::string message;
  };
  // Two required keys are absent, and the message names the one that comes first in field order.
  // The capitalised Name does not count as name, since keys are matched by exact case.
  const std::string no_name_no_typography =
      R"({"id":"p","Name":"N","category":"c","pageSettings":)" + kPage +
      R"(,"headingRules":[],"sceneBreakGlyph":"*","chapterStartNewPage":true})";
  // Two cases set headingRules themselves. They first cut the 18 characters of the empty
  // headingRules member, comma included, at the offset found in the plain profile; the offset
  // holds because both texts begin alike. Without the cut, the repeated headingRules would be met
  // as a duplicate before the fault under test. The dropCap case shows that a first value of null
  // still counts as an occurrence, so the second one is a duplicate.
  const std::vector<Case> cases = {
      {no_name_no_typography, "missing field `name`"},
      {profile_with(R"("dropCap":null,"dropCap":{"enabled":true,"lines":3,"style":"dropped"})"),
       "duplicate field `dropCap`"},
      {R"({"chapterStartNewPage":null})", "invalid type: null, expected a boolean"},
      {R"({"id":null})", "invalid type: null, expected a string"},
      {profile_with(R"("chapterOpenerSinkLines":"2")"), "invalid type: string \"2\", expected f32"},
      {"[]", "invalid length 1, expected struct StyleProfile with 40 elements"},
      {"\"classic\"", "invalid type: string \"classic\", expected struct StyleProfile"},
      {"7", "invalid type: integer `7`, expected struct StyleProfile"},
      {profile_with(R"("pageDecoration":3)"), "invalid type: integer `3`, expected struct PageDecoration"},
      {profile_with(R"("pageFurniture":5)"), "invalid type: integer `5`, expected struct PageFurnitureStyle"},
      {profile_with(R"("pageFurniture":{"headerRule":"yes"})"),
       "invalid type: string \"yes\", expected a boolean"},
      {profile_with(R"("headingRules":null)").replace(profile_with("").find("\"headingRules\":[]"), 18, ""),
       "invalid type: null, expected a sequence"},
      {profile_with(R"("pageDecoration":{"backgroundFit":"a","backgroundFit":"a","borderStyle":""})"),
       "duplicate field `backgroundFit`"},
      {profile_with(R"("pageDecoration":{"borderstyle":"x"})"), "missing field `borderStyle`"},
      {profile_with(R"("pageDecoration":[null,null,null,null,null,null])"),
       "invalid length 6, expected struct PageDecoration with 8 elements"},
      {profile_with(R"("pageDecoration":[null,null,null,null,null,null,null,null])"),
       "invalid type: null, expected a string"},
      {profile_with(R"("pageDecoration":{"backgroundOpacity":"0.5","borderStyle":""})"),
       "invalid type: string \"0.5\", expected f32"},
      {profile_with(R"("dropCap":{"enabled":true,"lines":256,"style":"x"})"),
       "invalid value: integer `256`, expected u8"},
      {profile_with(R"("dropCap":{"enabled":true,"lines":2.5,"style":"x"})"),
       "invalid type: floating point `2.5`, expected u8"},
      {profile_with(
           R"("headingRules":[{"level":1,"fontSizePt":20,"fontWeight":"b","spacingBeforeEm":1,"spacingAfterEm":1,"level":2}])")
           .replace(profile_with("").find("\"headingRules\":[]"), 18, ""),
       "duplicate field `level`"},
      {profile_with(R"("customFonts":[["a","b","c"]])"),
       "invalid length 3, expected struct CustomFont with 4 elements"},
      {profile_with(R"("customFonts":[{"name":"a","assetId":"b","weight":700,"style":"normal"}])"),
       "invalid type: integer `700`, expected a string"},
      {profile_with(R"("storyBlocks":{"presets":null})"), "invalid type: null, expected a sequence"},
      {profile_with(R"("blockStyles":[1,"a","b","c","d","e","f"])"), "trailing characters"},
      {profile_with(R"("blockStyles":{"version":-1})"), "invalid value: integer `-1`, expected u32"},
  };
  for (const Case& c : cases) {
    // The position is dropped from the message, so a case can change its text without a new line
    // and column to work out.
    EXPECT_EQ(without_position(read_error<StyleProfile>(c.text)), c.message) << c.text;
  }
}

TEST(StyleProfile, PartsInPositionalForm) {
  struct Case {
    std::string member;   // a profile member in positional form
    std::string message;  // "" when it reads
  };
  // Arrays may stop early in some structs and not in others: blockStyles reads from an empty
  // array, while ebookTypography refuses one. The number in a length message need not be the count
  // given, as pageFurniture with two elements reports 4. Variant names are matched by exact case,
  // so Justify is refused where justify would be known.
  const std::vector<Case> cases = {
      {R"("dropCap":[false,2,null,"#555","dropped",null,-1.5])", ""},
      {R"("dropCap":[false,2,null,"#555","dropped",null])",
       "invalid length 6, expected struct DropCapSettings with 7 elements"},
      {R"("firstParagraphStyle":[true,false])",
       "invalid length 2, expected struct FirstParagraphStyle with 3 elements"},
      {R"("firstParagraphStyle":{"noIndent":true,"smallCaps":null,"allCapsFirstLine":true})",
       "invalid type: null, expected a boolean"},
      {R"("pageFurniture":[true,"bottom_center"])",
       "invalid length 4, expected struct PageFurnitureStyle with 7 elements"},
      {R"("pageFurniture":[true,"bottom_center",null,null,true,false])",
       "invalid length 6, expected struct PageFurnitureStyle with 7 elements"},
      {R"("pageFurniture":[null,null,null,null,null,null,null])", ""},
      {R"("ebookTypography":[])",
       "invalid length 0, expected struct EbookTypographyOverride with 7 elements"},
      {R"("typography":["B","H",11,1.4,0,1.5,true,"Justify"])",
       "unknown variant `Justify`, expected one of `left`, `center`, `right`, `justify`"},
      {R"("typography":["B","H",11,1.4,0,1.5,true,1])", "expected value"},
      {R"("typography":["B","H",11,1.4,0,1.5])",
       "invalid length 6, expected struct TypographySettings with 10 elements"},
      {R"("typography":["B","H",11,1.4,0,1.5,true,null,0.05,null,1])", "trailing characters"},
      {R"("storyBlocks":["archive",{"letter":{"ink":"#000000"},"letter":{"paper":"#ffffff"}}])", ""},
      {R"("storyBlocks":{"presets":[["p","N"]]})",
       "invalid length 2, expected struct StoryBlocksPreset with 3 elements"},
      {R"("blockStyles":[])", ""},
  };
  const std::string base = profile_with("");
  for (const Case& c : cases) {
    // Replace a required member rather than repeating it.
    std::string text = profile_with(c.member);
    // The member's key with its quotes and colon, such as "typography":. An optional key like
    // dropCap does not occur in the base, so the search below finds nothing and the appended text
    // stands as it is.
    const std::string key = c.member.substr(0, c.member.find(':') + 1);
    const auto at = base.find(key);
    if (at != std::string::npos) {
      // The typography value has commas of its own, so its end is found by the brace, comma and
      // key that follow it, and adding 2 steps over the brace and comma. The other branch stops at
      // the first comma and adds 1, which suits a value without inner commas, such as "id":"p". A
      // new case for pageSettings would need a rule like the one for typography.
      const auto end = base.find(key == "\"typography\":" ? "},\"pageSettings\"" : ",", at) +
                       (key == "\"typography\":" ? 2 : 1);
      // The length base.size() - end - 1 leaves out the base's closing brace, so the new member
      // can be added last and the object closed again. The member moves to the end, which a keyed
      // profile permits.
      text = base.substr(0, at) + base.substr(end, base.size() - end - 1) + "," + c.member + "}";
    }
    EXPECT_EQ(without_position(read_error<StyleProfile>(text)), c.message) << text;
  }
  // A kind appearing twice in `byKind` keeps its last value.
  auto p = json::read_text<StyleProfile>(
      profile_with(R"("storyBlocks":{"byKind":{"letter":{"ink":"#000000"},"letter":{"paper":"#ffffff"}}})"));
  ASSERT_TRUE(p) << p.error();
  // The second letter replaces the first entirely; merging the two would have left the ink in
  // place.
  EXPECT_FALSE(p->story_blocks->by_kind->at("letter").ink);
  EXPECT_EQ(p->story_blocks->by_kind->at("letter").paper, "#ffffff");
}

TEST(StyleProfile, NumbersAreThirtyTwoBitAndWrittenShortest) {
  // A 32-bit float field takes an integer, a decimal and an exponent alike, unlike the 8-bit
  // fields, which refuse 2.0.
  for (const char* two : {"2", "2.0", "2e0"}) {
    auto p = json::read_text<StyleProfile>(profile_with(std::string(R"("chapterOpenerSinkLines":)") + two));
    ASSERT_TRUE(p) << p.error();
    EXPECT_EQ(*p->chapter_opener_sink_lines, 2.0f);
  }
  auto p = json::read_text<StyleProfile>(profile_with(
      R"("chapterOrnamentScale":1.1,"pageDecoration":{"backgroundOpacity":0.3,"borderStyle":""})"));
  ASSERT_TRUE(p) << p.error();
  const std::string text = json::write_compact(p.value());
  // Neither 1.1 nor 0.3 is exact in binary. Widening the float 1.1 to a double before printing
  // would give 1.10000002 and more digits, so the writer has to pick the shortest text for the
  // 32-bit value.
  EXPECT_NE(text.find(R"("chapterOrnamentScale":1.1)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("backgroundOpacity":0.3)"), std::string::npos) << text;
  // A value that is not finite is written as null and reads back as absent.
  StyleProfile q = p.value();
  // Set on the struct directly, because reading refuses numbers beyond the 32-bit range and could
  // not produce an infinity.
  q.chapter_ornament_scale = std::numeric_limits<float>::infinity();
  auto back = json::read_text<StyleProfile>(json::write_compact(q));
  ASSERT_TRUE(back) << back.error();
  EXPECT_FALSE(back->chapter_ornament_scale);
  // A number past the 32-bit range is refused in the stored file as in a parsed value: kept as an
  // infinity, the saved form would lose it.
  const std::string huge = profile_with(R"("chapterOpenerSinkLines":1e39)");
  // 1e39 fits a double but exceeds the largest float, about 3.4e38, so the refusal has to come
  // from the narrowing and not from parsing the number.
  auto from_text = json::read_text<StyleProfile>(huge);
  ASSERT_FALSE(from_text);
  // An error from text ends with its position, which is cut off here; the error from a parsed
  // value below has none and is compared whole.
  EXPECT_EQ(from_text.error().substr(0, from_text.error().find(" at line ")), "number out of range");
  auto from_value = json::read_value<StyleProfile>(json::parse(huge).value());
  EXPECT_EQ(from_value ? "read" : from_value.error(), "number out of range");
}

TEST(StyleProfile, PositionalLengths) {
  auto keyed = json::parse(profile_with(""));
  ASSERT_TRUE(keyed);
  // Turns the keyed profile into the 40-element array form, which must read back to the same
  // profile as the keyed text.
  json::Value full = positional<StyleProfile>(keyed.value());
  ASSERT_EQ(full.size(), 40u);
  auto from_array = json::read_text<StyleProfile>(json::write_compact(full));
  ASSERT_TRUE(from_array) << from_array.error();
  EXPECT_EQ(from_array.value(), json::read_text<StyleProfile>(profile_with("")).value());

  struct Case {
    std::size_t length;
    std::string message;
  };
  // The reported length can exceed the number of elements given: 15 elements report 20 and 36
  // report 38, while 39 report 39. The 39 case also shows that the last element is required in
  // this form. One element too many is refused in other words, as trailing characters.
  for (const Case& c :
       std::vector<Case>{{15, "invalid length 20, expected struct StyleProfile with 40 elements"},
                         {36, "invalid length 38, expected struct StyleProfile with 40 elements"},
                         {39, "invalid length 39, expected struct StyleProfile with 40 elements"},
                         {41, "trailing characters"}}) {
    // A fresh copy for each case, so one resize does not carry over into the next; 41 appends one
    // default element to the full array.
    json::Array a = full.as_array();
    a.resize(c.length);
    EXPECT_EQ(without_position(read_error<StyleProfile>(json::write_compact(json::Value(a)))), c.message)
        << c.length;
  }
}

// Text is read in the order its keys are written, a parsed value in byte order, so the same object
// can report a different first fault on the two paths. The errors are compared whole here, as a
// parsed value has no line or column to report.
TEST(StyleProfile, FromParsedValuesFaultsInKeyOrder) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      // Keys are met in byte order: `category` before `typography`, `typography` before the
      // missing-key check of `id`.
      {profile_with(R"("category":1,"typography":2)"), "invalid type: integer `1`, expected a string"},
      {R"({"typography":null,"name":"N"})", "invalid type: null, expected struct TypographySettings"},
      {R"({"name":"N"})", "missing field `id`"},
      {profile_with(R"("customFonts":{})"), "invalid type: map, expected a sequence"},
      {profile_with(R"("chapterHeadingLayout":[])"), "chapterHeadingLayout must be an object"},
      {profile_with(R"("chapterHeadingLayout":"x")"), "chapterHeadingLayout must be an object"},
      {profile_with(R"("chapterOrnamentScale":"2")"), "invalid type: string \"2\", expected f32"},
  };
  // The cases put their keys after a sound profile's own: the later value replaces the earlier
  // (a parsed value would refuse the repeated key, so the object is collapsed and parsed again).
  const auto later_wins = [](const std::string& text) {
    auto once = json::parse(text);
    // If the first parse fails, the original text is parsed again so that the caller receives a
    // failed result, and the assertion in the loop names the case.
    return json::parse(once ? json::write_compact(*once) : text);
  };
  for (const Case& c : cases) {
    auto value = later_wins(c.text);
    ASSERT_TRUE(value) << c.text;
    auto r = json::read_value<StyleProfile>(value.value());
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error(), c.message) << c.text;
  }
  // The mixed case that must read: an integer for a float field, nulls for optional fields, and
  // two short arrays, seven of typography's ten elements and two of blockStyles.
  auto ok = json::read_value<StyleProfile>(
      later_wins(profile_with(R"("chapterOrnamentScale":2,"customFonts":null,"dropCap":null,"typography":[)"
                              R"("B","H",11,1.4,0,1.5,true],"blockStyles":[3,"q"])"))
          .value());
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(*ok->chapter_ornament_scale, 2.0f);
  EXPECT_FALSE(ok->custom_fonts);
  // The array [3,"q"] fills the fields by position, version first and then quote.
  EXPECT_EQ(ok->block_styles->version, 3u);
  EXPECT_EQ(ok->block_styles->quote, "q");
}

// Heading rules and the contents settings from parsed values: the required keys in field order,
// the 8-bit level and depth, and where the positional form may end.
TEST(HeadingStyleRuleAndTocSettings, FromParsedValues) {
  struct Case {
    std::string text;
    std::string message;  // "" when the value reads
  };
  // Four of the five required keys. Closed as it stands it reports spacingAfterEm, the last of
  // them; adding that key makes the smallest rule that reads.
  const std::string rule = R"("level":1,"fontSizePt":12,"fontWeight":"bold","spacingBeforeEm":1)";
  // A bad value is reported ahead of absent keys: level 256 alone gives the range message although
  // four other required keys are absent too. The highest level that fits is 255, as the
  // nine-element array shows. That array may omit its tenth element, but with eight the ninth is
  // demanded even though null would do there.
  const std::vector<Case> rules = {
      {"{}", "missing field `level`"},
      {R"({"level":1})", "missing field `fontSizePt`"},
      {"{" + rule + "}", "missing field `spacingAfterEm`"},
      {"{" + rule + R"(,"spacingAfterEm":0,"trackingEm":null,"Uppercase":"x"})", ""},
      {R"({"level":256})", "invalid value: integer `256`, expected u8"},
      {R"({"level":-1})", "invalid value: integer `-1`, expected u8"},
      {R"({"level":1.0})", "invalid type: floating point `1.0`, expected u8"},
      {R"({"level":"1"})", "invalid type: string \"1\", expected u8"},
      {R"({"fontWeight":700})", "invalid type: integer `700`, expected a string"},
      {R"({"fontSizePt":null})", "invalid type: null, expected f32"},
      {R"({"uppercase":"yes"})", "invalid type: string \"yes\", expected a boolean"},
      {R"([255,12,"w",1,1,null,null,null,null])", ""},
      {R"([1,12,"w",1,1,null,null,null])",
       "invalid length 8, expected struct HeadingStyleRule with 10 elements"},
  };
  for (const Case& c : rules) EXPECT_EQ(value_error<HeadingStyleRule>(c.text), c.message) << c.text;
  // Holds every required key except excludedSectionIds, so that the cases can leave it out or add
  // it.
  const std::string toc = R"("includeSubheadings":true,"subheadingLevels":2,"showPartSubtitles":true,)"
                          R"("showChapterSubtitles":false,"romanNumeralsFrontMatter":true)";
  // 2.0 is refused for an 8-bit depth although it equals 2, because the check goes by the kind of
  // number written. In the array form six of eight elements are enough and five are not.
  const std::vector<Case> tocs = {
      {"{}", "missing field `includeSubheadings`"},
      {"{" + toc + "}", "missing field `excludedSectionIds`"},
      {"{" + toc + R"(,"excludedSectionIds":[],"pageTemplate":null})", ""},
      {R"({"subheadingLevels":2.0})", "invalid type: floating point `2.0`, expected u8"},
      {R"({"subheadingLevels":256})", "invalid value: integer `256`, expected u8"},
      {R"({"excludedSectionIds":null})", "invalid type: null, expected a sequence"},
      {R"({"excludedSectionIds":[3]})", "invalid type: integer `3`, expected a string"},
      {R"([true,2,true,true,["s","s"],true])", ""},
      {R"([true,2,true,true,[]])", "invalid length 5, expected struct TocSettings with 8 elements"},
  };
  for (const Case& c : tocs) EXPECT_EQ(value_error<TocSettings>(c.text), c.message) << c.text;
  auto six = testing::value_read<TocSettings>(R"([true,2,true,true,["s","s"],true])");
  // The repeated id is kept, in order: the field is a plain list and drops no duplicates.
  EXPECT_EQ(six.excluded_section_ids, (std::vector<std::string>{"s", "s"}));
  EXPECT_FALSE(six.page_template);
  EXPECT_FALSE(six.number_contents_pages);
}

TEST(ChapterHeadingLayout, OnlyObjectsAreTurnedIntoALayout) {
  // Each of these is valid JSON of the wrong kind. Null is not among them because it reads as an
  // absent layout.
  for (const char* bad : {"[]", "\"x\"", "0", "true"}) {
    EXPECT_EQ(without_position(
                  read_error<StyleProfile>(profile_with(std::string("\"chapterHeadingLayout\":") + bad))),
              "chapterHeadingLayout must be an object")
        << bad;
  }
  // Broken JSON keeps the parser's own message and does not turn into the must-be-an-object one,
  // so a syntax error stays recognisable inside this field too.
  EXPECT_EQ(without_position(read_error<StyleProfile>(profile_with("\"chapterHeadingLayout\":nope"))),
            "expected ident");
  EXPECT_EQ(without_position(read_error<StyleProfile>(profile_with("\"chapterHeadingLayout\":{\"a\":1,}"))),
            "trailing comma");

  auto empty = json::read_text<StyleProfile>(profile_with("\"chapterHeadingLayout\":{}"));
  ASSERT_TRUE(empty) << empty.error();
  // An empty object is not the same as an absent one: it yields a complete layout with the default
  // height and all six elements filled in.
  const ChapterHeadingLayout& l = *empty->chapter_heading_layout;
  EXPECT_EQ(l.height_em, 16.0f);
  ASSERT_EQ(l.elements.size(), 6u);
  EXPECT_EQ(l.elements.at("number").font_size_pt, 10.2f);
  // The image element carries no font size, unlike the number element, so code that walks the
  // elements has to allow for its absence.
  EXPECT_FALSE(l.elements.at("image").font_size_pt);
  EXPECT_EQ(l.elements.at("ornament").layer, 5.0f);

  struct Case {
    const char* height;
    float expected;
  };
  // Numbers are clamped to the range 2 to 48, so 100 becomes 48 and 1 becomes 2. The string "20"
  // is not converted: it falls back to the default 16 without an error.
  for (const Case& c : std::vector<Case>{{"100", 48}, {"1", 2}, {"\"20\"", 16}}) {
    auto r = json::read_text<StyleProfile>(
        profile_with(std::string("\"chapterHeadingLayout\":{\"heightEm\":") + c.height + "}"));
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->chapter_heading_layout->height_em, c.expected) << c.height;
  }
}

// The two checks of the field's value, borrowing and consuming, answer alike; a whole profile
// taken over reads its layout through the second.
TEST(ChapterHeadingLayout, ChecksOfTheFieldValue) {
  for (const char* text : {"null", "{}", "[]", "\"\"", "0", "true"}) {
    const json::Value value = json::parse(text).value();
    auto borrowed = expect_chapter_heading_layout_object(value);
    // The consuming check receives a copy, which leaves value intact for the is_object and is_null
    // tests below.
    auto taken = expect_chapter_heading_layout_object_2(json::Value(value));
    if (value.is_object()) {
      // Two layers are tested: the outer result says that the check passed, the inner one that a
      // layout is there. Null passes the outer and leaves the inner empty, so looking at the outer
      // alone would not tell null from an object.
      ASSERT_TRUE(borrowed && *borrowed) << text;
      EXPECT_EQ((*borrowed)->height_em, 16.0f);
      ASSERT_TRUE(taken && *taken) << text;
      EXPECT_EQ(**taken, **borrowed);
    } else if (value.is_null()) {
      ASSERT_TRUE(borrowed && taken) << text;
      EXPECT_FALSE(*borrowed);
      EXPECT_FALSE(*taken);
    } else {
      ASSERT_FALSE(borrowed) << text;
      EXPECT_EQ(borrowed.error(), "chapterHeadingLayout must be an object");
      ASSERT_FALSE(taken) << text;
      EXPECT_EQ(taken.error(), "chapterHeadingLayout must be an object");
    }
  }
  // Taking over a parsed profile must give the same height and the same refusal as reading it from
  // text.
  auto profile = json::take_value<StyleProfile>(
      json::parse(profile_with(R"("chapterHeadingLayout":{"heightEm":20})")).value());
  ASSERT_TRUE(profile) << profile.error();
  EXPECT_EQ(profile->chapter_heading_layout->height_em, 20.0f);
  EXPECT_EQ(json::take_value<StyleProfile>(json::parse(profile_with(R"("chapterHeadingLayout":[1])")).value())
                .error(),
            "chapterHeadingLayout must be an object");
}

TEST(ChapterHeadingLayout, ClampsAndDefaultsOfElements) {
  // The object is copied out of the temporary parse result, so it outlives that statement.
  json::Object o =
      json::parse(
          R"({"heightEm":2,"elements":{"title":{"x":120,"align":"justify","fontSizePt":3,"layer":25.5,"hidden":"yes"},"image":{"fontSizePt":30,"y":4}}})")
          .value()
          .as_object();
  ChapterHeadingLayout l = read_heading_element_height_em(o);
  const HeadingElementLayout& title = l.elements.at("title");
  // x stops at 99, and the width takes what is left of 100, here 1. The same sum gives width 87.7
  // for x 12.3 in a later test.
  EXPECT_EQ(title.x, 99.0f);
  EXPECT_EQ(title.width, 1.0f);
  // An alignment that is not accepted falls back to center, and the string given for hidden below
  // counts as false. Elements are repaired and not refused, so a damaged layout still loads.
  EXPECT_EQ(title.align, "center");
  EXPECT_EQ(title.font_size_pt, 6.0f);
  EXPECT_EQ(title.layer, 20.0f);
  EXPECT_FALSE(title.hidden);
  // The layout is 2 high, and y stops 0.25 short of that, at 1.75. The height is then cut to the
  // remaining 0.25, so the title ends exactly at the bottom. The image, given y 4, stops at the
  // same place.
  EXPECT_EQ(title.y, 1.75f);
  EXPECT_EQ(title.height_em, 0.25f);
  // The image was given font size 30, which is dropped, as an image holds none.
  EXPECT_FALSE(l.elements.at("image").font_size_pt);
  EXPECT_EQ(l.elements.at("image").y, 1.75f);
}

TEST(ChapterHeadingLayout, SavedLayoutReadsBackUnchanged) {
  auto p = json::read_text<StyleProfile>(profile_with(
      R"("chapterHeadingLayout":{"heightEm":14.5,"elements":{"number":{"x":12.3,"fontSizePt":10.2}}})"));
  ASSERT_TRUE(p) << p.error();
  const std::string once = json::write_pretty(p.value());
  EXPECT_NE(once.find("10.2"), std::string::npos);
  // 10.2 as a float widens to 10.1999998 as a double, so this text would appear if the writer
  // printed the double.
  EXPECT_EQ(once.find("10.19999"), std::string::npos);
  auto again = json::read_text<StyleProfile>(once);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again.value(), p.value());
  // A second save must give the same bytes. This needs the clamps to leave values alone that have
  // already passed through them; otherwise a layout would drift a little with each load and save.
  EXPECT_EQ(json::write_pretty(again.value()), once);
  // The same round trip by way of a parsed value, whose numbers must narrow to the very same
  // floats.
  auto from_value = json::read_value<StyleProfile>(json::to_value(p.value()));
  ASSERT_TRUE(from_value) << from_value.error();
  EXPECT_EQ(from_value.value(), p.value());
}

// Stored files keep the declared key order (not a Value's byte order), with the same numbers as
// the value form, at any depth of the pretty layout.
TEST(ChapterHeadingLayout, WrittenInDeclaredOrder) {
  // The input puts elements before heightEm and number before image, the reverse of what is
  // expected in the output, so echoing the input order would fail. The 1e-6 brings a very small
  // number into the comparison of text and value forms.
  auto p = json::read_text<StyleProfile>(profile_with(
      R"("chapterHeadingLayout":{"elements":{"number":{"x":12.3,"fontSizePt":10.2},"image":{"x":1e-6}},"heightEm":14.5})"));
  ASSERT_TRUE(p) << p.error();
  const ChapterHeadingLayout& l = *p->chapter_heading_layout;
  const std::string compact = json::write_compact(l);
  // A match at position 0 proves that heightEm leads and that image is the first element.
  EXPECT_EQ(compact.rfind(R"({"heightEm":14.5,"elements":{"image":{"x":)", 0), 0u) << compact;
  EXPECT_NE(compact.find(R"("number":{"x":12.3,"y":5.0,"width":87.7,"heightEm":1.5,"fontSizePt":10.2,)"
                         R"("align":"center","hidden":false,"layer":1.0})"),
            std::string::npos)
      << compact;
  auto parsed = json::parse(compact);
  ASSERT_TRUE(parsed);
  // Comparing as values sets key order aside and leaves the contents, so the text writer and the
  // value form must agree on each number.
  EXPECT_EQ(parsed.value(), json::to_value(l));

  const std::string pretty = json::write_pretty(p.value());
  // Indentation grows by two spaces a level from the place where the layout sits: 2 for its key, 4
  // for heightEm, 6 for image and 8 for x. A layout writer that began again at level zero would
  // fail here.
  EXPECT_NE(pretty.find("  \"chapterHeadingLayout\": {\n    \"heightEm\": 14.5,\n    \"elements\": {\n"
                        "      \"image\": {\n        \"x\": "),
            std::string::npos)
      << pretty;
}

TEST(ChapterDesign, IdAndNameBesideTheOverrides) {
  auto d = json::read_text<ChapterDesign>(
      R"({"id":"d1","name":"Letters","style":{"chapterTitleColor":"#333"},"chapter":7,"extra":[1,{"a":2}]})");
  ASSERT_TRUE(d) << d.error();
  EXPECT_EQ(d->id, "d1");
  ASSERT_TRUE(d->overrides.style);
  // The style override is kept as raw JSON and not read as a profile, so it can hold a single key
  // without the required ones.
  EXPECT_EQ((*d->overrides.style)["chapterTitleColor"].as_string(), "#333");
  EXPECT_EQ(d->overrides.chapter->as_uint(), 7u);
  auto bare = json::read_text<ChapterDesign>(R"({"id":"d1","name":"N","style":null,"chapter":null})");
  ASSERT_TRUE(bare) << bare.error();
  // Null overrides equal absent ones, and the order of id and name does not matter.
  EXPECT_EQ(bare.value(), json::read_text<ChapterDesign>(R"({"name":"N","id":"d1"})").value());

  struct Case {
    const char* text;
    const char* message;
  };
  // Required keys are checked before a repeated style: with id and name present the repeat is
  // reported, without them the absent id is. A repeated id is reported itself. Unlike a profile, a
  // design has no array form. The last case shows that the value of an unknown key is still
  // parsed, so a trailing comma inside it is refused.
  for (const Case& c : std::vector<Case>{
           {"{}", "missing field `id`"},
           {R"({"id":"d"})", "missing field `name`"},
           {R"({"id":"d","id":"e","name":"n"})", "duplicate field `id`"},
           {R"({"id":"d","name":"n","style":{},"style":null})", "duplicate field `style`"},
           {R"({"style":{},"style":null})", "missing field `id`"},
           {"[]", "invalid type: sequence, expected struct ChapterDesign"},
           {R"({"id":5,"name":"n"})", "invalid type: integer `5`, expected a string"},
           {R"({"id":"d","name":"n","x":[1,{"a":2,}]})", "trailing comma"},
       }) {
    EXPECT_EQ(without_position(read_error<ChapterDesign>(c.text)), c.message) << c.text;
  }
}

}  // namespace
}  // namespace sorvel::model
