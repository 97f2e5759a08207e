// The named readers of the design records a book holds (contents settings, bleed, export
// settings, story-block looks and presets, typography, heading rules, first paragraph, shop links,
// sprayed edges, the shelf's views): every holder reads its field through them, and a book read
// from its text and from its parsed value answers as they do.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "json/named_readers.hpp"
#include "json/record.hpp"
#include "json/text.hpp"
#include "model/book/book.hpp"
#include "model/book/book_readers.hpp"
#include "model/story/story.hpp"
#include "model/style/readers/design_readers.hpp"
#include "tests/support/files.hpp"

using OptionalLayerList = std::optional<std::vector<sorvel::model::PrintArtworkLayer>>;
// The function's name is overloaded on a borrowed and a handed-over value, and the pointer's
// declared type selects the borrowed one. Being constexpr, it can then serve as a template
// argument in the table of rows.
constexpr sorvel::Result<OptionalLayerList> (*kLayersBorrowed)(const sorvel::json::Value&) =
    &sorvel::model::read_optional_artwork_layers_from_value;
constexpr sorvel::Result<OptionalLayerList> (*kLayersTaken)(sorvel::json::Value&&) =
    &sorvel::model::read_optional_artwork_layers_from_value;
using OptionalFontList = std::optional<std::vector<sorvel::model::CustomFont>>;
// Selects the borrowing overload through the pointer's type, as for the artwork layers above.
constexpr sorvel::Result<OptionalFontList> (*kFontsBorrowed)(const sorvel::json::Value&) =
    &sorvel::model::read_optional_custom_fonts_from_value;

