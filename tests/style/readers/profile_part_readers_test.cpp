// A style profile's parts read through their own readers: the fields that may be null from JSON
// text, the nested records by either form from a parsed value, the story-block looks by kind,
// chapter designs, and the profile lists of the book and style files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/record_entries.hpp"
#include "json/text.hpp"
#include "model/book/book.hpp"
#include "model/book/book_readers.hpp"
#include "model/style/readers/design_readers.hpp"
#include "tests/style/style_test_util.hpp"

namespace sorvel::model {
namespace {

namespace j = sorvel::json;
using testing::without_position;

// A profile holding its eight required keys, then `extra` (",key:value...").
std::string profile(const std::string& extra = "") {
  // `extra` is pasted directly before the closing brace, so it must be empty or begin with a
  // comma. The typography is written as an object and the page settings as a six-element array, so
  // a profile built here already uses both record forms.
  return R"({"id":"p","name":"P","category":"c","typography":{"bodyFontFamily":"A","headingFontFamily":"B",)"
         R"("baseFontSizePt":11,"lineHeightMultiplier":1.2,"paragraphSpacingEm":0,"firstLineIndentEm":1,)"
         R"("dropFirstLineIndentAfterHeading":true},"pageSettings":[6,9,1,1,1,1],"headingRules":[],)"
         R"("sceneBreakGlyph":"*","chapterStartNewPage":true)" +
         extra + "}";
}

// "" when the profile reads from text, else its message without the position.
std::string text_error(const std::string& text) {
  // The position is cut off because it would shift with the length of the profile text in front of
  // the tested field. The expected strings can then be the bare messages.
  auto r = j::read_text<StyleProfile>(text);
  return r ? std::string() : without_position(r.error());
}
// The text has to be valid JSON here, since the parse result is unwrapped without a check. Broken
// syntax such as a trailing comma can be tested only through `text_error`, where the profile
// reader meets the raw text itself.
std::string value_error(const std::string& text) {
  auto r = read_style_profile_from_value_2(j::parse(text).value());
  return r ? std::string() : r.error();
}

TEST(ProfilePartReaders, FieldsThatMayBeNullFromText) {
  struct Case {
    const char* extra;
    const char* error;
  };
  // A layout of the wrong kind gets its own sentence, not the "invalid type" wording that the page
  // furniture gives for the number 5. The word "nope" starts like null and so fails as a broken
  // literal. Whitespace before null, tabs and line ends included, must be skipped before the
  // reader decides whether the field is null.
  const std::vector<Case> cases{
      {R"(,"chapterHeadingLayout":null)", ""},
      {",\"chapterHeadingLayout\": \t\r\n null", ""},
      {R"(,"chapterHeadingLayout":[])", "chapterHeadingLayout must be an object"},
      {R"(,"chapterHeadingLayout":"x")", "chapterHeadingLayout must be an object"},
      {R"(,"chapterHeadingLayout":0)", "chapterHeadingLayout must be an object"},
      {R"(,"chapterHeadingLayout":true)", "chapterHeadingLayout must be an object"},
      {R"(,"chapterHeadingLayout":nope)", "expected ident"},
      {R"(,"chapterHeadingLayout":{"heightEm":1,})", "trailing comma"},
      {R"(,"pageFurniture":null)", ""},
      {R"(,"pageFurniture":5)", "invalid type: integer `5`, expected struct PageFurnitureStyle"},
      {R"(,"storyBlocks":{"byKind":null})", ""},
      {R"(,"storyBlocks":{"byKind":{"quote":{"ink":5}}})", "invalid type: integer `5`, expected a string"},
  };
  for (const Case& c : cases) EXPECT_EQ(text_error(profile(c.extra)), c.error) << c.extra;
  // The text ends inside the literal.
  std::string ended = profile(R"(,"chapterHeadingLayout":nul)");
  // Removing the closing brace leaves "nul" as the last characters. Running out of input inside
  // the literal is a different error from a wrong letter in it, which gives "expected ident"
  // above.
  ended.pop_back();
  auto cut = j::read_text<StyleProfile>(ended);
  ASSERT_FALSE(cut);
  EXPECT_EQ(without_position(cut.error()), "EOF while parsing a value");

  // An object is normalised by the layout conversion, and saving and reading again keeps it.
  for (auto [given, height] : std::vector<std::pair<const char*, float>>{
           {"{}", 16}, {R"({"heightEm":100})", 48}, {R"({"heightEm":1})", 2}, {R"({"heightEm":"20"})", 16}}) {
    // The heights show the conversion at work: 100 is brought down to 48, 1 is raised to 2, and
    // both a missing height and the text "20" give 16. A wrongly typed height is thus replaced and
    // does not fail the read. Even an empty object comes out with six elements.
    auto read = j::read_text<StyleProfile>(profile(std::string(R"(,"chapterHeadingLayout":)") + given));
    ASSERT_TRUE(read) << given << ": " << read.error();
    ASSERT_TRUE(read.value().chapter_heading_layout);
    EXPECT_EQ(read.value().chapter_heading_layout->height_em, height);
    EXPECT_EQ(read.value().chapter_heading_layout->elements.size(), 6u);
    // Normalising must be stable: a height already cut to 48 has to be written as 48 and read back
    // as 48. If a second pass changed anything, a profile would drift each time it was saved and
    // loaded.
    auto again = j::read_text<StyleProfile>(j::write_compact(read.value()));
    ASSERT_TRUE(again);
    EXPECT_EQ(again.value().chapter_heading_layout, read.value().chapter_heading_layout);
  }
}

// Records nested in a profile may be objects or arrays of their fields in order. Here the optional
// ones are given as arrays, with null standing for fields that have no value, because an array
// cannot leave out a field in the middle.
TEST(ProfilePartReaders, NestedRecordsByEitherFormFromAValue) {
  const std::string typography = R"(["A","B",11,1.2,0,1,true])";
  auto read = read_style_profile_from_value_2(
      j::parse(profile(R"(,"ebookTypography":["E",null,null,null,null,null,false])"
                       R"(,"dropCap":[true,3,null,null,"dropped",null,null])"
                       R"(,"firstParagraphStyle":[true,false,true])"
                       R"(,"pageDecoration":[null,0.5,null,null,null,null,"none",null])"
                       R"(,"pageFurniture":[true,"bottom",null,null,false,false,false])"))
          .value());
  ASSERT_TRUE(read) << read.error();
  const StyleProfile& p = read.value();
  // The optionals are asserted before the lines below reach into them, since using `->` on an
  // empty optional is undefined behaviour.
  ASSERT_TRUE(p.ebook_typography && p.drop_cap && p.first_paragraph_style && p.page_decoration &&
              p.page_furniture);
  EXPECT_EQ(p.ebook_typography->body_font_family, "E");
  EXPECT_EQ(p.drop_cap->lines, 3);
  EXPECT_TRUE(p.first_paragraph_style->all_caps_first_line);
  // 0.5 has an exact binary form, so comparing floats with EXPECT_EQ is sound here.
  EXPECT_EQ(p.page_decoration->background_opacity, 0.5f);
  EXPECT_EQ(p.page_decoration->border_style, "none");
  EXPECT_EQ(p.page_furniture->page_number_position, "bottom");

  // In array form the position decides the field: "A" is the body font and "B", the second
  // element, the heading font. Reordering the record's fields would silently change what such
  // arrays mean.
  auto positional = deserialize_typography_settings_value(j::parse(typography).value());
  ASSERT_TRUE(positional);
  EXPECT_EQ(positional.value().heading_font_family, "B");

  struct Case {
    std::string extra;
    const char* error;
  };
  // Null empties an optional part such as the drop cap, but it is an error for the required
  // typography. The decoration array has seven elements of eight and is refused although the
  // missing last one could only have been another optional null in the passing profile above. A
  // font's message comes through unchanged, without naming the list or the element.
  const std::vector<Case> cases{
      {R"(,"dropCap":null)", ""},
      {R"(,"dropCap":"x")", "invalid type: string \"x\", expected struct DropCapSettings"},
      {R"(,"typography":null)", "invalid type: null, expected struct TypographySettings"},
      {R"(,"pageDecoration":[null,0.5,null,null,null,null,"none"])",
       "invalid length 7, expected struct PageDecoration with 8 elements"},
      {R"(,"pageDecoration":{"backgroundOpacity":"x","borderStyle":5})",
       "invalid type: string \"x\", expected f32"},
      {R"(,"customFonts":null)", ""},
      {R"(,"customFonts":{})", "invalid type: map, expected a sequence"},
      {R"(,"customFonts":[{"name":"N","assetId":"a","weight":"400"}])", "missing field `style`"},
      {R"(,"chapterHeadingLayout":[])", "chapterHeadingLayout must be an object"},
  };
  for (const Case& c : cases) EXPECT_EQ(value_error(profile(c.extra)), c.error) << c.extra;
}

TEST(ProfilePartReaders, StoryBlockLooksByKind) {
  auto by_kind = read_story_block_presentations_by_kind_from_value(
      j::parse(R"({"verse":["plain","ink"],"letter":{"paper":"cream"}})").value());
  ASSERT_TRUE(by_kind) << by_kind.error();
  ASSERT_EQ(by_kind.value().size(), 2u);
  // "verse" comes first in the text but "letter" is first in the result, so the entries are in key
  // order and not in the order of writing.
  EXPECT_EQ(by_kind.value().begin()->first, "letter");
  EXPECT_EQ(by_kind.value().at("letter").paper, "cream");
  // The array form puts the ink second, so ["plain","ink"] yields the ink "ink". The letter next
  // to it uses the object form, and the two can be mixed in one map.
  EXPECT_EQ(by_kind.value().at("verse").ink, "ink");
  EXPECT_TRUE(read_story_block_presentations_by_kind_from_value(j::parse("{}").value()).value().empty());
  // Null is not a way to leave out a look: a kind that is named must have a record. The messages
  // begin differently for null and for a text, so only their shared ending is searched for.
  for (const char* look : {"null", R"("plain")"}) {
    auto bad = read_story_block_presentations_by_kind_from_value(
        j::parse(std::string(R"({"quote":)") + look + "}").value());
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().find("expected struct StoryBlockPresentation"), std::string::npos) << bad.error();
  }
  // The same through a profile read from a value.
  EXPECT_EQ(value_error(profile(R"(,"storyBlocks":{"byKind":{"quote":null}})")),
            "invalid type: null, expected struct StoryBlockPresentation");
  // Null is refused for the look as a whole but accepted for a field inside it, here the first
  // element of the array.
  EXPECT_EQ(value_error(profile(R"(,"storyBlocks":{"byKind":{"quote":[null,"red"]}})")), "");
}

TEST(ProfilePartReaders, ChapterDesignsFromAValue) {
  struct Case {
    const char* in;
    const char* error;
  };
  // With both keys missing, the id is the one reported. The empty array is refused for its kind
  // and not for its length, since a chapter design has no array form.
  const std::vector<Case> cases{
      {"{}", "missing field `id`"},
      {R"({"name":"N"})", "missing field `id`"},
      {R"({"id":"a"})", "missing field `name`"},
      {R"({"id":5,"name":"N"})", "invalid type: integer `5`, expected a string"},
      {R"([])", "invalid type: sequence, expected struct ChapterDesign"},
  };
  for (const Case& c : cases) {
    auto r = read_named_chapter_design_from_value(j::parse(c.in).value());
    ASSERT_FALSE(r) << c.in;
    EXPECT_EQ(r.error(), c.error) << c.in;
  }
  // The overrides sit beside id and name in the same object and are kept as parsed values without
  // being interpreted. That is why an array is accepted for the chapter, and why the unknown key
  // "x" causes no error.
  auto design = read_named_chapter_design_from_value(
      j::parse(R"({"id":"a","name":"N","style":{"dropCap":{"enabled":true}},"chapter":[1,{"b":2}],"x":[3]})")
          .value());
  ASSERT_TRUE(design) << design.error();
  EXPECT_EQ(design.value().id, "a");
  EXPECT_EQ(design.value().overrides.style, j::parse(R"({"dropCap":{"enabled":true}})").value());
  EXPECT_EQ(design.value().overrides.chapter, j::parse(R"([1,{"b":2}])").value());
  auto plain = read_named_chapter_design_from_value(
      j::parse(R"({"id":"a","name":"N","style":null,"chapter":7})").value());
  ASSERT_TRUE(plain);
  // A null style leaves the override unset, while the bare number 7 is kept as it is. Null is the
  // one value here that counts as having no override.
  EXPECT_FALSE(plain.value().overrides.style);
  EXPECT_EQ(plain.value().overrides.chapter, j::Value(7));

  // Held entries with a key twice: the second is refused.
  std::vector<std::pair<std::string, j::Value>> held{
      {"style", j::parse("{}").value()}, {"other", j::Value(1)}, {"style", j::Value()}};
  static constexpr std::string_view kKeys[] = {"style", "chapter"};
  // The repeated "style" holds null, so the refusal goes by the key and not by whether a value was
  // already set. "other" is not among the wanted keys and is passed over, leaving the duplicate as
  // the error.
  auto twice = read_flattened_chapter_design_overrides(held, kKeys);
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error(), "duplicate field `style`");

