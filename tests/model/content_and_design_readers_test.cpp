// The records inside a story block's content and a book's chapter designs are read by their own
// readers: the blocks' tables hand those fields to them on the buffered-content roads, and a
// design read from JSON text gives what the record table gives, message and place included.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "json/named_readers.hpp"
#include "json/record.hpp"
#include "json/text.hpp"
#include "model/book/book.hpp"
#include "model/story/content_readers.hpp"
#include "model/story/story.hpp"
#include "model/style/readers/design_readers.hpp"
#include "tests/support/files.hpp"

namespace sorvel::model {
namespace {

namespace j = sorvel::json;

// The readers `record`'s field `key` is given, at its own description or at a holder's element.
std::vector<const j::NamedReaders*> readers_of_field(const j::RecordInfo& record, std::string_view key) {
  // Holders are collected from the outside in, so an optional list of records can give readers for
  // the optional, the list and the record. A key that is not in the table gives an empty vector,
  // which fails the caller's checks instead of passing unnoticed.
  std::vector<const j::NamedReaders*> out;
  for (std::uint32_t i = 0; i < record.count; ++i) {
    if (record.fields[i].key != key) continue;
    // Follows `elem` inward from the field's declared type. The type's own readers are looked up
    // before the holder check below, so the innermost record is included too.
    for (const j::TypeOps* type = record.fields[i].type; type != nullptr; type = type->elem) {
      if (const j::NamedReaders* named = j::named_readers_of(*type)) out.push_back(named);
      // Only an optional or a list is stepped through. Any other tag ends the walk once its
      // readers are taken, so the fields of a nested record are never searched.
      if (type->tag != j::TypeTag::Optional && type->tag != j::TypeTag::List) break;
    }
  }
  return out;
}

// The address of the adapter made for exactly this record and function. The same template
// arguments give the same address everywhere, so a plain pointer comparison tells whether a table
// names that reader.
template <class T, Result<T> (*Read)(j::Value&&)>
constexpr auto content_of = &j::content_reader<T, Read>;
// The counterpart of `content_of` for the road that reads straight from a text position.
template <class T, Result<T> (*Read)(j::TextPosition&)>
constexpr auto text_of = &j::text_reader<T, Read>;

// Compares function pointers and reads no JSON, so a table that falls back to general reading is
// caught even where both would give equal records.
TEST(ContentAndDesignReaders, BlockFieldsReachTheirRecordsReaders) {
  using Content = Result<void> (*)(j::Value&, void*);
  using Text = Result<void> (*)(j::TextPosition&, void*);
  // `record` is a reference to one of the record tables, so a row copies no table. `content` and
  // `text` are the type-erased adapters expected for the field.
  struct Row {
    const j::RecordInfo& record;
    const char* key;
    Content content;
    Text text;
  };
// Expands to the last two initialisers of a `Row`. The casts pick an overload by parameter type,
// because a name such as `read_timeline_entry` alone would not say whether the `Value&&` or the
// `TextPosition&` form is meant.
#define SORVEL_ROADS(T, F)                                                                      \
  content_of<T, static_cast<Result<T> (*)(j::Value&&)>(&F)>,                                    \
      text_of<T, static_cast<Result<T> (*)(j::TextPosition&)>(&F)>
  const std::vector<Row> rows{
      {sorvel_json_record_info_SocialPostBlock, "figures", SORVEL_ROADS(StoryFigure, read_story_figure)},
      {sorvel_json_record_info_SocialPostBlock, "runs", SORVEL_ROADS(TextRun, read_text_run_from_content)},
      {sorvel_json_record_info_SocialPostBlock, "presentation",
       SORVEL_ROADS(StoryBlockPresentation, read_story_block_presentation_from_content)},
      {sorvel_json_record_info_SocialPostBlock, "comments",
       SORVEL_ROADS(SocialPostComment, read_social_post_comment)},
      {sorvel_json_record_info_TimelineBlock, "entries", SORVEL_ROADS(TimelineEntry, read_timeline_entry)},
      {sorvel_json_record_info_TimelineBlock, "presentation",
       SORVEL_ROADS(StoryBlockPresentation, read_story_block_presentation_from_content)},
      {sorvel_json_record_info_Paragraph, "runs", SORVEL_ROADS(TextRun, read_text_run_from_content)},
  };
#undef SORVEL_ROADS
  // The two flags gather over all levels of the field, so the content reader and the text reader
  // may sit at different holders. For `runs`, either the list or its element may carry them.
  for (const Row& row : rows) {
    bool content = false;
    bool text = false;
    for (const j::NamedReaders* named : readers_of_field(row.record, row.key)) {
      content = content || named->content == row.content;
      text = text || named->content_text == row.text;
    }
    EXPECT_TRUE(content) << row.record.name << "." << row.key << " from buffered content";
    EXPECT_TRUE(text) << row.record.name << "." << row.key << " from the text of its block";
  }
}

// A block read from the text of a book and from its parsed value: the same record, or the nested
// reader's message unchanged (a fault on the text road ends with its place).
TEST(ContentAndDesignReaders, BlocksReadTheirPartsAlikeOnBothRoads) {
  // `error` is the message without a place. The text road's answer is cut to match it, while the
  // value road's answer must equal it whole.
  struct Case {
    const char* node;
    const char* error;  // "" when it reads
  };
  const std::vector<Case> cases{
      {R"({"kind":"SocialPost","id":"p","figures":[{"id":"f","assetId":"img"}],"runs":[{"text":"hi","bold":true}],
           "presentation":{"ink":"red"},"comments":[{"id":"c","text":"yes","likeCount":2}]})",
       ""},
      {R"({"kind":"Timeline","id":"t","entries":[{"date":"1066","text":"Hastings","lane":"war"}],
           "presentation":["letters"]})",
       ""},
      {R"({"kind":"Timeline","id":"t","entries":[{"text":"no date"}]})", "missing field `date`"},
      {R"({"kind":"Timeline","id":"t","entries":[],"presentation":"x"})",
       "invalid type: string \"x\", expected struct StoryBlockPresentation"},
      {R"({"kind":"SocialPost","id":"p","comments":[{"id":"c","text":"t","likeCount":-1}]})",
       "Social counts must be nonnegative safe integers"},
      {R"({"kind":"SocialPost","id":"p","runs":[{"bold":true}]})", "missing field `text`"},
  };
  for (const Case& c : cases) {
    auto from_value = j::read_value<ContentNode>(j::parse(c.node).value());
    auto from_text = j::read_text<ContentNode>(c.node);
    // An empty expected message marks a case that must read on both roads; the `continue` keeps
    // the error checks below from asking a successful result for its error.
    if (*c.error == '\0') {
      ASSERT_TRUE(from_value) << from_value.error();
      ASSERT_TRUE(from_text) << from_text.error();
      EXPECT_EQ(*from_text, *from_value) << c.node;
      continue;
    }
    ASSERT_FALSE(from_value) << c.node;
    ASSERT_FALSE(from_text) << c.node;
    EXPECT_EQ(from_value.error(), c.error);
    // Where " at line " is absent, `find` gives `npos` and `substr` keeps the whole message, so
    // this line compares the wording and does not itself demand a place.
    EXPECT_EQ(from_text.error().substr(0, from_text.error().find(" at line ")), c.error);
  }
  // The parts themselves, handed over.
  auto entry = read_timeline_entry(j::parse(R"(["t",null,null,null,null,"1900","x"])").value());
  // The positional form fills fields by index: "t" at index 0 becomes the title and "1900" at
  // index 5 the date, with nulls accepted between them.
  ASSERT_TRUE(entry) << entry.error();
  EXPECT_EQ(entry->title, "t");
  EXPECT_EQ(entry->date, "1900");
  EXPECT_EQ(read_story_figure(j::Value("f")).error(), "invalid type: string \"f\", expected struct StoryFigure");
  EXPECT_EQ(read_text_run_from_content(j::Value()).error(), "invalid type: null, expected struct TextRun");
}

