// The elements of the design lists: each list sends an object to its record's keyed reader and
// an array to its positional one, on every road, JSON text included.
#include "model/style/readers/element_readers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/book/book.hpp"
#include "model/book/pov_list_readers.hpp"
#include "model/style/readers/design_readers.hpp"
#include "model/style/readers/record_list_readers.hpp"
#include "tests/support/parsed_value.hpp"
#include "tests/support/read_error.hpp"

namespace sorvel::model {
namespace {

namespace j = sorvel::json;

using test_support::parsed;

using test_support::field_type;

// Checks the wiring rather than the reading: the type description of each list field must carry
// the named text reader given in the row. The lookup starts from the holder's record info and the
// JSON key, so renaming a key breaks the row too.
TEST(ListElementReaders, EveryListHolderReadsItsTextThroughItsList) {
  using Text = Result<void> (*)(j::TextPosition&, void*);
  // The output goes through void*, which lets list readers of different element types share one
  // pointer type and sit in one table.
  struct Row {
    const j::RecordInfo& record;
    const char* key;
    // Set when the field is an optional list, whose type description is that of the optional and
    // not of the list inside it.
    bool inside_optional;
    Text text;
  };
  const std::vector<Row> rows{
      {sorvel_json_record_info_Book, "styleProfiles", false,
       &record_lists::text_list<StyleProfile, &read_style_profiles_text_2>},
      {sorvel_json_record_info_StylesFile, "profiles", false,
       &record_lists::text_list<StyleProfile, &read_style_profiles_text_2>},
      {sorvel_json_record_info_StyleProfile, "headingRules", false,
       &record_lists::text_list<HeadingStyleRule, &read_heading_style_rules_text_2>},
      {sorvel_json_record_info_StyleProfile, "customFonts", true,
       &record_lists::text_list<CustomFont, &read_custom_fonts_text>},
      {sorvel_json_record_info_StoryBlocksStyle, "presets", false,
       &record_lists::text_list<StoryBlocksPreset, &read_story_blocks_presets_text>},
      {sorvel_json_record_info_Book, "chapterDesignPovs", false,
       &record_lists::text_list<ChapterDesignPov, &read_chapter_design_povs_text>},
      {sorvel_json_record_info_CuratedFamily, "faces", false,
       &record_lists::text_list<CuratedFace, &read_curated_faces_text>},
  };
  for (const Row& row : rows) {
    const j::TypeOps* type = field_type(row.record, row.key);
    ASSERT_NE(type, nullptr) << row.key;
    // One step inward from the optional reaches the list's description, where the named readers
    // are looked up; without it the customFonts row would examine the wrong type.
    if (row.inside_optional) type = type->elem;
    const j::NamedReaders* named = j::named_readers_of(*type);
    ASSERT_NE(named, nullptr) << row.key;
    // Function addresses are compared because a result could not tell the readers apart:
    // read_heading_style_rules_text and its `_2` twin accept the same texts in the tests below.
    EXPECT_EQ(named->text, row.text) << row.key;
  }
}

using test_support::positional;

// A list of [object, array, 5]: the first two read by the keyed and the positional reader, the
// third refused; [object, array] gives the two records in order.
template <class T, Result<std::vector<T>> (*List)(const j::Array&), Result<T> (*Positional)(const j::Value&)>
void reads_both_forms(const T& record, const char* expected) {
  // The helper runs for many record types, so the trace tells which one a failure belongs to.
  SCOPED_TRACE(expected);
  // Both forms are generated from the same record, so a new field reaches the inputs and the
  // expected value together.
  const j::Value object = j::to_value(record);
  const j::Value array = positional(record);
  ASSERT_TRUE(array.is_array());
  // The positional reader is tried alone first. If it passes and the list below fails, the fault
  // lies in how the list picks a reader or in the keyed one.
  auto by_position = Positional(array);
  ASSERT_TRUE(by_position) << by_position.error();
  EXPECT_TRUE(*by_position == record);

  auto both = List(j::Array{object, array});
  ASSERT_TRUE(both) << both.error();
  ASSERT_EQ(both->size(), 2u);
  EXPECT_TRUE((*both)[0] == record);
  EXPECT_TRUE((*both)[1] == record);

  // Two good elements come before the number, which shows that one bad element fails the whole
  // list instead of returning the part already read. The explicit type makes the value an unsigned
  // integer.
  auto refused = List(j::Array{object, array, j::Value(std::uint64_t{5})});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), std::string("invalid type: integer `5`, expected ") + expected);
}