  // A book read from a parsed value reads its designs through the design reader.
  j::Value book = j::parse(testing::style_fixture("../book/book.json")).value();
  // The first design is valid and the second is an empty array, so the list fails at its second
  // element and the whole book fails with that element's message. The rest of the fixture has to
  // be readable, or another message could come first.
  book.as_object()["chapterDesigns"] = j::parse(R"([{"id":"a","name":"N","chapter":[]},[]])").value();
  auto read = deserialize_book_value(book);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "invalid type: sequence, expected struct ChapterDesign");
}

TEST(ProfilePartReaders, ProfileListsFromText) {
  // The style file's list hands each element to the profile's text entry.
  struct Case {
    std::string element;
    const char* error;
  };
  // The blank and line break before the first profile check that the list skips whitespace ahead
  // of an element. For "[]" the reported length is 1 and not 0, because the first field can do
  // without an element and the shortage shows only at the second.
  const std::vector<Case> cases{
      {"  \n" + profile(), ""},
      {"null", "invalid type: null, expected struct StyleProfile"},
      {"[]", "invalid length 1, expected struct StyleProfile with 40 elements"},
      {"7", "invalid type: integer `7`, expected struct StyleProfile"},
  };
  for (const Case& c : cases) {
    auto r = j::read_text<StylesFile>(R"({"profiles":[)" + c.element + R"(],"activeProfileId":"p"})");
    EXPECT_EQ(r ? std::string() : without_position(r.error()), c.error) << c.element;
  }
}