namespace sorvel::model {
namespace {

namespace j = sorvel::json;

// The named readers on the field `key` of `record`, at every level from the field's own holder
// inward to the record it holds (a list's reader hands each element to the element's).
struct FieldReaders {
  // Filled side by side with `borrowed`, one entry for each level that has named readers, the
  // outermost first.
  std::vector<Result<void> (*)(j::TextPosition&, void*)> text;
  std::vector<Result<void> (*)(const j::Value&, void*)> borrowed;
  // Tells a field with no named readers at all from one whose readers are merely not the expected
  // ones. Without it, a row that expects nothing on one road could pass for a field that has none.
  bool any = false;
};
// A key that matches no field leaves both lists empty and `any` false, so a misspelt key in a row
// fails at once.
FieldReaders readers_of_field(const j::RecordInfo& record, std::string_view key) {
  FieldReaders found;
  for (std::uint32_t i = 0; i < record.count; ++i) {
    if (record.fields[i].key != key) continue;
    // The loop header has no step: the body moves `type` inward, and sets it to null after the
    // first type that is not a holder.
    for (const j::TypeOps* type = record.fields[i].type; type != nullptr;) {
      if (const j::NamedReaders* named = j::named_readers_of(*type)) {
        found.any = true;
        found.text.push_back(named->text);
        found.borrowed.push_back(named->borrowed);
      }
      // Maps count as holders here along with optionals and lists, so for a field like `byKind`
      // the walk goes on to the record kept under each key.
      const bool holder = type->tag == j::TypeTag::Optional || type->tag == j::TypeTag::List ||
                          type->tag == j::TypeTag::Map;
      // Set only after this level's readers were recorded, so the record that ends the walk is
      // included.
      type = holder ? type->elem : nullptr;
    }
  }
  return found;
}
// A null expectation is met by anything, since the row then makes no claim about that road.
// Otherwise the reader must appear at some level, whichever it is.
template <class Reader>
bool reaches(const std::vector<Reader>& levels, Reader expected) {
  return expected == nullptr || std::find(levels.begin(), levels.end(), expected) != levels.end();
}

// Names the type-erased adapter that a table entry would hold for this reader, so that the rows
// can be compared by address.
template <class T, Result<T> (*Text)(j::TextPosition&)>
constexpr auto text_of = &j::text_reader<T, Text>;
// The same for the road that reads from a parsed value it only borrows.
template <class T, Result<T> (*Read)(const j::Value&)>
constexpr auto value_of = &j::borrowed_reader<T, Read>;

TEST(DesignRecordReaders, EveryHolderReadsItsFieldThroughThem) {
  // A row ties one field of one holder to the adapters it must reach. Several holders may share a
  // reader, as `metadata` does in a book and on the shelf.
  struct Row {
    const j::RecordInfo& record;
    const char* key;
    Result<void> (*text)(j::TextPosition&, void*);
    Result<void> (*value)(const j::Value&, void*);  // null: the table's on that road
  };
  // A field may have two rows for two levels: `pageDecoration` must reach both the reader of the
  // optional and the reader of the record inside it. Most rows name the type that the reader
  // returns, so a list such as `headingRules` is matched at its element.
  const std::vector<Row> rows{
      {sorvel_json_record_info_Book, "tocSettings", text_of<TocSettings, &read_toc_settings>,
       value_of<TocSettings, &read_toc_settings_from_value>},
      {sorvel_json_record_info_Book, "exportSettings", text_of<ExportSettings, &read_export_settings>,
       value_of<ExportSettings, &read_export_settings_from_value>},
      {sorvel_json_record_info_ExportSettings, "print", nullptr,
       value_of<PrintExportSettings, &read_print_export_settings_from_value_2>},
      {sorvel_json_record_info_PrintExportSettings, "bleed", text_of<BleedSettings, &read_bleed_settings>,
       value_of<BleedSettings, &read_bleed_settings_from_value>},
      {sorvel_json_record_info_PrintExportSettings, "flipbookAnimation",
       text_of<PrintFlipbookAnimation, &read_print_flipbook_animation>, nullptr},
      {sorvel_json_record_info_StyleProfile, "blockStyles",
       text_of<BlockStyleRules, &read_block_style_rules_2>,
       value_of<BlockStyleRules, &read_block_style_rules_from_value>},
      {sorvel_json_record_info_Book, "metadata", text_of<BookMetadata, &read_book_metadata>,
       value_of<BookMetadata, &deserialize_book_metadata_value_2>},
      {sorvel_json_record_info_ShelfBookMeta, "metadata", text_of<BookMetadata, &read_book_metadata>,
       value_of<BookMetadata, &deserialize_book_metadata_value_2>},
      {sorvel_json_record_info_StoryBlocksStyle, "presets",
       text_of<StoryBlocksPreset, &read_story_blocks_preset>,
       value_of<StoryBlocksPreset, &read_story_blocks_preset_from_value>},
      {sorvel_json_record_info_StoryBlocksStyle, "byKind",
       text_of<std::optional<std::map<std::string, StoryBlockPresentation>>, &read_optional_by_kind>,
       nullptr},
      {sorvel_json_record_info_StoryBlocksPreset, "presentation",
       text_of<StoryBlockPresentation, &read_story_block_presentation>,
       value_of<StoryBlockPresentation, &read_story_block_presentation_from_value_2>},
      {sorvel_json_record_info_BookBlockIdentity, "presentation",
       text_of<StoryBlockPresentation, &read_story_block_presentation>,
       value_of<StoryBlockPresentation, &read_story_block_presentation_from_value_2>},
      {sorvel_json_record_info_BookMetadata, "sprayedEdges",
       text_of<std::optional<SprayedEdges>, &read_optional_sprayed_edges>, nullptr},
      {sorvel_json_record_info_BookMetadata, "storeLinks", text_of<StoreLink, &read_store_link_2>, nullptr},
      {sorvel_json_record_info_AlsoByEntry, "storeLinks", text_of<StoreLink, &read_store_link_2>, nullptr},
      {sorvel_json_record_info_StyleProfile, "typography",
       text_of<TypographySettings, &read_typography_settings_2>,
       value_of<TypographySettings, &deserialize_typography_settings_value>},
      {sorvel_json_record_info_StyleProfile, "ebookTypography",
       text_of<EbookTypographyOverride, &read_ebook_typography_override_2>,
       value_of<EbookTypographyOverride, &read_ebook_typography_override_value>},
      {sorvel_json_record_info_StyleProfile, "headingRules",
       text_of<HeadingStyleRule, &read_heading_style_rule_2>,
       value_of<HeadingStyleRule, &read_heading_style_rule_from_value>},
      {sorvel_json_record_info_StyleProfile, "firstParagraphStyle",
       text_of<FirstParagraphStyle, &read_first_paragraph_style_2>,
       value_of<FirstParagraphStyle, &read_first_paragraph_style_value>},
      {sorvel_json_record_info_ShelfBookMeta, "exportSettings",
       text_of<ShelfExportSettings, &read_shelf_export_settings>, nullptr},
      {sorvel_json_record_info_ShelfExportSettings, "print",
       text_of<ShelfPrintSettings, &read_shelf_print_settings>, nullptr},
      {sorvel_json_record_info_ShelfStyleProfile, "typography", nullptr,
       value_of<ShelfTypography, &read_shelf_typography_from_value>},
      {sorvel_json_record_info_StyleProfile, "dropCap", nullptr,
       value_of<DropCapSettings, &read_drop_cap_settings_value>},
      {sorvel_json_record_info_StyleProfile, "pageDecoration", text_of<PageDecoration, &read_page_decoration>,
       value_of<PageDecoration, &read_page_decoration_value>},
      {sorvel_json_record_info_StyleProfile, "pageDecoration",
       text_of<std::optional<PageDecoration>, &read_optional_page_decoration>, nullptr},
      {sorvel_json_record_info_StyleProfile, "chapterHeadingLayout",
       text_of<std::optional<ChapterHeadingLayout>, &read_optional_heading_layout>, nullptr},
      {sorvel_json_record_info_StyleProfile, "pageFurniture",
       text_of<std::optional<PageFurnitureStyle>, &read_optional_page_furniture>, nullptr},
      {sorvel_json_record_info_StyleProfile, "customFonts", nullptr,
       value_of<std::optional<std::vector<CustomFont>>, kFontsBorrowed>},
      {sorvel_json_record_info_PrintExportSettings, "artworkLayers",
       text_of<std::optional<std::vector<PrintArtworkLayer>>, &read_optional_artwork_layers>,
       value_of<std::optional<std::vector<PrintArtworkLayer>>, kLayersBorrowed>},
      {sorvel_json_record_info_Book, "styleProfiles", text_of<StyleProfile, &read_style_profile_text2>,
       nullptr},
      {sorvel_json_record_info_StylesFile, "profiles", text_of<StyleProfile, &read_style_profile_text2>,
       nullptr},
      {sorvel_json_record_info_Book, "chapterDesigns", text_of<ChapterDesign, &read_chapter_design>,
       value_of<ChapterDesign, &read_named_chapter_design_from_value>},
      {sorvel_json_record_info_Book, "boxSetBooks",
       text_of<std::optional<std::vector<BoxSetBook>>, &read_optional_box_set_books>, nullptr},
      {sorvel_json_record_info_Book, "boxSetNumbering",
       text_of<std::optional<BoxSetNumbering>, &read_optional_box_set_numbering>,
       value_of<std::optional<BoxSetNumbering>, &read_optional_box_set_numbering_from_value>},
  };
  // Only addresses are compared here. What the readers answer is checked by the tests below.
  for (const Row& row : rows) {
    const FieldReaders named = readers_of_field(row.record, row.key);
    // Stops at the first field without named readers, because the two checks after it would have
    // nothing to search.
    ASSERT_TRUE(named.any) << row.record.name << "." << row.key;
    EXPECT_TRUE(reaches(named.text, row.text)) << row.record.name << "." << row.key;
    EXPECT_TRUE(reaches(named.borrowed, row.value)) << row.record.name << "." << row.key;
  }
}

// The fixture book as a parsed value, with one member replaced, read from its text and from the
// value: "ok", or the error without its position.
struct BookCase {
  // Finds the member to replace and returns a reference into the book it is given, so that
  // assigning to the result edits that book in place.
  std::function<j::Value&(j::Value&)> at;
  const char* in;
  const char* out;
  const char* from_value = nullptr;  // where a parsed value answers otherwise
};

// Returns the member itself and not a copy, which is what lets the helpers below be chained and
// then assigned to.
j::Value& member(j::Value& object, const char* key) { return object.as_object()[key]; }
// Reaches into the first style profile, so the fixture must hold at least one.
j::Value& profile(j::Value& book) { return member(book, "styleProfiles").as_array().front(); }
j::Value& print(j::Value& book) { return member(member(book, "exportSettings"), "print"); }

// Removes the place from a message read from text. A message without one comes back whole.
std::string cut(const std::string& text) { return text.substr(0, text.find(" at line ")); }

TEST(DesignRecordReaders, ABookAnswersAsTheReadersOfItsParts) {
  // The fixture is parsed once and kept const; each case works on its own copy.
  const std::string fixture =
      test_support::slurp(std::string(SORVEL_SOURCE_DIR) + "/tests/fixtures/book/book.json");
  const j::Value book = j::parse(fixture).value();
  // Left without its closing brace, so that each text below can add a member or simply close the
  // object.
  const char* print_keys =
      R"({"pageSettings":[5,8,1,1,1,1],"includePageNumbers":true,"pageNumberPosition":"","includeRunningHeaders":false)";
  // These strings must outlive `cases`, which keeps only the pointers that `c_str()` returns.
  const std::string minimal_print = std::string(print_keys) + "}";
  // The first brace after the number closes `bleed` and the second closes the print settings.
  const std::string with_bleed = std::string(print_keys) + R"(,"bleed":{"enabled":true,"sizeMm":1e39}})";
  // An explicit null for a list is refused, whereas leaving the key out is accepted, as the case
  // with only the minimal keys shows.
  const std::string null_objects = std::string(print_keys) + R"(,"pageObjects":null})";
  // The first two cases mark how short a positional record may be: contents settings have eight
  // elements, six are enough because the last two may be left out, and five are refused. Likewise
  // 256 is one more than the largest 8-bit level.
  const std::vector<BookCase> cases{
      {[](j::Value& b) -> j::Value& { return member(b, "tocSettings"); }, R"([true,2,false,true,[],false])",
       "ok"},
      {[](j::Value& b) -> j::Value& { return member(b, "tocSettings"); }, R"([true,2,false,true,[]])",
       "invalid length 5, expected struct TocSettings with 8 elements"},
      {[](j::Value& b) -> j::Value& { return member(b, "tocSettings"); }, R"({"subheadingLevels":256})",
       "invalid value: integer `256`, expected u8"},
      {[](j::Value& b) -> j::Value& { return member(b, "tocSettings"); }, "3",
       "invalid type: integer `3`, expected struct TocSettings"},
      {[](j::Value& b) -> j::Value& { return member(member(b, "exportSettings"), "epub"); }, "null",
       "invalid type: null, expected struct EpubExportSettings"},
      {print, minimal_print.c_str(), "ok"},
      {print, null_objects.c_str(), "invalid type: null, expected a sequence"},
      {print, R"({"includePageNumbers":true})", "missing field `pageSettings`"},
      // A width past the 32-bit range would be written back as null and lock the book out.
      {print, with_bleed.c_str(), "number out of range"},
      {[](j::Value& b) -> j::Value& { return member(profile(b), "headingRules"); },
       R"([[1,12,"b",1,1,null,null,null]])",
       "invalid length 8, expected struct HeadingStyleRule with 10 elements"},
      {[](j::Value& b) -> j::Value& { return member(profile(b), "headingRules"); },
       R"([{"level":1,"fontSizePt":12,"fontWeight":700}])", "invalid type: integer `700`, expected a string"},
      {[](j::Value& b) -> j::Value& { return member(profile(b), "typography"); }, R"(["a","b",11,1.2,0,1])",
       "invalid length 6, expected struct TypographySettings with 10 elements"},
      {[](j::Value& b) -> j::Value& { return member(profile(b), "ebookTypography"); },
       "[null,null,null,null,null,null]",
       "invalid length 6, expected struct EbookTypographyOverride with 7 elements"},
      // An optional size past the 32-bit range would be saved as null, and the number lost: the
      // typography records and a heading rule's tracking refuse it on both roads.
      {[](j::Value& b) -> j::Value& { return member(profile(b), "typography"); },
       R"(["a","b",11,1.2,0,1,true,null,1e39])", "number out of range"},
      {[](j::Value& b) -> j::Value& { return member(profile(b), "ebookTypography"); },
       R"({"firstLineIndentEm":-3.5e38})", "number out of range"},
      {[](j::Value& b) -> j::Value& { return member(profile(b), "headingRules"); },
       R"([{"level":1,"fontSizePt":12,"fontWeight":"b","spacingBeforeEm":1,"spacingAfterEm":1,"trackingEm":1e39}])",
       "number out of range"},
      {[](j::Value& b) -> j::Value& { return member(profile(b), "firstParagraphStyle"); },
       R"({"noIndent":true,"smallCaps":null})", "invalid type: null, expected a boolean"},
      {[](j::Value& b) -> j::Value& { return member(profile(b), "storyBlocks"); },
       R"({"presets":[["a","b"]]})", "invalid length 2, expected struct StoryBlocksPreset with 3 elements"},
      {[](j::Value& b) -> j::Value& { return member(profile(b), "storyBlocks"); },
       R"({"byKind":{"letter":{"ink":3}}})", "invalid type: integer `3`, expected a string"},
      {[](j::Value& b) -> j::Value& { return member(member(b, "metadata"), "storeLinks"); },
       R"([{"platform":"a","url":null}])", "invalid type: null, expected a string"},
      {[](j::Value& b) -> j::Value& { return member(member(b, "metadata"), "sprayedEdges"); }, R"(["red"])",
       "invalid length 1, expected struct SprayedEdges with 3 elements"},
  };
  for (const BookCase& c : cases) {
    // A fresh copy for each case, so that one replaced member cannot cause the error expected of
    // the next.
    j::Value changed = book;
    // The replacement is parsed on its own first, so each `in` must be well-formed JSON; these
    // cases test wrong shapes and values, not broken syntax.
    c.at(changed) = j::parse(c.in).value();
    // The text is written from the changed value, so both roads read the same content and differ
    // only in where they start.
    const std::string text = j::write_compact(changed);
    auto from_text = deserialize_book(text);
    // The place is cut off because it depends on where the member falls in the whole written book,
    // which would change with the fixture.
    EXPECT_EQ(from_text ? "ok" : cut(from_text.error()), c.out) << c.in;
    if (!from_text) {
      // Since the comparison above ignores the place, this makes sure that the text road did give
      // one.
      EXPECT_NE(from_text.error().find(" at line "), std::string::npos) << c.in;
    }
    auto from_value = deserialize_book_value(changed);
    // Nothing is cut here: an error from a parsed value must match the expected words exactly, so
    // a place added to it would fail.
    EXPECT_EQ(from_value ? "ok" : from_value.error(), c.from_value ? c.from_value : c.out) << c.in;
  }
}

// Fits the reader to `read_whole_text`, which calls it with a cursor and also refuses text left
// over after the value.
Result<PrintFlipbookAnimation> flipbook_at(j::TextCursor& text) {
  return read_print_flipbook_animation(text.reader());
}
Result<BlockStyleRules> block_styles_at(j::TextCursor& text) {
  return read_block_style_rules_2(text.reader());
}
Result<BookMetadata> metadata_at(j::TextCursor& text) { return read_book_metadata(text.reader()); }

// The flip-book, block-style and metadata readers on their own: each reads exactly its value, in
// either form, and answers the record written back or the error without its position.
TEST(DesignRecordReaders, FlipbookBlockStylesAndMetadataReadTheirValueOnly) {
  // Answers with the record written back or with the bare message, so one string comparison covers
  // success and failure.
  auto answer = [](const auto& r) { return r ? j::write_compact(*r) : cut(r.error()); };
  // In the positional form the two optional members still need their nulls: two elements of four
  // are refused and a fifth is reported as trailing characters. By key, a null is dropped when
  // written back, and `Preset` is an unknown key because names are matched with their case.
  const std::vector<std::pair<const char*, const char*>> flipbooks{
      {R"({"preset":"p","placement":"q","hideOnChapterOpeners":null})", R"({"preset":"p","placement":"q"})"},
      {R"({"preset":"p","placement":"q","hideOnChapterOpeners":false,"Preset":[{}]})",
       R"({"preset":"p","placement":"q","hideOnChapterOpeners":false})"},
      {R"(["p","q",null,null])", R"({"preset":"p","placement":"q"})"},
      {R"(["p","q"])", "invalid length 2, expected struct PrintFlipbookAnimation with 4 elements"},
      {R"(["p","q",null,null,null])", "trailing characters"},
      {R"({})", "missing field `preset`"},
      {R"({"preset":"p"})", "missing field `placement`"},
      {R"({"preset":"p","placement":"q","placement":"r"})", "duplicate field `placement`"},
      {R"({"preset":"p","placement":"q","hideOnFrontAndBackMatter":"true"})",
       "invalid type: string \"true\", expected a boolean"},
      {"null", "invalid type: null, expected struct PrintFlipbookAnimation"},
  };
  for (const auto& [in, out] : flipbooks)
    EXPECT_EQ(answer(j::read_whole_text<PrintFlipbookAnimation, &flipbook_at>(in)), out) << in;

  // Two positional elements fill `version` and `quote`, and the remaining members are left unset.
  EXPECT_EQ(answer(j::read_whole_text<BlockStyleRules, &block_styles_at>(R"([3,"q"])")),
            R"({"version":3,"quote":"q"})");
  // Even an empty array reads as a record with nothing set, unlike the flip-book settings, which
  // refuse an array that is too short.
  EXPECT_EQ(answer(j::read_whole_text<BlockStyleRules, &block_styles_at>("[]")), "{}");

  // `subtitle` given as null reads as none and is not written back, while the empty `keywords`
  // list is kept and written.
  const std::vector<std::pair<const char*, const char*>> metadata{
      {R"({"title":"T","authorName":"A","language":"en","keywords":[],"subtitle":null})",
       R"({"title":"T","authorName":"A","language":"en","keywords":[]})"},
      {"[null,null,null]", "invalid length 4, expected struct BookMetadata with 24 elements"},
      {R"({"title":"T"})", "missing field `authorName`"},
      {R"("T")", "invalid type: string \"T\", expected struct BookMetadata"},
  };
  for (const auto& [in, out] : metadata)
    EXPECT_EQ(answer(j::read_whole_text<BookMetadata, &metadata_at>(in)), out) << in;
}

// Lets the contents settings be read from a text of their own, with no book around them.
Result<TocSettings> toc_at(j::TextCursor& text) { return read_toc_settings(text.reader()); }

// What the readers keep: defaults where a key is absent, and texts kept as written.
TEST(DesignRecordReaders, DefaultsAndTextsAreKeptAsWritten) {
  // Leaves out the key for numbering the contents pages to show its default, and uses 255, the
  // largest level that an 8-bit number holds.
  const std::string toc =
      R"({"includeSubheadings":true,"subheadingLevels":255,"showPartSubtitles":false,"showChapterSubtitles":true,)"
      R"("excludedSectionIds":["a","a"],"romanNumeralsFrontMatter":false,"pageTemplate":""})";
  auto from_text = j::read_whole_text<TocSettings, &toc_at>(toc);
  ASSERT_TRUE(from_text) << from_text.error();
  // An empty text is kept as a present value and is not turned into none.
  EXPECT_EQ(from_text->page_template, std::optional<std::string>(""));
  // The key was absent from the text, so this is the default.
  EXPECT_FALSE(from_text->number_contents_pages);
  // The repeated id stays in the list twice and in its order; nothing is merged on reading.
  EXPECT_EQ(from_text->excluded_section_ids, (std::vector<std::string>{"a", "a"}));
  // The parsed value of the same text must give an equal record, so the default and the kept texts
  // hold on both roads.
  EXPECT_TRUE(*read_toc_settings_from_value(j::parse(toc).value()) == *from_text);

  // `paper`, `binding` and the page number's position are given words chosen to be unusual, and
  // `bleed` is an explicit null.
  auto print = read_print_export_settings_from_value_2(
      j::parse(R"({"pageSettings":[5,8,1,1,1,1],"includePageNumbers":true,"pageNumberPosition":"anywhere",)"
               R"("includeRunningHeaders":false,"paper":"vellum","binding":"spiral","bleed":null})")
          .value());
  ASSERT_TRUE(print) << print.error();
  // The key is absent, and here the default is true, so a record that merely zeroed its missing
  // fields would fail.
  EXPECT_TRUE(print->include_table_of_contents);
  // An absent list reads as empty, although an explicit null for it is refused in the book cases
  // above.
  EXPECT_TRUE(print->page_objects.empty());
  // For `bleed`, null is accepted and means that there is none.
  EXPECT_FALSE(print->bleed);
  // The position is an open text: a word outside any known set is stored as it stands, and so are
  // the paper and the binding below.
  EXPECT_EQ(print->page_number_position, "anywhere");
  EXPECT_EQ(print->paper, std::optional<std::string>("vellum"));
  EXPECT_EQ(print->binding, std::optional<std::string>("spiral"));

  auto bleed = read_bleed_settings_from_value(j::parse(R"([true,3.175])").value());
  ASSERT_TRUE(bleed) << bleed.error();
  // The exact comparison works because the number read is narrowed to the same 32-bit value as the
  // `3.175f` literal.
  EXPECT_EQ(bleed->size_mm, 3.175f);

  // The shelf's view reads a typography object that is far from complete: one font family and a
  // size, without the other members that a full typography record requires.
  auto shelf = read_shelf_style_profile_from_value(
      j::parse(R"({"id":"p","name":"n","typography":{"headingFontFamily":"H","baseFontSizePt":11}})")
          .value());
  ASSERT_TRUE(shelf) << shelf.error();
  EXPECT_EQ(shelf->typography.heading_font_family, "H");
  // An object without the font family still reads, and the family is then an empty text.
  EXPECT_EQ(read_shelf_typography_from_value(j::parse(R"({"other":1})").value())->heading_font_family, "");
  // The shelf's profile refuses a third positional element, with a message of its own kind that
  // counts the elements and not the fields of a struct.
  EXPECT_EQ(read_shelf_style_profile_from_value(j::parse(R"(["p",{},1])").value()).error(),
            "invalid length 3, expected fewer elements in array");
}

// A page decoration refuses an opacity past the 32-bit range, from JSON text and from a parsed
// value alike, rather than keeping an infinity that its next save would write as null; so does
// every 32-bit field, the chapter's header width among them.
TEST(DesignRecordReaders, APageDecorationRefusesAnOpacityPastTheFloatRange) {
  // The opacity is spliced in as raw text, so the same helper can pass a number in any spelling or
  // the word null.
  const auto decoration = [](std::string_view opacity) {
    return j::read_text<PageDecoration>(R"({"borderStyle":"none","backgroundOpacity":)" + std::string(opacity) +
                                        "}");
  };
  // Covers both signs and a number just past the limit: 3.5e38 is only slightly more than the
  // largest 32-bit float, about 3.4028e38.
  for (std::string_view past : {"1e39", "-1e39", "3.5e38"}) {
    auto read = decoration(past);
    ASSERT_FALSE(read) << past;
    EXPECT_EQ(read.error().substr(0, read.error().find(" at line ")), "number out of range") << past;
  }
  // Only the range of the type is checked. An opacity of 150, or of -2 below, is kept as written
  // and not clamped.
  EXPECT_EQ(decoration("150")->background_opacity, std::optional<float>(150.0f));
  EXPECT_EQ(decoration("-2")->background_opacity, std::optional<float>(-2.0f));
  EXPECT_EQ(decoration("0.35")->background_opacity, std::optional<float>(0.35f));
  // Null gives no opacity, which is why a number that would be saved as null has to be refused and
  // not kept.
  EXPECT_EQ(decoration("null")->background_opacity, std::nullopt);

  // From a parsed value alike: kept as an infinity it would be written as null.
  auto from_value = read_page_decoration_from_value_2(
      j::parse(R"({"borderStyle":"none","backgroundOpacity":1e39})").value());
  // There is no place to cut from this message, because a parsed value does not remember where its
  // members stood.
  EXPECT_EQ(from_value ? "ok" : from_value.error(), "number out of range");

  auto chapter = j::read_text<Chapter>(R"({"id":"c","title":"T","nodes":[],"headerImageWidthPct":1e39})");
  // The number takes up columns 56 to 59, so the error is placed at its last character. The whole
  // message is compared here, place included.
  EXPECT_EQ(chapter ? "ok" : chapter.error(), "number out of range at line 1 column 59");
}

}  // namespace
}  // namespace sorvel::model
