// The export settings, their print side, the contents settings, the page furniture and the
// messages of an imported comment read from a parsed value: each holder hands its field to the
// record's named readers on the road it is for, the keyed readers take objects only, and every
// road answers the same texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/named_readers.hpp"
#include "json/record.hpp"
#include "json/text.hpp"
#include "model/book/book.hpp"
#include "model/book/contents_readers.hpp"
#include "model/style/feature_records.hpp"
#include "model/style/readers/export_settings_readers.hpp"
#include "model/style/readers/page_furniture_readers.hpp"
#include "model/style/readers/record_list_readers.hpp"
#include "tests/support/files.hpp"

namespace sorvel::model {
namespace {

namespace j = sorvel::json;

// Whether the field `key` of `record`, or the element of a holder in it, is given `reader` on
// the road `road`.
template <class Reader>
bool field_reaches(const j::RecordInfo& record, std::string_view key, Reader j::NamedReaders::*road,
                   Reader reader) {
  // A key that no field carries, or a field with no reader on this road, falls through to false,
  // so a misspelled key makes the check fail instead of passing unnoticed.
  for (std::uint32_t i = 0; i < record.count; ++i) {
    if (record.fields[i].key != key) continue;
    // The walk goes from the field's own type inward through `elem`, so an optional or a list is
    // passed through to the record it holds. The first level with a reader on this road settles
    // the answer, and levels below it are not looked at.
    for (const j::TypeOps* type = record.fields[i].type; type != nullptr; type = type->elem) {
      const j::NamedReaders* named = j::named_readers_of(*type);
      if (named != nullptr && named->*road != nullptr) return named->*road == reader;
    }
  }
  return false;
}

// The table holds type-erased functions that write through a `void*`, not the typed readers
// themselves. Naming the same `borrowed_reader` instantiation here gives the same address as in
// the table, which is what lets `field_reaches` compare plain pointers. A different `T` or `Read`
// gives another function and so no match.
template <class T, Result<T> (*Read)(const j::Value&)>
constexpr auto borrowed_by = &j::borrowed_reader<T, Read>;
// The reader wrapped here takes an rvalue, while the wrapped function takes `j::Value&`, as the
// `taken` column of the table below does.
template <class T, Result<T> (*Read)(j::Value&&)>
constexpr auto taken_by = &j::owned_reader<T, Read>;

// Nothing is parsed here: the test looks at the record tables alone, so it tells a wrongly wired
// field apart from a reader that gives wrong answers.
TEST(ExportAndContentsReaders, EachHolderHandsItsFieldToTheRecordsReaders) {
  // `record` is a reference, so a row looks at the record table itself and not at a copy of it.
  struct Row {
    const j::RecordInfo& record;
    const char* key;
    Result<void> (*borrowed)(const j::Value&, void*);  // null: not checked on that road
    Result<void> (*taken)(j::Value&, void*);
  };
  // A null column makes no claim about that road; it does not say that the field lacks a reader
  // there. A row for a new holder needs the exact reader its table names, since a reader that
  // behaves alike under another name still fails the pointer comparison.
  const std::vector<Row> rows{
      {sorvel_json_record_info_Book, "exportSettings",
       borrowed_by<ExportSettings, &read_export_settings_from_value>,
       taken_by<ExportSettings, &take_export_settings_value>},
      {sorvel_json_record_info_ExportSettings, "print",
       borrowed_by<PrintExportSettings, &read_print_export_settings_from_value_2>,
       taken_by<PrintExportSettings, &take_print_export_settings_value>},
      {sorvel_json_record_info_PrintExportSettings, "pageSettings", nullptr,
       taken_by<PageSettings, &take_page_settings_value>},
      {sorvel_json_record_info_PrintExportSettings, "bleed", nullptr,
       taken_by<BleedSettings, &take_bleed_settings_value>},
      {sorvel_json_record_info_PrintExportSettings, "flipbookAnimation",
       borrowed_by<PrintFlipbookAnimation, &read_print_flipbook_animation_value>, nullptr},
      {sorvel_json_record_info_ImportedComment, "messages",
       borrowed_by<ImportedCommentMessage, &read_imported_comment_message_value>, nullptr},
  };
  // The two roads are checked apart, so one wrong reader does not hide the state of the other, and
  // the key printed on failure tells which row it was.
  for (const Row& row : rows) {
    if (row.borrowed != nullptr) {
      EXPECT_TRUE(field_reaches(row.record, row.key, &j::NamedReaders::borrowed, row.borrowed)) << row.key;
    }
    if (row.taken != nullptr) {
      EXPECT_TRUE(field_reaches(row.record, row.key, &j::NamedReaders::owned, row.taken)) << row.key;
    }
  }
}

// A book handed over reads through the consuming readers down to its page and bleed, and gives
// the record the same tree gives when left as it was.
TEST(ExportAndContentsReaders, ABookReadsAlikeHandedOverAndLeftAsItWas) {
  j::Value book =
      j::parse(test_support::slurp(std::string(SORVEL_SOURCE_DIR) + "/tests/fixtures/book/book.json"))
          .value();
  // `print` refers into `book`, so the two assignments below change the tree that is read later.
  j::Object& print = book.as_object()["exportSettings"].as_object()["print"].as_object();
  // At 39 characters this text is too long for the inline buffer of the common standard library
  // strings, so moving it hands over a heap buffer instead of copying a few bytes.
  print["paper"] = j::Value(std::string("Cream 50 lb, uncoated, for the long run"));
  print["bleed"] = j::parse(R"({"enabled":true,"sizeMm":3})").value();
  // The copy has to come after the edits and before the take. Earlier, it would lack the new paper
  // and bleed; later, it would copy a tree that the consuming readers may already have emptied.
  const j::Value original = book;

  // `book` is given up here even though it is passed as an lvalue; from this point on the test
  // uses `original` instead.
  auto taken = j::take_value_in_place<Book>(book);
  ASSERT_TRUE(taken) << taken.error();
  EXPECT_EQ(taken->export_settings.print.paper, "Cream 50 lb, uncoated, for the long run");
  ASSERT_TRUE(taken->export_settings.print.bleed.has_value());
  // 3 has an exact float form, so plain equality is enough here and for the 6.0f further down.
  EXPECT_EQ(taken->export_settings.print.bleed->size_mm, 3.0f);

  auto borrowed = j::read_value<Book>(original);
  ASSERT_TRUE(borrowed) << borrowed.error();
  // Comparing the whole records covers the fields not named above, so a value lost on one road
  // shows up here as well.
  EXPECT_EQ(*borrowed, *taken);
}

// The keyed readers take an object and nothing else; the consuming ones release what they refuse.
TEST(ExportAndContentsReaders, KeyedReadersTakeObjectsOnly) {
  // An array is the telling input because other readers of these records accept one by position.
  // The keyed readers refuse it by type before any length is considered, so the text says "invalid
  // type" and not "invalid length".
  const j::Value array = j::parse("[]").value();
  EXPECT_EQ(read_export_settings_from_value_2(array).error(),
            "invalid type: sequence, expected struct ExportSettings");
  EXPECT_EQ(read_print_export_settings_from_value(array).error(),
            "invalid type: sequence, expected struct PrintExportSettings");
  EXPECT_EQ(read_print_flipbook_animation_from_value(array).error(),
            "invalid type: sequence, expected struct PrintFlipbookAnimation");
  EXPECT_EQ(read_imported_comment_message_from_value(array).error(),
            "invalid type: sequence, expected struct ImportedCommentMessage");
  EXPECT_EQ(read_toc_settings_from_value_2(array).error(),
            "invalid type: sequence, expected struct TocSettings");
  EXPECT_EQ(read_page_furniture_style_from_value(array).error(),
            "invalid type: sequence, expected struct PageFurnitureStyle");
  // The consuming readers need an rvalue and `array` is const, so a temporary copy is handed over.
  EXPECT_EQ(take_page_settings_from_value(j::Value(array)).error(),
            "invalid type: sequence, expected struct PageSettings");
  EXPECT_EQ(take_bleed_settings_from_value(j::parse("null").value()).error(),
            "invalid type: null, expected struct BleedSettings");

  // The whole numbers 6 and 9 are accepted for float fields, and the unknown member is skipped
  // together with its nested array instead of being refused.
  auto page = take_page_settings_from_value(j::parse(R"({"trimWidthIn":6,"trimHeightIn":9,"marginTopIn":0.5,
      "marginBottomIn":0.5,"marginInsideIn":0.75,"marginOutsideIn":0.5,"unknown":[null]})")
                                                .value());
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ(page->trim_width_in, 6.0f);
  EXPECT_EQ(take_bleed_settings_from_value(j::parse(R"({"enabled":true})").value()).error(),
            "missing field `sizeMm`");
  // `placement` is given, so the reader gets past it and names the first thing still lacking.
  auto flipbook = read_print_flipbook_animation_from_value(j::parse(R"({"placement":"a"})").value());
  EXPECT_EQ(flipbook.error(), "missing field `preset`");
  // `at` may be left out, whereas the same reader refuses a message without `author` below.
  auto message = read_imported_comment_message_from_value(j::parse(R"({"author":"A","text":"t"})").value());
  ASSERT_TRUE(message) << message.error();
  EXPECT_FALSE(message->at.has_value());
  EXPECT_EQ(read_imported_comment_message_from_value(j::parse(R"({"text":"t"})").value()).error(),
            "missing field `author`");
  // An empty string counts as a value: the optional is engaged and holds "", which differs from a
  // member that was left out.
  auto furniture = read_page_furniture_style_from_value(j::parse(R"({"pageNumberPosition":""})").value());
  ASSERT_TRUE(furniture) << furniture.error();
  EXPECT_EQ(furniture->page_number_position, std::optional<std::string>(""));
  // The repeated id is kept twice and in order, so the list is not treated as a set. The absent
  // page template leaves its optional empty.
  auto toc = read_toc_settings_from_value_2(j::parse(R"({"includeSubheadings":true,"subheadingLevels":2,
      "showPartSubtitles":false,"showChapterSubtitles":true,"excludedSectionIds":["a","a"],
      "romanNumeralsFrontMatter":false})")
                                                .value());
  ASSERT_TRUE(toc) << toc.error();
  EXPECT_EQ(toc->excluded_section_ids, (std::vector<std::string>{"a", "a"}));
  EXPECT_FALSE(toc->page_template.has_value());
}

