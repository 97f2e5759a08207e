// The named readers of the design, book and manuscript records: each reads what its record's
// table reads, with the same messages, and the holders read their fields through them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/book/book.hpp"
#include "model/book/book_readers.hpp"
#include "model/book/image_asset.hpp"
#include "model/story/story.hpp"
#include "model/story/story_readers.hpp"
#include "model/style/export_settings.hpp"
#include "model/style/readers/design_readers.hpp"
#include "model/style/style_profile.hpp"

namespace sorvel::model {
namespace {

namespace j = sorvel::json;

// "" when the named reader reads the parsed text, else its message.
template <class T>
std::string from_value(Result<T> (*read)(const j::Value&), const std::string& text) {
  // A literal that is not valid JSON comes back with the prefix "parse: ", so a mistyped case
  // cannot pass for a message of the reader under test.
  auto parsed = j::parse(text);
  if (!parsed) return "parse: " + parsed.error();
  // The reader only borrows the parsed value, and the record it builds is dropped here. A case
  // that expects "" therefore proves that the input reads, not which field values came out of it;
  // the checks after the case loop look at those.
  auto r = read(*parsed);
  return r ? std::string() : r.error();
}

// A named text reader given a whole text: "" when it reads, else its message.
template <class T, Result<T> (*Read)(j::TextPosition&)>
Result<T> at_cursor(j::TextCursor& cursor) {
  // `read_whole_text` takes a function over a `TextCursor`, while the named readers take a
  // `TextPosition`. This adapter bridges the two, and the reader is a template argument so that
  // the adapter's own address can be one as well.
  return Read(cursor.reader());
}
// Both the record type and the reader are spelled out at the call, because neither can be deduced
// from the text. Unlike the messages of `from_value`, the ones returned here end with a line and
// column.
template <class T, Result<T> (*Read)(j::TextPosition&)>
std::string from_text(const std::string& text) {
  auto r = j::read_whole_text<T, &at_cursor<T, Read>>(text);
  return r ? std::string() : r.error();
}

// The read is held as a callable and runs inside the loop, so its message is compared next to the
// `what` that names the case.
struct Case {
  std::function<std::string()> read;
  std::string message;  // "" when it reads
  const char* what;
};

TEST(NamedReaders, ParsedValuesOfBookAndDesignRecords) {
  // The numbers sit on the edges of what a field takes: 4294967296 is one more than the largest
  // u32, -1 is below its range, and 5000.0 is refused for a u32 although it is whole. An opacity
  // of -1 reads, since the reader checks the kind and not a range. Array forms differ by record:
  // two elements are enough for the block styles, while three of four adjustments fail.
  const std::vector<Case> cases = {
      {[] { return from_value(&read_block_style_rules_from_value, R"([3,"q"])"); }, "",
       "block styles, short array"},
      {[] { return from_value(&read_block_style_rules_from_value, R"({"version":4294967296})"); },
       "invalid value: integer `4294967296`, expected u32", "block styles, version"},
      {[] { return from_value(&read_print_artwork_scope_from_value, R"({"chapterIds":["a"]})"); },
       "missing field `mode`", "scope without mode"},
      {[] { return from_value(&read_print_artwork_adjustments_from_value, "[1,2,3]"); },
       "invalid length 3, expected struct PrintArtworkAdjustments with 4 elements", "short adjustments"},
      {[] {
         return from_value(&read_epub_export_settings_from_value,
                           R"({"includeTableOfContents":true,"targets":[0]})");
       },
       "invalid type: integer `0`, expected string or map", "target of another kind"},
      {[] { return from_value(&read_epub_export_settings_from_value, "{}"); },
       "missing field `includeTableOfContents`", "EPUB settings without contents switch"},
      {[] { return from_value(&read_text_run_from_value, R"({"bold":5,"text":5})"); },
       "invalid type: integer `5`, expected a boolean", "run: first key in byte order"},
      {[] { return from_value(&read_text_run_from_value, R"({"sizeEm":"x"})"); },
       "invalid type: string \"x\", expected f32", "run: value fault before missing text"},
      {[] { return from_value(&read_image_node_from_value, R"({"id":"i"})"); }, "missing field `assetId`",
       "image without asset"},
      {[] {
         return from_value(&read_image_asset_from_value_2,
                           R"({"id":"i","filename":"f","mimeType":"m","widthPx":-1})");
       },
       "invalid value: integer `-1`, expected u32", "asset width"},
      {[] { return from_value(&read_book_block_identity_from_value, "{}"); }, "missing field `id`",
       "identity without id and name"},
      {[] {
         return from_value(&read_chapter_design_pov_from_value, R"({"id":"i","name":"n","designId":null})");
       },
       "", "point of view, null design"},
      {[] {
         return from_value(&read_chapter_design_overrides_from_value,
                           R"({"style":{"a":[1,[2]]},"chapter":true})");
       },
       "", "overrides kept whole"},
      {[] { return from_value(&read_scene_plans_from_value, "[]"); },
       "invalid type: sequence, expected a map", "scene plans as an array"},
      {[] { return from_value(&read_scene_plans_from_value, R"({"a":"s"})"); },
       "invalid type: string \"s\", expected struct ScenePlan", "scene plan of another kind"},
      {[] {
         return from_value(&read_book_goal_from_value,
                           R"({"id":"i","name":"n","start":"s","end":"e","targetWords":5000.0})");
       },
       "invalid type: floating point `5000.0`, expected u32", "goal target as a float"},
      {[] { return from_value(&read_terminology_settings_from_value_2, R"({"chapterLabel":null})"); },
       "invalid type: null, expected a string", "terminology label null"},
      {[] {
         return from_value(&read_page_furniture_style_from_value_2,
                           R"({"pageNumberPosition":"anywhere","q":{}})");
       },
       "", "furniture, free position word"},
      {[] {
         return from_value(&read_custom_font_from_value,
                           R"({"name":"n","assetId":"a","weight":400,"style":"s"})");
       },
       "invalid type: integer `400`, expected a string", "font weight as a number"},
      {[] { return from_value(&read_style_profile_object, R"({"id":1})"); },
       "invalid type: integer `1`, expected a string", "profile object"},
      {[] { return from_value(&read_style_profile_from_value_2, R"({"chapterHeadingLayout":"x","id":"a"})"); },
       "chapterHeadingLayout must be an object", "profile: layout as a text"},
      {[] { return from_value(&read_page_decoration_from_value_2, "{}"); }, "missing field `borderStyle`",
       "decoration without border style"},
      {[] { return from_value(&read_page_decoration_from_value_2, R"({"backgroundOpacity":"1"})"); },
       "invalid type: string \"1\", expected f32", "decoration: wrong value before missing key"},
      {[] { return from_value(&read_page_decoration_from_value_2, R"([null,null,null,null,null,null,"b"])"); },
       "invalid length 7, expected struct PageDecoration with 8 elements", "short decoration"},
      {[] { return from_value(&read_page_decoration_from_value_2, R"({"borderStyle":"b","backgroundOpacity":-1})"); },
       "", "decoration, negative opacity"},
  };
  // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and `what` tells
  // which one failed.
  for (const Case& c : cases) EXPECT_EQ(c.read(), c.message) << c.what;

  // A label that is left out takes its default, here "Chapter", while the same label given as null
  // is refused in the cases above. Absent and null must stay distinct for these settings.
  auto terms = read_terminology_settings_from_value_2(*j::parse(R"({"partLabel":"Teil"})"));
  ASSERT_TRUE(terms);
  EXPECT_EQ(terms->part_label, "Teil");
  EXPECT_EQ(terms->chapter_label, "Chapter");
  // A default-constructed value is JSON null. The read succeeds and holds no plans, so the result
  // and its content are checked separately: the first must be true and the second false.
  auto plans = read_scene_plans_from_value(j::Value());
  ASSERT_TRUE(plans);
  EXPECT_FALSE(*plans);
}

// The named text readers answer where the holder's member stands, with its line and column.
TEST(NamedReaders, TextOfDesignRecords) {
  // The columns show where each reader stops. In "[1,2,3,4,5]" the four numbers of the rectangle
  // end at column 8, the comma is at 9 and the surplus 5 is reported at 10. An array that is too
  // short is reported at its closing bracket, as with "[1,2,3]" at column 7. An overlay reads from
  // "{}" because its keys may be left out, yet the empty array for the same record is refused
  // further down.
  const std::vector<std::pair<std::string, std::string>> direct = {
      {from_text<BlockStyleRules, &read_block_style_rules_2>("[1,null,null,null,null,null,null]"),
       "trailing characters at line 1 column 29"},
      {from_text<PageDecoration, &read_page_decoration>("[null,null,null,null,null,null,\"b\"]"),
       "invalid length 7, expected struct PageDecoration with 8 elements at line 1 column 35"},
      {from_text<PrintArtworkRect, &read_print_artwork_rect_2>("[1,2,3,4,5]"),
       "trailing characters at line 1 column 10"},
      {from_text<PrintArtworkOverlay, &read_print_artwork_overlay_2>("{}"), ""},
      {from_text<PrintArtworkAdjustments, &read_print_artwork_adjustments_2>("[1,2,3]"),
       "invalid length 3, expected struct PrintArtworkAdjustments with 4 elements at line 1 column 7"},
      {from_text<EpubExportSettings, &read_epub_export_settings_2>("[true,null,null,null,null,null]"),
       "invalid length 6, expected struct EpubExportSettings with 7 elements at line 1 column 31"},
      {from_text<std::optional<std::vector<EpubTarget>>, &read_optional_epub_targets>("[{\"apple\":1}]"),
       "invalid type: integer `1`, expected unit at line 1 column 11"},
  };
  for (const auto& [got, message] : direct) EXPECT_EQ(got, message);

  // These messages stop after "column " because the number depends on the length of the text put
  // before the member. Only the part up to there is compared.
  const std::vector<std::pair<std::string, std::string>> layer_cases = {
      {R"("overlay":[])",
       "invalid length 0, expected struct PrintArtworkOverlay with 4 elements at line 1 column "},
      {R"("customFrame":{"width":3})", "missing field `x` at line 1 column "},
      {R"("adjustments":{"blur":1,"blur":2})", "duplicate field `blur` at line 1 column "},
  };
  // The head has the layer's id, name, type and scope, ends in a comma and leaves the object open.
  // The loop adds one member and the closing brace, so the fault can only come from that member.
  const std::string head = R"({"id":"l","name":"L","layerType":"t","scope":{"mode":"m"},)";
  for (const auto& [member, message] : layer_cases) {
    auto r = j::read_text<PrintArtworkLayer>(head + member + "}");
    ASSERT_FALSE(r) << member;
    // `rfind` with position 0 can match only at the very start, so this is a prefix test. A plain
    // `find` would also accept the message in the middle of a longer one.
    EXPECT_EQ(r.error().rfind(message, 0), 0u) << r.error();
  }
  // The n of "nulx" commits the optional list to the literal null. The word starts at column 42,
  // so the x that breaks it stands at column 45, and that is the column reported.
  auto epub = j::read_text<EpubExportSettings>(R"({"includeTableOfContents":true,"targets":nulx})");
  ASSERT_FALSE(epub);
  EXPECT_EQ(epub.error(), "expected ident at line 1 column 45");
}

}  // namespace
}  // namespace sorvel::model