TEST(ProfilePartReaders, ListsAndWordsThatMayBeNullFromAValue) {
  // An empty list and no list are different results: "[]" gives a list that is present and has no
  // layers, while null gives none. Code that tests only for emptiness would lose that difference.
  auto layers = read_optional_artwork_layers_from_value(j::parse("[]").value());
  ASSERT_TRUE(layers && layers.value());
  EXPECT_TRUE(layers.value()->empty());
  EXPECT_FALSE(read_optional_artwork_layers_from_value(j::Value()).value());
  EXPECT_EQ(read_optional_artwork_layers_from_value(j::parse("{}").value()).error(),
            "invalid type: map, expected a sequence");
  EXPECT_EQ(read_optional_artwork_layers_from_value(j::parse("[5]").value()).error(),
            "invalid type: integer `5`, expected struct PrintArtworkLayer");

  struct Case {
    const char* in;
    const char* error;  // "" when it reads as continuous
  };
  // A numbering may be a bare word or an object with that word as its single key and null as its
  // value. The word is matched with its case, so "Continuous" is unknown, and an object with no
  // key at all is refused.
  const std::vector<Case> numbering{
      {R"("continuous")", ""},
      {R"({"continuous":null})", ""},
      {R"("Continuous")", "unknown variant `Continuous`, expected `perBook` or `continuous`"},
      {"5", "invalid type: integer `5`, expected string or map"},
      {"{}", "invalid value: map, expected map with a single key"},
  };
  for (const Case& c : numbering) {
    auto r = read_optional_box_set_numbering_from_value(j::parse(c.in).value());
    // The first character is tested because `error` is a plain C string; comparing the pointer
    // with "" would compare addresses and not text.
    if (*c.error == '\0') {
      ASSERT_TRUE(r) << c.in << ": " << r.error();
      // The result is an optional, and an empty one never equals an enumerator, so this comparison
      // also proves that a value is present.
      EXPECT_EQ(r.value(), BoxSetNumbering::continuous);
    } else {
      ASSERT_FALSE(r) << c.in;
      EXPECT_EQ(r.error(), c.error) << c.in;
    }
  }
  EXPECT_FALSE(read_optional_box_set_numbering_from_value(j::Value()).value());
}

TEST(ProfilePartReaders, RecordEntryByForm) {
  // 9 elements for the 8 fields of a decoration; a value of another kind names the record.
  EXPECT_EQ(j::deserialize_record_value<PageDecoration>(
                j::parse(R"([null,null,null,null,null,null,"none",null,null])").value())
                .error(),
            "invalid length 9, expected fewer elements in array");
  for (const char* other : {"null", "true", "1.5", R"("x")"}) {
    auto r = j::deserialize_record_value<PageDecoration>(j::parse(other).value());
    ASSERT_FALSE(r);
    // The expected text is built by the library's own helper from the same parsed value, so this
    // checks which record is named and not the wording for each kind.
    EXPECT_EQ(r.error(), j::invalid_type_message(j::parse(other).value(), "struct PageDecoration"));
  }
  // A bad opacity is reported before a bad border style, whatever their order in the text.
  EXPECT_EQ(j::deserialize_record_value<PageDecoration>(
                j::parse(R"({"borderStyle":5,"backgroundOpacity":"x"})").value())
                .error(),
            "invalid type: string \"x\", expected f32");
}

}  // namespace
}  // namespace sorvel::model