// A value of the wrong form or length answers the same text on every road that reaches it.
TEST(ExportAndContentsReaders, WrongFormsAnswerAlikeOnEveryRoad) {
  // Six numbers make a complete positional page, so the cases that splice it in get past the page
  // and fail at a later place.
  const std::string page = "[6,9,0.5,0.5,0.75,0.5]";
  struct Case {
    std::string export_settings;  // an ExportSettings value
    std::string expected;
  };
  // The length in a message is not always the array's own count. `[]` and `[null,null,null]` both
  // report 3 for ExportSettings, a print array of four elements reports 5, and one of eight
  // reports 12. For the page, five elements report 5, and for the bleed, one reports 1. A fault
  // inside a nested record comes back as that record's own text, with no path in front.
  const std::vector<Case> cases{
      {"[null,null,null]", "invalid length 3, expected struct ExportSettings with 5 elements"},
      {"[]", "invalid length 3, expected struct ExportSettings with 5 elements"},
      {R"({"epub":{"includeTableOfContents":true},"print":[)" + page + R"(,true,"x",false]})",
       "invalid length 5, expected struct PrintExportSettings with 22 elements"},
      {R"({"epub":{"includeTableOfContents":true},"print":[)" + page +
           R"(,true,"x",false,true,null,null,null]})",
       "invalid length 12, expected struct PrintExportSettings with 22 elements"},
      {R"({"epub":{"includeTableOfContents":true},"print":{"pageSettings":[1,2,3,4,5]}})",
       "invalid length 5, expected struct PageSettings with 6 elements"},
      {R"({"epub":{"includeTableOfContents":true},"print":{"pageSettings":)" + page +
           R"(,"includePageNumbers":true,"pageNumberPosition":"x","includeRunningHeaders":false,"bleed":[true]}})",
       "invalid length 1, expected struct BleedSettings with 2 elements"},
      {R"({"epub":{"includeTableOfContents":true},"print":null})",
       "invalid type: null, expected struct PrintExportSettings"},
      {R"({"epub":{"includeTableOfContents":true},"print":{"pageSettings":null}})",
       "invalid type: null, expected struct PageSettings"},
      {R"({"epub":{"includeTableOfContents":true},"print":{"pageSettings":)" + page +
           R"(,"includePageNumbers":true,"pageNumberPosition":"x","includeRunningHeaders":false,"bleed":"3mm"}})",
       "invalid type: string \"3mm\", expected struct BleedSettings"},
      {R"({"epub":{"includeTableOfContents":true},"print":{"pageSettings":)" + page +
           R"(,"includePageNumbers":true,"pageNumberPosition":"x","includeRunningHeaders":false,"flipbookAnimation":{"placement":"a"}}})",
       "missing field `preset`"},
  };
  // One const value serves all three roads: the named reader, the generic entry point, and the
  // consuming reader. The last gets a copy, so a case cannot influence the next call.
  for (const Case& c : cases) {
    const j::Value value = j::parse(c.export_settings).value();
    EXPECT_EQ(read_export_settings_from_value(value).error(), c.expected) << c.export_settings;
    EXPECT_EQ(j::read_value<ExportSettings>(value).error(), c.expected) << c.export_settings;
    EXPECT_EQ(take_export_settings_value(j::Value(value)).error(), c.expected) << c.export_settings;
  }

  // Eighteen elements, through `binding`: the four after it take their defaults.
  auto eighteen =
      j::parse(
          R"({"epub":{"includeTableOfContents":true},"print":[)" + page +
          R"(,true,"x",false,true,null,null,null,null,null,null,null,null,null,null,null,null,"perfect"]})")
          .value();
  // This is the last use of the tree, so it is moved in without a copy.
  auto read = take_export_settings_value(std::move(eighteen));
  ASSERT_TRUE(read) << read.error();
  // `binding` is the eighteenth of 22 positions: the page, four scalars, twelve nulls, then
  // "perfect". The two checks after it look at fields left to their defaults, an empty optional
  // and an empty list.
  EXPECT_EQ(read->print.binding, std::optional<std::string>("perfect"));
  EXPECT_FALSE(read->print.artwork_layers.has_value());
  EXPECT_TRUE(read->print.page_objects.empty());

  const j::Value toc = j::parse("[true,1,true,true,[]]").value();
  EXPECT_EQ(read_toc_settings_from_value(toc).error(),
            "invalid length 5, expected struct TocSettings with 8 elements");
  // Two and four elements both answer with length 4, so here too the number does not follow the
  // array's size.
  for (const char* furniture : {"[null,null]", "[null,null,null,null]"})
    EXPECT_EQ(deserialize_optional_page_furniture_style_value(j::parse(furniture).value()).error(),
              "invalid length 4, expected struct PageFurnitureStyle with 7 elements")
        << furniture;
  // The first message is an object and reads well; the second is positional and one element short
  // of three. The fault therefore arises in the list's second element, after a good one in the
  // other form.
  const j::Value comment =
      j::parse(
          R"({"sectionId":"s","blockId":"b","quote":"q","start":0,"end":1,"resolved":false,
      "messages":[{"author":"a","text":"b"},["a","b"]]})")
          .value();
  EXPECT_EQ(j::read_value<ImportedComment>(comment).error(),
            "invalid length 2, expected struct ImportedCommentMessage with 3 elements");
  // The copy keeps `comment` whole, and the text has to equal that of the borrowed road just
  // above.
  EXPECT_EQ(j::take_value<ImportedComment>(j::Value(comment)).error(),
            "invalid length 2, expected struct ImportedCommentMessage with 3 elements");
}

}  // namespace
}  // namespace sorvel::model
