// The optional records and record lists of the design model: each holder's field goes to its own
// reader on both roads of parsed values, and answers what the element readers answer.
#include "model/style/readers/artwork_layer_readers.hpp"
#include "model/style/readers/design_readers.hpp"
#include "model/style/readers/record_list_readers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/book/book.hpp"
#include "model/book/pov_list_readers.hpp"
#include "tests/support/parsed_value.hpp"

using OptionalLayerList = std::optional<std::vector<sorvel::model::PrintArtworkLayer>>;
// The reader's name is overloaded for a borrowed and a handed-over value, so its address is
// ambiguous until a pointer type selects one. This pointer selects the const reference form, and
// it is constexpr because the table below uses it as a template argument.
constexpr sorvel::Result<OptionalLayerList> (*kLayersBorrowed)(const sorvel::json::Value&) =
    &sorvel::model::read_optional_artwork_layers_from_value;
// The rvalue overload of the same name, which may take the value apart while it reads.
constexpr sorvel::Result<OptionalLayerList> (*kLayersTaken)(sorvel::json::Value&&) =
    &sorvel::model::read_optional_artwork_layers_from_value;

namespace sorvel::model {
namespace {

namespace j = sorvel::json;

using test_support::field_type;

// This test runs no reader. It looks up the functions registered for a field's type and compares
// their addresses with the expected wrappers, so it notices when a field falls back to a general
// reader that would give the same answers.
TEST(RecordListReaders, EveryHolderReadsItsFieldThroughThem) {
  using Borrowed = Result<void> (*)(const j::Value&, void*);
  using Owned = Result<void> (*)(j::Value&, void*);
  // The signatures are type-erased: the target is a `void*`, which lets fields of quite different
  // types share one table. The type safety lies in the wrapper templates, whose arguments name
  // both the type and the reader.
  struct Row {
    const j::RecordInfo& record;
    const char* key;
    bool inside_optional;  // the list sits in an optional holder of its own
    Borrowed borrowed;
    Owned owned;  // null: the table's on the consumed road
  };
  // The two optional lists are registered at different levels. The reader of "artworkLayers" takes
  // the whole optional list, so its row looks at the field's own type. "customFonts" has its
  // reader on the list inside the optional, hence the true in its row.
  const std::vector<Row> rows{
      {sorvel_json_record_info_StyleProfile, "ebookTypography", false,
       &j::borrowed_reader<std::optional<EbookTypographyOverride>,
                           &deserialize_optional_ebook_typography_override_value>,
       nullptr},
      {sorvel_json_record_info_StyleProfile, "pageFurniture", false,
       &j::borrowed_reader<std::optional<PageFurnitureStyle>,
                           &deserialize_optional_page_furniture_style_value>,
       nullptr},
      {sorvel_json_record_info_PrintArtworkLayer, "customFrame", false,
       &j::borrowed_reader<std::optional<PrintArtworkRect>, &deserialize_optional_print_artwork_rect_value>,
       nullptr},
      {sorvel_json_record_info_PrintArtworkLayer, "textSafeFrame", false,
       &j::borrowed_reader<std::optional<PrintArtworkRect>, &deserialize_optional_print_artwork_rect_value>,
       nullptr},
      {sorvel_json_record_info_PrintExportSettings, "bleed", false,
       &j::borrowed_reader<std::optional<BleedSettings>, &deserialize_optional_bleed_settings_value>,
       nullptr},
      // The field's own reader reads each layer by the record entry (the optional lists' readers).
      {sorvel_json_record_info_PrintExportSettings, "artworkLayers", false,
       &j::borrowed_reader<std::optional<std::vector<PrintArtworkLayer>>, kLayersBorrowed>,
       &j::owned_reader<std::optional<std::vector<PrintArtworkLayer>>, kLayersTaken>},
      {sorvel_json_record_info_Book, "styleProfiles", false,
       &record_lists::borrowed_list<StyleProfile, &read_style_profiles_from_values>,
       &record_lists::owned_list<StyleProfile, &read_style_profiles_from_values_2>},
      {sorvel_json_record_info_StylesFile, "profiles", false,
       &record_lists::borrowed_list<StyleProfile, &read_style_profiles_from_values>,
       &record_lists::owned_list<StyleProfile, &read_style_profiles_from_values_2>},
      {sorvel_json_record_info_StyleProfile, "headingRules", false,
       &record_lists::borrowed_list<HeadingStyleRule, &read_heading_style_rules_from_values>,
       &record_lists::owned_list<HeadingStyleRule, &read_heading_style_rules_from_values_2>},
      {sorvel_json_record_info_StyleProfile, "customFonts", true,
       &record_lists::borrowed_list<CustomFont, &read_custom_fonts_from_values>,
       &record_lists::owned_list<CustomFont, &read_custom_fonts_from_values_2>},
      {sorvel_json_record_info_StoryBlocksStyle, "presets", false,
       &record_lists::borrowed_list<StoryBlocksPreset, &read_story_blocks_presets_from_values>,
       &record_lists::owned_list<StoryBlocksPreset, &read_story_blocks_presets_from_values_2>},
      {sorvel_json_record_info_Book, "chapterDesignPovs", false,
       &record_lists::borrowed_list<ChapterDesignPov, &read_chapter_design_povs_from_values>,
       &record_lists::owned_list<ChapterDesignPov, &read_chapter_design_povs_from_values_2>},
      {sorvel_json_record_info_Book, "chapterDesigns", false,
       &record_lists::borrowed_list<ChapterDesign, &read_chapter_designs_from_values>, nullptr},
      {sorvel_json_record_info_BriefPdfPayload, "sections", false,
       &record_lists::borrowed_list<BriefPdfSection, &read_brief_pdf_sections_from_values>, nullptr},
      {sorvel_json_record_info_BriefPdfSection, "fields", false,
       &record_lists::borrowed_list<BriefPdfField, &read_brief_pdf_fields_from_values>, nullptr},
  };
  for (const Row& row : rows) {
    // A misspelt key or a renamed field shows up here as a null type, and the assertion stops the
    // test before the pointer is used.
    const j::TypeOps* type = field_type(row.record, row.key);
    ASSERT_NE(type, nullptr) << row.key;
    // This steps from the optional to the list it holds. Without it the lookup would ask for
    // readers of the optional, not of the list that has them.
    if (row.inside_optional) type = type->elem;
    const j::NamedReaders* named = j::named_readers_of(*type);
    ASSERT_NE(named, nullptr) << row.key;
    // Two wrappers have the same address only when they are instantiated with the same type and
    // the same reader, so equality pins both.
    EXPECT_EQ(named->borrowed, row.borrowed) << row.key;
    // A null in the row is an expectation too: giving such a type an owned reader makes this fail
    // until its row is updated.
    EXPECT_EQ(named->owned, row.owned) << row.key;
  }
}

using test_support::parsed;

// `base` with `key` set to `field`, read as T borrowed and handed over: "" when it reads, else
// the message, which both roads must give alike.
template <class T>
std::string read_with(const j::Value& base, const char* key, std::string_view field, T* read = nullptr) {
  // The base is copied because the callers use the same one for many fields. `insert_or_assign` is
  // needed since the base normally has the key already, and a plain insert would leave the old
  // value in place.
  j::Value value = base;
  value.as_object().insert_or_assign(key, parsed(field));
  auto borrowed = j::read_value<T>(value);
  // The second read gets a temporary copy that it may empty, so `value` is untouched by it.
  auto taken = j::take_value<T>(j::Value(value));
  EXPECT_EQ(borrowed ? std::string() : borrowed.error(), taken ? std::string() : taken.error()) << key;
  // The caller's record is written only on success, so after a failed read it still has what it
  // held before. The comparison of both results is also made only when a target is passed, but T
  // needs an equality operator in either case, because the line is compiled for each T.
  if (borrowed && read != nullptr) {
    *read = *borrowed;
    EXPECT_TRUE(*borrowed == *taken) << key;
  }
  return borrowed ? std::string() : borrowed.error();
}

// The braces value-initialise the remaining fields, so two profiles made here differ only in their
// id.
StyleProfile profile_named(const char* id) {
  StyleProfile profile{};
  profile.id = id;
  return profile;
}

TEST(RecordListReaders, OptionalRecordsAndTheirWrongKinds) {
  // The bases are complete records written out by the library, so they read as they stand and an
  // error can come only from the one field that a case replaces.
  const j::Value profile = j::to_value(profile_named("p"));
  const j::Value layer = j::to_value(PrintArtworkLayer{});
  const j::Value print = j::to_value(PrintExportSettings{});
  struct Case {
    // The case refers to its base and does not copy it, so the three values above must outlive the
    // table.
    const j::Value& base;
    const char* key;
    const char* field;
    int which;  // 0 a profile, 1 a layer, 2 print settings
    std::string message;
  };
  // The empty array is refused by its length, for an optional record as for a required one; it
  // does not mean none. In "[[]]" the outer array is the list and the inner one a layer without
  // fields, so the message speaks of the layer's 23 elements.
  const std::vector<Case> cases{
      {profile, "pageFurniture", "null", 0, ""},
      {profile, "pageFurniture", R"("x")", 0,
       R"(invalid type: string "x", expected struct PageFurnitureStyle)"},
      {profile, "ebookTypography", "7", 0,
       "invalid type: integer `7`, expected struct EbookTypographyOverride"},
      {profile, "ebookTypography", "[]", 0,
       "invalid length 0, expected struct EbookTypographyOverride with 7 elements"},
      {layer, "customFrame", "[]", 1, "invalid length 0, expected struct PrintArtworkRect with 4 elements"},
      {layer, "customFrame", "[1,2,3,4]", 1, ""},
      {layer, "textSafeFrame", R"({"x":1,"y":2,"width":3,"height":4})", 1, ""},
      {print, "bleed", "true", 2, "invalid type: boolean `true`, expected struct BleedSettings"},
      {print, "artworkLayers", "{}", 2, "invalid type: map, expected a sequence"},
      {print, "artworkLayers", "[[]]", 2,
       "invalid length 0, expected struct PrintArtworkLayer with 23 elements"},
  };
  for (const Case& c : cases) {
    std::string got;
    // The record type is a template argument and cannot come from the table, so `which` selects
    // the call at run time. It must agree with the base of the same row.
    if (c.which == 0) got = read_with<StyleProfile>(c.base, c.key, c.field);
    if (c.which == 1) got = read_with<PrintArtworkLayer>(c.base, c.key, c.field);
    if (c.which == 2) got = read_with<PrintExportSettings>(c.base, c.key, c.field);
    EXPECT_EQ(got, c.message) << c.key << " = " << c.field;
  }

  PrintArtworkLayer framed;
  read_with<PrintArtworkLayer>(layer, "customFrame", "[1,2,3,4]", &framed);
  ASSERT_TRUE(framed.custom_frame.has_value());
  // The array follows the order x, y, width, height, so the 4 at the end is the height.
  EXPECT_EQ(framed.custom_frame->height, 4);

  PrintExportSettings settings;
  read_with<PrintExportSettings>(print, "artworkLayers", "[]", &settings);
  ASSERT_TRUE(settings.artwork_layers.has_value()) << "an empty list is not none";
  EXPECT_TRUE(settings.artwork_layers->empty());
  // `settings` still has the empty list from the read before. Finding none afterwards shows that
  // null replaces an earlier list and that the read succeeded, as a failed one would have left the
  // list there.
  read_with<PrintExportSettings>(print, "artworkLayers", "null", &settings);
  EXPECT_FALSE(settings.artwork_layers.has_value());
}

TEST(RecordListReaders, ListsReadEachElementInEitherFormAndStopAtTheFirstFailure) {
  const j::Value book = j::to_value(Book{});
  const j::Value profile_object = j::to_value(profile_named("keyed"));
  // The array form is derived from the record's own field table: one element per field in table
  // order, with null where the written object has no such key. It therefore follows the record
  // when fields are added or moved.
  j::Array positional;
  for (std::uint32_t i = 0; i < sorvel_json_record_info_StyleProfile.count; ++i) {
    const j::Value* v = profile_object.find(sorvel_json_record_info_StyleProfile.fields[i].key);
    positional.push_back(v != nullptr ? *v : j::Value());
  }
  // Index 1 is the place of the id in the table, and the read further down confirms it. Moving the
  // id within the record means changing this index.
  positional[1] = j::Value("by position");
  // The count is pinned because the expected message below spells out the same 40.
  ASSERT_EQ(positional.size(), 40u);
  // One list holds the profile first as an object and then as an array, since the form is chosen
  // for each element and not for the list.
  const std::string profiles =
      "[" + j::write_compact(profile_object) + "," + j::write_compact(j::Value(positional)) + "]";

  Book read;
  EXPECT_EQ(read_with<Book>(book, "styleProfiles", profiles, &read), "");
  ASSERT_EQ(read.style_profiles.size(), 2u);
  EXPECT_EQ(read.style_profiles[0].id, "keyed");
  EXPECT_EQ(read.style_profiles[1].id, "by position");
  // Its first field may be left out, so an empty array is short at the second.
  EXPECT_EQ(read_with<Book>(book, "styleProfiles", "[[]]"),
            "invalid length 1, expected struct StyleProfile with 40 elements");
  EXPECT_EQ(read_with<Book>(book, "styleProfiles", R"({"a":1})"), "invalid type: map, expected a sequence");

  // Two texts would fit an id and a name by position, yet the design is refused for being an
  // array. The same data as an object reads on the next line.
  EXPECT_EQ(read_with<Book>(book, "chapterDesigns", R"([["d","Design"]])"),
            "invalid type: sequence, expected struct ChapterDesign");
  EXPECT_EQ(read_with<Book>(book, "chapterDesigns", R"([{"id":"d","name":"Design"}])", &read), "");
  ASSERT_EQ(read.chapter_designs.size(), 1u);

  // The first point of view reads as an array of three texts, so the message belongs to the second
  // element, whose only key is unknown. One bad element fails the whole list, and the good ones
  // before it are not handed out.
  EXPECT_EQ(read_with<Book>(book, "chapterDesignPovs", R"([["a","b","c"],{"x":1}])"), "missing field `id`");

  const j::Value profile = j::to_value(profile_named("p"));
  const j::Value rule = j::to_value(HeadingStyleRule{});
  // Two valid rules stand before the 5, so the list must get past them to the third element for
  // the expected message to appear.
  const std::string rules = "[" + j::write_compact(rule) + "," + j::write_compact(rule) + ",5]";
  EXPECT_EQ(read_with<StyleProfile>(profile, "headingRules", rules),
            "invalid type: integer `5`, expected struct HeadingStyleRule");
  EXPECT_EQ(read_with<StyleProfile>(profile, "customFonts", "[[]]"),
            "invalid length 0, expected struct CustomFont with 4 elements");

  // The list reader does not look for duplicates: two presets with the id "same" both arrive.
  // Whoever needs unique ids has to check for them after reading.
  StoryBlocksPreset preset{};
  preset.id = "same";
  const std::string presets = "[" + j::write_compact(preset) + "," + j::write_compact(preset) + "]";
  StoryBlocksStyle style;
  EXPECT_EQ(read_with<StoryBlocksStyle>(j::to_value(StoryBlocksStyle{}), "presets", presets, &style), "");
  ASSERT_EQ(style.presets.size(), 2u) << "repeated ids are both kept";

  const j::Value payload = j::to_value(BriefPdfPayload{});
  // Three levels of records are read by position here: the payload's list has a section of a title
  // and a list, and that list has a field of four elements.
  EXPECT_EQ(read_with<BriefPdfPayload>(payload, "sections", R"([["Cast",[["Name","Ada",false,""]]]])"), "");
  // The inner field has one element of four. Its message rises through the section and the payload
  // unchanged, so it names the innermost record and not the "sections" key that was read.
  EXPECT_EQ(read_with<BriefPdfPayload>(payload, "sections", R"([["Cast",[["Name"]]]])"),
            "invalid length 1, expected struct BriefPdfField with 4 elements");
}

}  // namespace
}  // namespace sorvel::model
