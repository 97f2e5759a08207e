// The roads a design record takes: an optional size past the 32-bit range is refused by the
// typography records from text and from a parsed value alike; the two text lists of a pair read
// alike through their own element readers; a list handed over answers as the borrowed one; and a
// read that refuses repeated keys answers as the plain read wherever no key repeats.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/book/book.hpp"
#include "model/book/pov_list_readers.hpp"
#include "model/style/readers/design_readers.hpp"
#include "model/style/readers/element_readers.hpp"
#include "model/style/readers/record_list_readers.hpp"
#include "model/style/readers/typography_rule_readers.hpp"
#include "tests/support/files.hpp"
#include "tests/support/read_error.hpp"
#include "tests/support/parsed_value.hpp"

namespace sorvel::model {
namespace {

namespace j = sorvel::json;

using test_support::parsed;

// Turns any result into one comparable string, so roads that return different types can share a
// table of expected answers.
template <class T>
std::string answer(const Result<T>& r) {
  return r ? std::string("ok") : r.error();
}

std::string without_position(const std::string& message) {
  return message.substr(0, message.find(" at line "));
}

TEST(ReaderRoads, OptionalTypographySizesPastTheRangeAreRefusedOnEveryRoad) {
  using Road = std::function<std::string(const std::string&)>;
  // One way into the record, reduced to a function from JSON text to an answer. `name` only labels
  // a failure.
  struct Row {
    const char* name;
    Road read;
  };
  const std::vector<Row> ebook_roads{
      {"text",
       [](const std::string& in) {
         // Only this road knows positions, so only its answer is cut; the roads that start from a
         // parsed value are compared with their message untouched.
         return without_position(answer(j::read_text<EbookTypographyOverride>(in)));
       }},
      {"table",
       [](const std::string& in) { return answer(j::read_value<EbookTypographyOverride>(parsed(in))); }},
      {"entry",
       [](const std::string& in) {
         return answer(deserialize_optional_ebook_typography_override_value(parsed(in)));
       }},
      {"keyed",
       [](const std::string& in) {
         const j::Value v = parsed(in);
         // The keyed reader is given objects only, and other forms go to the visitor. The choice
         // is made here because the cases mix objects with a positional array.
         return v.is_object() ? answer(read_ebook_typography_override_from_value(v))
                              : answer(visit_ebook_typography_override_2(v));
       }},
      {"taken",
       [](const std::string& in) {
         // The value is not const here, since both branches give it up by move. The form is tested
         // first, while the value is still whole.
         j::Value v = parsed(in);
         return v.is_object() ? answer(read_ebook_typography_override_from_value_2(std::move(v)))
                              : answer(visit_ebook_typography_override(std::move(v)));
       }},
  };
  struct Case {
    const char* in;
    const char* out;
  };
  // The largest 32-bit float is about 3.4028e38. So 3.5e38 is refused although it is an ordinary
  // 64-bit number, while 3.4e38 still fits and reads.
  const std::vector<Case> ebook_cases{
      {R"({"baseFontSizePt":1e39})", "number out of range"},
      {R"({"lineHeightMultiplier":-1e39})", "number out of range"},
      {R"({"paragraphSpacingEm":3.5e38})", "number out of range"},
      {R"({"firstLineIndentEm":1e39})", "number out of range"},
      {R"([null,null,1e39,null,null,null,null])", "number out of range"},
      // The largest 32-bit float still reads, and null is none.
      {R"({"baseFontSizePt":3.4e38,"firstLineIndentEm":null})", "ok"},
  };
  for (const Case& c : ebook_cases) {
    // Every case goes through every road: six inputs and five roads make thirty checks, each
    // labelled with its road and its input.
    for (const Row& road : ebook_roads) EXPECT_EQ(road.read(c.in), c.out) << road.name << " " << c.in;
  }

  // Seven members without the enclosing braces, so that a case can add `smallCapsTrackingEm` as an
  // eighth and close the object itself.
  const std::string typography = R"("bodyFontFamily":"a","headingFontFamily":"b","baseFontSizePt":11,)"
                                 R"("lineHeightMultiplier":1.2,"paragraphSpacingEm":0,"firstLineIndentEm":1,)"
                                 R"("dropFirstLineIndentAfterHeading":true)";
  const std::vector<Row> typography_roads{
      {"text",
       [](const std::string& in) { return without_position(answer(j::read_text<TypographySettings>(in))); }},
      {"table", [](const std::string& in) { return answer(j::read_value<TypographySettings>(parsed(in))); }},
      {"keyed",
       [](const std::string& in) {
         const j::Value v = parsed(in);
         return v.is_object() ? answer(read_typography_settings_from_value(v))
                              : answer(visit_typography_settings_2(v));
       }},
  };
  // In the positional case the number past the range is the ninth element, after a null for the
  // eighth, so the elements before it must all read for the range message to appear.
  const std::vector<std::pair<std::string, const char*>> typography_cases{
      {"{" + typography + R"(,"smallCapsTrackingEm":1e39})", "number out of range"},
      {R"(["a","b",11,1.2,0,1,true,null,-1e39])", "number out of range"},
      {"{" + typography + R"(,"smallCapsTrackingEm":0.05})", "ok"},
  };
  for (const auto& [in, out] : typography_cases) {
    for (const Row& road : typography_roads) EXPECT_EQ(road.read(in), out) << road.name << " " << in;
  }
}

// A heading rule's tracking and a decoration's opacity past the range: refused from text and from
// a parsed value alike (kept, it would be written as null and lost).
TEST(ReaderRoads, ATrackingOrAnOpacityPastTheRangeIsRefusedOnEveryRoad) {
  // Inserts the member just before the closing brace: `{"a":1}` with `"b":2` becomes
  // `{"a":1,"b":2}`. This needs a record that writes at least one member, and not the added one,
  // or the text would hold a stray comma or a repeated key.
  auto with = [](const j::Value& record, const std::string& member) {
    std::string text = j::write_compact(record);
    return text.insert(text.size() - 1, "," + member);
  };
  // Starting from a default record written out supplies whatever members the reader requires, so
  // the added number is the only possible cause of a refusal.
  const std::string rule = with(j::to_value(HeadingStyleRule{}), R"("trackingEm":1e39)");
  const std::string decoration = with(j::to_value(PageDecoration{}), R"("backgroundOpacity":-1e39)");
  EXPECT_EQ(without_position(answer(j::read_text<HeadingStyleRule>(rule))), "number out of range");
  EXPECT_EQ(answer(j::read_value<HeadingStyleRule>(parsed(rule))), "number out of range");
  EXPECT_EQ(answer(read_heading_style_rule_from_value(parsed(rule))), "number out of range");
  EXPECT_EQ(without_position(answer(j::read_text<PageDecoration>(decoration))), "number out of range");
  EXPECT_EQ(answer(j::read_value<PageDecoration>(parsed(decoration))), "number out of range");
  // The same construction with an ordinary number must read, which shows that the refusals above
  // come from the range and not from the way the text was put together.
  EXPECT_EQ(answer(j::read_value<HeadingStyleRule>(parsed(with(j::to_value(HeadingStyleRule{}),
                                                                   R"("trackingEm":0.05)")))),
            "ok");
}

using test_support::positional;

// `text_list` fills a vector through a pointer and reports only success or failure. This wraps it
// as a function that returns the list, which `read_whole_text` can be given for either reader of a
// pair.
template <class T, Result<std::vector<T>> (*Inside)(j::TextPosition&)>
Result<std::vector<T>> list_at(j::TextCursor& cursor) {
  std::vector<T> out;
  if (auto r = record_lists::text_list<T, Inside>(cursor.reader(), &out); !r)
    return std::move(r).take_error();
  return out;
}

// The two text members of a pair are two readers that read [object, array] alike and stop at
// the same faulty element with the same message.
template <class T, Result<std::vector<T>> (*First)(j::TextPosition&),
          Result<std::vector<T>> (*Second)(j::TextPosition&)>
void text_pair_reads_alike(const T& record, const std::string& expected) {
  SCOPED_TRACE(expected);
  // If both names led to one function, the loop below would test it twice and prove nothing about
  // the second.
  EXPECT_NE(First, Second);
  // Holds the record as an object and as an array, with the list's closing bracket left off, so
  // that the same text can be ended well with `]` or badly with `,5]`.
  const std::string both =
      "[" + j::write_compact(j::to_value(record)) + "," + j::write_compact(positional(record));
  // Both instantiations have the same signature, so their addresses fit in one list and each
  // reader goes through the same checks.
  for (auto* read : {&j::read_whole_text<std::vector<T>, &list_at<T, First>>,
                     &j::read_whole_text<std::vector<T>, &list_at<T, Second>>}) {
    auto list = read(both + "]");
    ASSERT_TRUE(list) << list.error();
    ASSERT_EQ(list->size(), 2u);
    EXPECT_TRUE((*list)[0] == record);
    EXPECT_TRUE((*list)[1] == record);
    auto refused = read(both + ",5]");
    ASSERT_FALSE(refused);
    // With n characters in `both`, the comma stands at column n + 1 and the `5` at n + 2, which is
    // the column the message must name.
    EXPECT_EQ(refused.error(), "invalid type: integer `5`, expected " + expected + " at line 1 column " +
                                   std::to_string(both.size() + 2));
  }
}

TEST(ReaderRoads, EachTextListOfAPairIsItsOwnReader) {
  StoryBlocksPreset preset{};
  preset.id = "p1";
  preset.name = "One";
  text_pair_reads_alike<StoryBlocksPreset, &read_story_blocks_presets_text,
                        &read_story_blocks_presets_text_2>(preset, "struct StoryBlocksPreset");
  text_pair_reads_alike<ChapterDesignPov, &read_chapter_design_povs_text, &read_chapter_design_povs_text_2>(
      ChapterDesignPov{"v", "Ann", "d1"}, "struct ChapterDesignPov");
}

// A list handed over gives what the borrowed list gives: both forms in order, and a short
// positional element's message.
template <class T, Result<std::vector<T>> (*Borrowed)(const j::Array&),
          Result<std::vector<T>> (*Taken)(j::Array&&)>
void taken_list_answers_as_borrowed(const T& record) {
  // Names the record in any failure. `info` is an untyped pointer, so it is tested for null and
  // cast back to the record's description before the name is read.
  SCOPED_TRACE(j::type_ops_v<T>.info ? static_cast<const j::RecordInfo*>(j::type_ops_v<T>.info)->name : "");
  const j::Array both{j::to_value(record), positional(record)};
  // A copy is handed over because the reader may empty what it is given, and `both` is const.
  auto taken = Taken(j::Array(both));
  ASSERT_TRUE(taken) << taken.error();
  ASSERT_EQ(taken->size(), 2u);
  EXPECT_TRUE((*taken)[0] == record);
  EXPECT_TRUE((*taken)[1] == record);
  // The good element in front makes the fault the second one, so the reader has to get past a
  // record it has already read before it refuses.
  j::Value short_form = positional(record);
  short_form.as_array().pop_back();
  short_form.as_array().pop_back();
  const j::Array faulty{j::to_value(record), short_form};
  auto borrowed = Borrowed(faulty);
  ASSERT_FALSE(borrowed);
  auto refused = Taken(j::Array(faulty));
  ASSERT_FALSE(refused);
  // The borrowed reader's own message is the expected text, so a change of wording made in both
  // readers does not break this test.
  EXPECT_EQ(refused.error(), borrowed.error());
  // An element that is neither an object nor an array must also get the same answer from both
  // readers.
  EXPECT_EQ(answer(Taken(j::Array{j::Value(true)})), answer(Borrowed(j::Array{j::Value(true)})));
}

TEST(ReaderRoads, ListsHandedOverAnswerAsBorrowedOnes) {
  StyleProfile profile{};
  profile.id = "p";
  profile.name = "Plain";
  // The profile carries a heading rule so that a list nested inside the element is moved and
  // compared as well.
  profile.heading_rules.push_back(HeadingStyleRule{});
  profile.is_custom = true;
  taken_list_answers_as_borrowed<StyleProfile, &read_style_profiles_from_values,
                                 &read_style_profiles_from_values_2>(profile);
  HeadingStyleRule rule{};
  rule.level = 2;
  rule.font_family = "Serif";
  taken_list_answers_as_borrowed<HeadingStyleRule, &read_heading_style_rules_from_values,
                                 &read_heading_style_rules_from_values_2>(rule);
  taken_list_answers_as_borrowed<CustomFont, &read_custom_fonts_from_values,
                                 &read_custom_fonts_from_values_2>(CustomFont{"A", "a1", "700", "italic"});
  StoryBlocksPreset preset{};
  preset.id = "p1";
  preset.name = "One";
  taken_list_answers_as_borrowed<StoryBlocksPreset, &read_story_blocks_presets_from_values,
                                 &read_story_blocks_presets_from_values_2>(preset);
  taken_list_answers_as_borrowed<ChapterDesignPov, &read_chapter_design_povs_from_values,
                                 &read_chapter_design_povs_from_values_2>(ChapterDesignPov{"v", "Ann", "d1"});
}

// Handed over, an element's texts are moved into the record, not copied: the record holds the
// very buffer the parsed value held, in either form.
TEST(ReaderRoads, AListHandedOverMovesItsTextsIntoTheRecords) {
  // Two hundred characters are too many for a string's internal buffer, so the text lives on the
  // heap and a move passes that buffer on. A short text would sit inside the string object and
  // change address even when moved.
  const std::string long_name(200, 'n');
  for (const char* form : {R"([{"name":"N","assetId":"a","weight":"w","style":"s"}])", R"([["N","a","w","s"]])"}) {
    j::Value list = parsed(form);
    j::Value& element = list.as_array()[0];
    // Picks the name in either form: by key from the object, by index 0 from the array. It is a
    // reference, so the assignment below changes the parsed value itself.
    std::string& held = element.is_object() ? element.as_object()["name"].as_string() : element.as_array()[0].as_string();
    held = long_name;
    // Taken after the assignment, which may have allocated a new buffer. Once the list is moved,
    // this pointer is only compared, never read through.
    const char* buffer = held.data();
    auto fonts = read_custom_fonts_from_values_2(std::move(list.as_array()));
    ASSERT_TRUE(fonts) << fonts.error();
    EXPECT_EQ(fonts->at(0).name, long_name);
    EXPECT_EQ(fonts->at(0).name.data(), buffer) << form;
  }
}

TEST(ReaderRoads, ABookReadRefusingRepeatedKeysAnswersAsThePlainReadWhereNoneRepeats) {
  const std::string fixture =
      test_support::slurp(std::string(SORVEL_SOURCE_DIR) + "/tests/fixtures/book/book.json");
  // Both reads below take the same parsed value, and this option is the only thing asked of one
  // and not of the other.
  j::ReadOptions refusing;
  refusing.refuse_repeated_keys = true;
  struct Case {
    const char* key;
    const char* in;  // the member's text, in place of the fixture's
    const char* out;
    // True when the repeated key is one of the record's own fields. The plain read is then not
    // compared, as the two reads are only held to agree where no field repeats.
    bool field_repeats;
  };
  // The case with `x` twice marks the boundary: a repeated key that the record does not know is
  // passed over even when repeats are refused, while a repeated `id` is not.
  const std::vector<Case> cases{
      {"chapterDesigns", R"([["cd1","Classic"]])", "invalid type: sequence, expected struct ChapterDesign",
       false},
      {"chapterDesignPovs", R"([["v","Ann"],{"id":"w"}])", "missing field `name`", false},
      {"chapterDesignPovs", R"([{"id":"v","name":"Ann","x":1,"x":2}])", "ok", false},
      {"chapterDesignPovs", R"([{"id":"v","name":"Ann","id":"w"}])", "duplicate field `id`", true},
      {"styleProfiles", R"([{"id":"p","name":"n","typography":{"baseFontSizePt":1,"baseFontSizePt":2}}])",
       "duplicate field `baseFontSizePt`", true},
  };
  for (const Case& c : cases) {
    // Through the text, so that the parsed objects remember the keys they repeated.
    j::Value book = parsed(fixture);
    // A string stands in for the member while the book is written out, because a `Value` built
    // here could not show the repeated keys that the case's raw text holds.
    book.as_object()[c.key] = j::Value("placeholder");
    std::string text = j::write_compact(book);
    // The thirteen characters replaced are the eleven letters and their two quotes. The first
    // match is taken, so the fixture must not hold that same string earlier.
    text.replace(text.find("\"placeholder\""), 13, c.in);
    const j::Value value = parsed(text);
    const std::string refused = answer(j::read_value<Book>(value, refusing));
    EXPECT_EQ(refused, c.out) << c.in;
    // Where no field repeats, the plain read must give the same answer, message included, so the
    // option changes nothing else.
    if (!c.field_repeats) {
      EXPECT_EQ(refused, answer(deserialize_book_value(value))) << c.in;
    }
  }
}

}  // namespace
}  // namespace sorvel::model
