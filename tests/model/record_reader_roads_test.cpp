// The book's and the profile's records are read through their named readers on each road: the
// holders hand their fields to them, and each reads what its table reads.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "json/named_readers.hpp"
#include "json/record.hpp"
#include "json/text.hpp"
#include "model/bible/companion.hpp"
#include "model/book/book.hpp"
#include "model/book/book_readers.hpp"
#include "model/style/readers/design_readers.hpp"
#include "tests/support/files.hpp"

namespace sorvel::model {
namespace {

namespace j = sorvel::json;

// Whether the field `key` of `record` reaches `reader` on one road: at its own description or
// at a holder's element inside it (a holder's reader hands each element to the element's).
template <class Reader>
bool field_reaches(const j::RecordInfo& record, std::string_view key, Reader j::NamedReaders::*road,
                   Reader reader) {
  // A field whose key matches but whose types don't lead to the reader does not end the search;
  // the loop goes on to the next field. A key that is in no field falls out at the end as false,
  // so a mistyped key in a row fails the test instead of passing unnoticed.
  for (std::uint32_t i = 0; i < record.count; ++i) {
    if (record.fields[i].key != key) continue;
    // The walk starts at the field's own description and steps down through elem, so an optional
    // list of records is tried at three depths: the optional, the list, the record.
    for (const j::TypeOps* type = record.fields[i].type; type != nullptr; type = type->elem) {
      // A description without named readers gives null here. That is no failure yet, since the
      // readers may be registered one level further in.
      if (const j::NamedReaders* named = j::named_readers_of(*type))
        if (named->*road == reader) return true;
      // Only optionals, lists and maps are stepped through. Stopping at the other tags keeps the
      // answer to this field: a reader that is reached only through the fields of a nested record
      // does not count.
      if (type->tag != j::TypeTag::Optional && type->tag != j::TypeTag::List && type->tag != j::TypeTag::Map)
        break;
    }
  }
  return false;
}

// The three templates below give the address of the wrapper made for one type and one read
// function. The tests compare these addresses with the ones in the table, so both template
// arguments have to match the registered pair exactly; another function of the same signature
// gives a different address.
template <class T, Result<T> (*Text)(j::TextPosition&)>
constexpr auto text_of = &j::text_reader<T, Text>;
template <class T, Result<T> (*Read)(const j::Value&)>
constexpr auto value_of = &j::borrowed_reader<T, Read>;
// This road takes the value by rvalue reference, while the wrapper is stored with a plain Value&
// parameter, as the taken column of Row shows.
template <class T, Result<T> (*Read)(j::Value&&)>
constexpr auto taken_of = &j::owned_reader<T, Read>;

// Each row names a record, a key and up to three wrapper addresses, and only the columns that are
// set are checked. A row with null in all three would check nothing.
TEST(RecordReaderRoads, EveryHolderHandsItsFieldToTheNamedReader) {
  struct Row {
    const j::RecordInfo& record;
    const char* key;
    Result<void> (*text)(j::TextPosition&, void*);  // null: not checked on that road
    Result<void> (*value)(const j::Value&, void*);
    // Differs from the borrowed signature only in the missing const, so a reader put into the
    // wrong column does not compile.
    Result<void> (*taken)(j::Value&, void*);
  };
  // Holders can nest: the sections of StoredMusicSection lead back to the reader of
  // StoredMusicSection itself, and the same presentation reader is expected under two different
  // records.
  const std::vector<Row> rows{
      {sorvel_json_record_info_Book, "assets", text_of<ImageAsset, &read_image_asset>, nullptr, nullptr},
      {sorvel_json_record_info_ShelfBookMeta, "assets", text_of<ImageAsset, &read_image_asset>, nullptr,
       nullptr},
      {sorvel_json_record_info_CompanionAsset, "asset", text_of<ImageAsset, &read_image_asset>, nullptr,
       nullptr},
      {sorvel_json_record_info_Book, "boxSetBooks", text_of<BoxSetBook, &read_box_set_book>, nullptr,
       nullptr},
      {sorvel_json_record_info_Book, "goals", text_of<BookGoal, &read_book_goal>,
       value_of<BookGoal, &read_book_goal_from_value>, nullptr},
      {sorvel_json_record_info_Book, "blockIdentities", text_of<BookBlockIdentity, &read_book_block_identity>,
       value_of<BookBlockIdentity, &read_book_block_identity_from_value>,
       taken_of<BookBlockIdentity, &read_book_block_identity_from_value_2>},
      {sorvel_json_record_info_Book, "exportSettings", text_of<ExportSettings, &read_export_settings>,
       nullptr, nullptr},
      {sorvel_json_record_info_StoredBookView, "sections",
       text_of<StoredMusicSection, &read_stored_music_section>, nullptr, nullptr},
      {sorvel_json_record_info_StoredMusicSection, "sections",
       text_of<StoredMusicSection, &read_stored_music_section>, nullptr, nullptr},
      {sorvel_json_record_info_StoredBookView, "metadata", text_of<Metadata, &read_stored_metadata>, nullptr,
       nullptr},
      {sorvel_json_record_info_StoredBookView, "boxSetBooks",
       text_of<StoredMusicBook, &read_stored_music_book>, nullptr, nullptr},
      {sorvel_json_record_info_StyleProfile, "storyBlocks", nullptr,
       value_of<StoryBlocksStyle, &read_story_blocks_style_from_value>,
       taken_of<StoryBlocksStyle, &read_story_blocks_style_from_value_2>},
      {sorvel_json_record_info_StoryBlocksStyle, "presets", nullptr,
       value_of<StoryBlocksPreset, &read_story_blocks_preset_from_value>, nullptr},
      {sorvel_json_record_info_StoryBlocksPreset, "presentation", nullptr, nullptr,
       taken_of<StoryBlockPresentation, &deserialize_story_block_presentation_value>},
      {sorvel_json_record_info_BookBlockIdentity, "presentation", nullptr, nullptr,
       taken_of<StoryBlockPresentation, &deserialize_story_block_presentation_value>},
  };
  for (const Row& row : rows) {
    if (row.text) {
      // The member pointer picks the road, so one helper serves all three columns; Reader is
      // deduced from both the pointer and the row's function, and the two must agree.
      EXPECT_TRUE(field_reaches(row.record, row.key, &j::NamedReaders::text, row.text))
          << row.record.name << "." << row.key;
    }
    if (row.value) {
      EXPECT_TRUE(field_reaches(row.record, row.key, &j::NamedReaders::borrowed, row.value))
          << row.record.name << "." << row.key;
    }
    if (row.taken) {
      EXPECT_TRUE(field_reaches(row.record, row.key, &j::NamedReaders::owned, row.taken))
          << row.record.name << "." << row.key;
    }
  }
  // A command's book argument is read from its parsed value through the book's entry.
  const j::NamedReaders* book = j::named_readers_of(j::type_ops_v<Book>);
  // An assertion and not an expectation, because the next two lines dereference the pointer.
  ASSERT_NE(book, nullptr);
  // The extra parentheses are needed: without them the preprocessor would split the macro argument
  // at the comma between the template arguments.
  EXPECT_EQ(book->borrowed, (value_of<Book, &deserialize_book_value>));
  // Only the presence of an owned reader is checked here, not which function it is.
  EXPECT_NE(book->owned, nullptr);
}

// A named text reader given a whole text: "ok" when it reads and nothing is left behind it,
// else its message without its place.
template <class T, Result<T> (*Read)(j::TextPosition&)>
Result<T> at_cursor(j::TextCursor& cursor) {
  // Adapts a reader that works on a TextPosition to the TextCursor signature that read_whole_text
  // takes as its template argument.
  return Read(cursor.reader());
}
template <class T, Result<T> (*Read)(j::TextPosition&)>
std::string whole(const std::string& text) {
  // Going through read_whole_text is what makes leftovers count: a reader that stops early still
  // yields an error when text remains behind its value, while trailing blanks are accepted.
  auto r = j::read_whole_text<T, &at_cursor<T, Read>>(text);
  // The place is cut off so that the cases don't depend on line and column. If the message has no
  // place, find gives npos and substr keeps the whole message.
  return r ? "ok" : r.error().substr(0, r.error().find(" at line "));
}

TEST(RecordReaderRoads, TextReadersStandBehindTheirRecord) {
  // The answer is an owned string computed while the table is being built, so all reads have run
  // before the first comparison.
  struct Case {
    std::string answer;
    const char* out;
  };
  // Records are read from objects and from arrays by position. ImageAsset needs all 6 elements, so
  // 3 give a length error, while BookGoal accepts 5 and leaves a seventh unread, which shows up as
  // trailing characters. 4294967296 is 2 to the power of 32, one more than a u32 can hold. Keys
  // that the stored music types have no use for may hold odd values, as the 7 under worldCompanion
  // does.
  const std::vector<Case> cases{
      {whole<BoxSetBook, &read_box_set_book>(R"({"id":"b","title":"T","sections":[]} )"), "ok"},
      {whole<BoxSetBook, &read_box_set_book>(R"({"id":"b","title":"T","sections":null})"),
       "invalid type: null, expected a sequence"},
      {whole<BoxSetBook, &read_box_set_book>(R"({"id":"b","title":"T","sections":[{"kind":"chapter"}]})"),
       "missing field `id`"},
      {whole<BoxSetBook, &read_box_set_book>(R"({"id":"b","title":"T"})"), "missing field `sections`"},
      {whole<ImageAsset, &read_image_asset>(R"(["i","f","m",null,null,null])"), "ok"},
      {whole<ImageAsset, &read_image_asset>(R"(["i","f","m"])"),
       "invalid length 3, expected struct ImageAsset with 6 elements"},
      {whole<ImageAsset, &read_image_asset>(
           R"({"id":"i","filename":"f","mimeType":"m","widthPx":4294967296})"),
       "invalid value: integer `4294967296`, expected u32"},
      {whole<BookGoal, &read_book_goal>(R"(["g","n","s","e",0])"), "ok"},
      {whole<BookGoal, &read_book_goal>(R"(["g","n","s","e",0,null,1])"), "trailing characters"},
      {whole<BookBlockIdentity, &read_book_block_identity>(R"({"id":"a","name":"n","handle":7})"),
       "invalid type: integer `7`, expected a string"},
      {whole<ExportSettings, &read_export_settings>(R"({"epub":{"includeTableOfContents":true}})"),
       "missing field `print`"},
      {whole<StoredMusicSection, &read_stored_music_section>(
           R"({"text":"x","sections":[{"sections":[{"nodes":[{"kind":"music","schemaRevision":3}]}]}]})"),
       "ok"},
      {whole<StoredMusicSection, &read_stored_music_section>(R"({"nodes":null})"),
       "invalid type: null, expected a sequence"},
      {whole<StoredMusicBook, &read_stored_music_book>(
           R"({"id":"b","title":"T","authorName":"A","sections":[{"nodes":[]}],"sourceProjectPath":3})"),
       "ok"},
      {whole<StoredMusicBook, &read_stored_music_book>("[]"), "ok"},
      {whole<StoredMusicBook, &read_stored_music_book>("[[],[]]"), "trailing characters"},
      {whole<StoredMusicBook, &read_stored_music_book>(R"({"sections":null})"),
       "invalid type: null, expected a sequence"},
      {whole<StoredMusicBook, &read_stored_music_book>(R"({"sections":[],"sections":[]})"),
       "duplicate field `sections`"},
      {whole<StoredMusicBook, &read_stored_music_book>(R"("ab")"),
       "invalid type: string \"ab\", expected struct StoredMusicBook"},
      {whole<Metadata, &read_stored_metadata>(
           R"({"title":"T","worldCompanion":7,"experimentalBranch":null})"),
       "ok"},
      {whole<std::optional<PageDecoration>, &read_optional_page_decoration>(" null"), "ok"},
      {whole<std::optional<PageDecoration>, &read_optional_page_decoration>("none"), "expected ident"},
      {whole<std::optional<PageDecoration>, &read_optional_page_decoration>("3"),
       "invalid type: integer `3`, expected struct PageDecoration"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.answer, c.out);

  // The cases above only tell that a text was read. This one reads a nested section again and
  // follows it down to the innermost node, to show that the values arrive there.
  auto section =
      j::read_whole_text<StoredMusicSection, &at_cursor<StoredMusicSection, &read_stored_music_section>>(
          R"({"sections":[{"sections":[{"nodes":[{"kind":"music","schemaRevision":3}]}]}]})");
  ASSERT_TRUE(section);
  // The size assertions stop the test before the unchecked indexing that follows them.
  ASSERT_EQ(section->sections.size(), 1u);
  ASSERT_EQ(section->sections[0].sections.size(), 1u);
  EXPECT_EQ(section->sections[0].sections[0].nodes.at(0).schema_revision, 3u);
}

TEST(RecordReaderRoads, ABookFromAParsedValueChoosesItsForm) {
  const std::string fixture =
      test_support::slurp(std::string(SORVEL_SOURCE_DIR) + "/tests/fixtures/book/book.json");
  // Kept const, so the borrowed road can read it and the owned road has to be given a copy.
  const j::Value book = j::parse(fixture).value();
  auto borrowed = deserialize_book_value(book);
  ASSERT_TRUE(borrowed) << borrowed.error();
  auto taken = read_book_from_value_2(j::Value(book));
  ASSERT_TRUE(taken) << taken.error();
  // Both roads must build equal books from the same fixture, so a field handled on one road only
  // is noticed if the fixture sets it.
  EXPECT_EQ(*taken, *borrowed);
  // The length in the message is 6 although the array is empty, so it is not simply the number of
  // elements given.
  auto positional = visit_book(j::parse("[]").value());
  EXPECT_EQ(positional.error(), "invalid length 6, expected struct Book with 23 elements");

  // None of these three is an object or an array. The expected message is built from the value
  // itself, and both roads have to give the same one.
  for (const char* other : {R"("x")", "null", "3"}) {
    const j::Value value = j::parse(other).value();
    const std::string expected = j::invalid_type_message(value, "struct Book");
    EXPECT_EQ(deserialize_book_value(value).error(), expected) << other;
    EXPECT_EQ(j::take_value<Book>(j::Value(value)).error(), expected) << other;
  }
  // Not const, because it is moved into take_value below and not used again.
  auto only_id = j::parse(R"({"id":"b"})").value();
  EXPECT_EQ(j::take_value<Book>(std::move(only_id)).error(), "missing field `metadata`");
}

TEST(RecordReaderRoads, TheLooksByKindAreReadValueByValue) {
  // The entry under a is fine and the one under b is not, so the error comes from the second value
  // and names the record expected for it.
  auto read = read_story_block_presentations_by_kind_from_value_2(j::parse(R"({"a":{},"b":"t"})").value());
  EXPECT_EQ(read.error(), "invalid type: string \"t\", expected struct StoryBlockPresentation");
  auto empty = read_story_block_presentations_by_kind_from_value(j::parse(R"({"a":{}})").value());
  ASSERT_TRUE(empty);
  // An empty object must equal a default-constructed presentation, so no field of it is required.
  EXPECT_EQ(empty->at("a"), StoryBlockPresentation{});
  auto style = read_story_blocks_style_from_value_2(j::parse(R"({"byKind":[]})").value());
  EXPECT_EQ(style.error(), "invalid type: sequence, expected a map");
  auto preset =
      read_story_blocks_preset_from_value(j::parse(R"({"id":"p","name":"n","presentation":null})").value());
  // Null is not taken as an absent presentation here; the record itself is expected.
  EXPECT_EQ(preset.error(), "invalid type: null, expected struct StoryBlockPresentation");
}

}  // namespace
}  // namespace sorvel::model