// Starts from a zeroed or defaulted record and fills a few strings, a flag, one heading rule and
// one custom font. The nested lists are not empty, so comparing a reread profile also exercises
// their elements.
StyleProfile sample_profile() {
  StyleProfile profile{};
  profile.id = "p";
  profile.name = "Plain";
  profile.category = "fiction";
  profile.scene_break_glyph = "*";
  profile.heading_rules.push_back(HeadingStyleRule{});
  profile.custom_fonts = std::vector<CustomFont>{CustomFont{"A", "a1", "400", "normal"}};
  profile.built_in_key = "classic";
  profile.is_custom = true;
  return profile;
}

// The template arguments are the record, its list reader and its positional reader. The keyed
// reader is not named; it is reached only through the list, by the object element.
TEST(ListElementReaders, BorrowedListsSendEachFormToItsReader) {
  reads_both_forms<StyleProfile, &read_style_profiles_from_values, &visit_style_profile_2>(
      sample_profile(), "struct StyleProfile");
  HeadingStyleRule rule{};
  rule.level = 2;
  rule.font_family = "Serif";
  reads_both_forms<HeadingStyleRule, &read_heading_style_rules_from_values, &visit_heading_style_rule_2>(
      rule, "struct HeadingStyleRule");
  reads_both_forms<CustomFont, &read_custom_fonts_from_values, &visit_custom_font_2>(
      CustomFont{"A", "a1", "700", "italic"}, "struct CustomFont");
  StoryBlocksPreset preset{};
  preset.id = "p1";
  preset.name = "One";
  reads_both_forms<StoryBlocksPreset, &read_story_blocks_presets_from_values, &visit_story_blocks_preset_2>(
      preset, "struct StoryBlocksPreset");
  reads_both_forms<ChapterDesignPov, &read_chapter_design_povs_from_values, &visit_chapter_design_pov_2>(
      ChapterDesignPov{"v", "Ann", "d1"}, "struct ChapterDesignPov");
  // The same field is used again inside the section below, so a section is checked with a nested
  // record in its list.
  BriefPdfField field{"Trim", "6 x 9", false, "n"};
  reads_both_forms<BriefPdfField, &read_brief_pdf_fields_from_values, &visit_brief_pdf_field>(
      field, "struct BriefPdfField");
  reads_both_forms<BriefPdfSection, &read_brief_pdf_sections_from_values, &visit_brief_pdf_section>(
      BriefPdfSection{"Print", {field}}, "struct BriefPdfSection");
}

TEST(ListElementReaders, ShortPositionalFormsNameTheirCount) {
  j::Value profile = positional(sample_profile());
  // Removing the last of 40 elements leaves 39, and the message must state both numbers.
  profile.as_array().pop_back();
  auto short_profile = visit_style_profile_2(profile);
  ASSERT_FALSE(short_profile);
  EXPECT_EQ(short_profile.error(), "invalid length 39, expected struct StyleProfile with 40 elements");
  auto list = read_style_profiles_from_values(j::Array{profile});
  ASSERT_FALSE(list);
  // The list passes on its element's message unchanged, with no index or prefix added.
  EXPECT_EQ(list.error(), short_profile.error());

  // An empty array does not mean an absent frame: the optional reader still takes it as a
  // rectangle in array form and refuses its length of 0 against 4.
  auto frame = deserialize_optional_print_artwork_rect_value(parsed("[]"));
  ASSERT_FALSE(frame);
  EXPECT_EQ(frame.error(), "invalid length 0, expected struct PrintArtworkRect with 4 elements");
}