// Gives the reader the signature `read_whole_text` takes as a template argument: it receives a
// cursor and passes on the position inside it.
Result<ChapterDesign> design_at(j::TextCursor& cursor) { return read_chapter_design(cursor.reader()); }

// A design from JSON text: what the record's own table reads from the same text, to the byte.
TEST(ContentAndDesignReaders, ADesignFromTextIsReadAsItsTableReadsIt) {
  // Several inputs hold two faults at once, such as a repeated `chapter` beside `1e999`, or a
  // repeated `style` with no `id`. Both roads must then agree on which fault is told first, not
  // only on refusing.
  const std::vector<std::string> cases{
      R"({"id":"a","name":"N"})",
      R"({"id":"a","name":"N","style":null,"chapter":null})",
      R"({"name":"N","x":[1,{"b":2}],"id":"a","style":{"dropCap":{"on":true},"a":1,"a":2},"chapter":[1]})",
      R"({"id":"a","name":"N","style":7})",
      R"({})",
      R"({"name":"N"})",
      R"({"id":"a"})",
      R"({"id":"a", "id":5})",
      R"({"id":"a","name":"N","style":{},"style":null})",
      R"({"style":{},"style":null})",
      R"({"id":"a","name":"N","chapter":1,"chapter":2,"style":1e999})",
      R"({"id":"a","name":"N","style":1e999})",
      R"({"id":5,"name":"N"})",
      R"({"id":"a","name":"N","x":[1,{"b":2,}]})",
      R"({"id":"a","name":"N","x":nope})",
      R"({"id":"a","name":"N")",
      R"({"id":"a" "name":"N"})",
      R"([])",
      R"("design")",
      R"(  )",
      "{\"id\":\"a\",\"name\":\"N\"}  x",
  };
  for (const std::string& text : cases) {
    auto by_table = j::read_text<ChapterDesign>(text);
    auto by_reader = j::read_whole_text<ChapterDesign, &design_at>(text);
    // Stops the test when one road reads and the other refuses, since the branches below rely on
    // both having the same outcome. The message asks for the error of the side that failed.
    ASSERT_EQ(bool(by_reader), bool(by_table)) << text << ": " << (by_table ? by_reader.error() : by_table.error());
    if (by_table) {
      EXPECT_EQ(*by_reader, *by_table) << text;
    } else {
      EXPECT_EQ(by_reader.error(), by_table.error()) << text;
    }
  }
  auto twice = j::read_whole_text<ChapterDesign, &design_at>(R"({"id":"a","name":"N","style":{},"style":null})");
  // The second `style` key ends at column 39 and column 45 is the closing brace, so the repeat is
  // reported once the object has been read to its end, not at the key.
  EXPECT_EQ(twice.error(), "duplicate field `style` at line 1 column 45");
  // Inside `style` a repeated key is no fault: the last value wins, so `a` is 3, and the order of
  // the keys does not affect the comparison.
  auto kept = j::read_whole_text<ChapterDesign, &design_at>(R"({"id":"a","name":"N","style":{"b":1,"a":2,"a":3}})");
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(kept->overrides.style, j::parse(R"({"a":3,"b":1})").value());

  // A book read from its file takes its designs through the same reader.
  j::Value book = j::parse(test_support::slurp(std::string(SORVEL_SOURCE_DIR) + "/tests/fixtures/book/book.json")).value();
  // The designs are put into the parsed fixture, so both roads below start from one value. The
  // unknown `x` and the null `chapter` must not stop either of them.
  book.as_object()["chapterDesigns"] =
      j::parse(R"([{"id":"a","name":"N","style":{"chapterOpenerGapEm":2},"chapter":null,"x":1}])").value();
  auto from_text = deserialize_book(j::write_pretty(book));
  auto from_value = deserialize_book_value(book);
  ASSERT_TRUE(from_text) << from_text.error();
  ASSERT_TRUE(from_value) << from_value.error();
  EXPECT_EQ(from_text->chapter_designs, from_value->chapter_designs);
}

}  // namespace
}  // namespace sorvel::model