// These readers are handed temporaries or moved values rather than borrowed ones, and must give
// the same profiles as the borrowing lists above.
TEST(ListElementReaders, ProfilesHandedOverReadAsTheBorrowedOnes) {
  const StyleProfile profile = sample_profile();
  auto taken = read_style_profiles_from_values_2(
      j::Array{j::to_value(profile), positional(profile)});
  ASSERT_TRUE(taken) << taken.error();
  ASSERT_EQ(taken->size(), 2u);
  EXPECT_TRUE((*taken)[0] == profile);
  EXPECT_TRUE((*taken)[1] == profile);

  // The layout is a JSON fragment that replaces one key of an otherwise valid profile, so the
  // outcome depends on that fragment alone.
  struct Case {
    const char* layout;
    std::string message;  // "" when it reads
    bool has_layout;
  };
  // Null leaves the layout absent and an empty object gives a present one. An array, a string and
  // a boolean share one fixed message, not the usual `invalid type` wording, and even the empty
  // array is refused.
  const std::vector<Case> cases{
      {"null", "", false},
      {"{}", "", true},
      {"[]", "chapterHeadingLayout must be an object", false},
      {R"("")", "chapterHeadingLayout must be an object", false},
      {"true", "chapterHeadingLayout must be an object", false},
  };
  // Both consuming keyed readers of a profile.
  for (auto* taken_read : {&read_style_profile_from_value, &read_style_profile_from_value_3}) {
    auto whole = taken_read(j::to_value(profile));
    ASSERT_TRUE(whole) << whole.error();
    EXPECT_TRUE(*whole == profile);
    for (const Case& c : cases) {
      // The object is built afresh for each case because the read below moves it away.
      // insert_or_assign replaces the key if the written profile already has it, where a plain
      // insert would keep the old value.
      j::Value object = j::to_value(profile);
      object.as_object().insert_or_assign("chapterHeadingLayout", parsed(c.layout));
      auto read = taken_read(std::move(object));
      // A successful read is mapped to an empty string, so one comparison covers both outcomes and
      // prints the message when they differ.
      EXPECT_EQ(read ? std::string() : read.error(), c.message) << c.layout;
      if (read) {
        EXPECT_EQ(read->chapter_heading_layout.has_value(), c.has_layout) << c.layout;
      }
    }
    // Many keys are absent here, but only `id` is reported.
    auto missing = taken_read(parsed(R"({"name":"x"})"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "missing field `id`");
  }
}

// Adapts an element reader, which takes a text position, to the cursor signature that
// read_whole_text is given as a template argument.
template <class T, Result<T> (*Read)(j::TextPosition&)>
Result<T> element_at(j::TextCursor& cursor) {
  return Read(cursor.reader());
}
// Does the same for a list, going through text_list as the record fields do. The output pointer
// loses its type on the way, so `out` has to be a vector of exactly T; the compiler would not
// notice another type. On failure the error is moved over, since Result<void> and this result are
// different types.
template <class T, Result<std::vector<T>> (*Inside)(j::TextPosition&)>
Result<std::vector<T>> list_at(j::TextCursor& cursor) {
  std::vector<T> out;
  if (auto r = record_lists::text_list<T, Inside>(cursor.reader(), &out); !r) return std::move(r).take_error();
  return out;
}

// A text list member and its own element reader: each element reads in both forms, the list keeps
// [object, array] in order and stops at a third element of the wrong kind.
template <class T, Result<std::vector<T>> (*List)(j::TextPosition&), Result<T> (*Element)(j::TextPosition&)>
void text_reads_both_forms(const T& record, const std::string& expected) {
  SCOPED_TRACE(expected);
  // Compact text made from the record itself, so the joined lists below need only brackets and
  // commas.
  const std::string object = j::write_compact(j::to_value(record));
  const std::string array = j::write_compact(positional(record));
  for (const std::string& one : {object, array}) {
    auto read = j::read_whole_text<T, &element_at<T, Element>>(one);
    ASSERT_TRUE(read) << read.error();
    EXPECT_TRUE(*read == record);
  }
  auto both = j::read_whole_text<std::vector<T>, &list_at<T, List>>("[" + object + "," + array + "]");
  ASSERT_TRUE(both) << both.error();
  ASSERT_EQ(both->size(), 2u);
  EXPECT_TRUE((*both)[0] == record);
  EXPECT_TRUE((*both)[1] == record);
  auto refused = j::read_whole_text<std::vector<T>, &list_at<T, List>>("[" + object + "," + array + ",5]");
  ASSERT_FALSE(refused);
  // Only the start is compared, because the column after it depends on how long the record's text
  // is.
  const std::string message = "invalid type: integer `5`, expected " + expected + " at line ";
  EXPECT_EQ(refused.error().substr(0, message.size()), message);
}

// Most of these list readers come in twos, each paired with its own element reader. Each pair is
// run through the same checks, so a change made to one twin alone is noticed.
TEST(ListElementReaders, EachTextListReadsThroughItsOwnElementReader) {
  const StyleProfile profile = sample_profile();
  text_reads_both_forms<StyleProfile, &read_style_profiles_text, &visit_style_profile>(profile,
                                                                                      "struct StyleProfile");
  text_reads_both_forms<StyleProfile, &read_style_profiles_text_2, &read_style_profile_text2>(
      profile, "struct StyleProfile");
  HeadingStyleRule rule{};
  rule.level = 3;
  rule.font_family = "Serif";
  text_reads_both_forms<HeadingStyleRule, &read_heading_style_rules_text, &read_heading_style_rule>(
      rule, "struct HeadingStyleRule");
  text_reads_both_forms<HeadingStyleRule, &read_heading_style_rules_text_2, &read_heading_style_rule_2>(
      rule, "struct HeadingStyleRule");
  const CustomFont font{"A", "a1", "700", "italic"};
  text_reads_both_forms<CustomFont, &read_custom_fonts_text, &read_custom_font>(font, "struct CustomFont");
  text_reads_both_forms<CustomFont, &read_custom_fonts_text_2, &read_custom_font_2>(font, "struct CustomFont");
}

TEST(ListElementReaders, ListsFromTextReadBothFormsAndKeepTheirPlaces) {
  const std::string profile = j::write_compact(sample_profile());
  const std::string rule = R"({"level":1,"fontSizePt":20,"fontWeight":"700","spacingBeforeEm":1,)"
                           R"("spacingAfterEm":1,"uppercase":false,"smallCaps":false,"textAlign":"center",)"
                           R"("fontFamily":"Serif"})";
  // Ten values against nine keys above: the last, 0.1, belongs to a field that the keyed form may
  // leave out.
  const std::string positional_rule = R"([2,16,"600",1,0.5,false,false,"left","Serif",0.1])";
  // Swaps the profile's heading rules for other text and keeps the key. The old list is taken to
  // end at the first `]` after the key, which holds only while a written rule contains no array.
  // With `"headingRules":[{...}]` the part from `[` to `]` is replaced, and the captured profile
  // stays untouched for the next call.
  auto with_rules = [&](const std::string& rules) {
    std::string text = profile;
    const std::string key = R"("headingRules":)";
    const std::size_t at = text.find(key);
    const std::size_t end = text.find(']', at) + 1;
    return text.replace(at + key.size(), end - at - key.size(), rules);
  };
  auto read = j::read_text<StyleProfile>(with_rules("[" + rule + ", " + positional_rule + "]"));
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->heading_rules.size(), 2u);
  EXPECT_EQ(read->heading_rules[1].font_weight, "600");

  struct Case {
    std::string rules;
    std::string message_start;
  };
  // A comma before the bracket, a wrong element, an object in place of the list and a missing
  // comma each have their own message. The expected texts stop at `column`, as the number after it
  // moves with the profile's length.
  const std::vector<Case> cases{
      {"[" + rule + ",]", "trailing comma at line 1 column"},
      {"[" + rule + ", 5]", "invalid type: integer `5`, expected struct HeadingStyleRule at line 1 column"},
      {"{}", "invalid type: map, expected a sequence at line 1 column"},
      {"[" + rule + " " + rule + "]", "expected `,` or `]` at line 1 column"},
  };
  for (const Case& c : cases) {
    auto bad = j::read_text<StyleProfile>(with_rules(c.rules));
    ASSERT_FALSE(bad) << c.rules;
    EXPECT_EQ(bad.error().substr(0, c.message_start.size()), c.message_start) << bad.error();
  }

  // Each family mixes the forms the other way round: a keyed family with a positional face, then a
  // positional family with a keyed face. The form is thus chosen separately at each level.
  auto families = read_curated_families(R"([{"id":"a","family":"A","category":"serif","faces":[["r","a.ttf"]]},)"
                                        R"(["b","B","sans",[{"token":"r","file":"b.ttf"}]]])");
  ASSERT_TRUE(families) << families.error();
  ASSERT_EQ(families->size(), 2u);
  EXPECT_EQ((*families)[1].faces.at(0).file, "b.ttf");
  auto faceless = read_curated_families(R"([{"id":"a","family":"A","category":"serif"}])");
  ASSERT_FALSE(faceless);
  // The 22 characters cover the message up to the space after the field name; what follows is not
  // compared.
  EXPECT_EQ(faceless.error().substr(0, 22), "missing field `faces` ");
}

}  // namespace
}  // namespace sorvel::model
