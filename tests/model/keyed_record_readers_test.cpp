// The keyed readers of the type, paragraph and small feature records, and the roads that hand
// them their values: a holder read from a parsed value left as it was and one handed over.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/book/book.hpp"
#include "model/book/book_readers.hpp"
#include "model/book/box_set_book_readers.hpp"
#include "model/story/pro_type_rule_readers.hpp"
#include "model/style/readers/design_readers.hpp"
#include "model/style/readers/feature_record_readers.hpp"
#include "model/style/readers/typography_rule_readers.hpp"
#include "model/world/maps/feature_label_readers.hpp"

namespace sorvel::model {
namespace {

namespace j = sorvel::json;

// The check is EXPECT and not ASSERT because a fatal GoogleTest assertion can only stand in a
// function returning void. On bad text the failure is recorded and a default value goes back, so
// the calling test carries on without reaching into a failed result.
j::Value parsed(const std::string& text) {
  auto value = j::parse(text);
  EXPECT_TRUE(value) << text;
  // Moving the result first lets the tree be moved out of it instead of copied.
  return value ? std::move(value).value() : j::Value();
}

// The reader's error text, or "" when it read the value.
template <class T>
std::string fault(const Result<T>& read) {
  // Success and refusal become one comparable string, so a single equality check covers both: a
  // row expecting "" fails with the reader's text when the value is refused, and a row expecting a
  // text fails with "" when the value is read.
  return read ? std::string() : read.error();
}

// The reader is a template argument, not a parameter, so each instantiation is a plain function
// from text to text. Readers of unrelated records then share one pointer type and can stand in the
// same table.
template <class T, Result<T> (*Read)(const j::Value&)>
std::string borrowed(const std::string& text) {
  // The parsed temporary lives until the end of the full expression, so the reader's reference to
  // it stays valid while `fault` takes the text.
  return fault(Read(parsed(text)));
}
// The same wrapper for consuming readers: the parsed temporary binds directly to their rvalue
// parameter, so no copy is made.
template <class T, Result<T> (*Read)(j::Value&&)>
std::string taken(const std::string& text) {
  return fault(Read(parsed(text)));
}

// Each row pairs one small input with the exact text, because callers see these texts as they are
// and a change in wording or in the order of checks is a change in behaviour.
TEST(KeyedRecordReaders, RefuseWhatTheirKeyTablesRefuse) {
  struct Row {
    std::string (*read)(const std::string&);
    std::string input;
    // An empty string means that the input must be read without a fault.
    const char* fault;
  };
  // A field's value is checked when it is met, before absent fields are looked for:
  // `{"baseFontSizePt":"11"}` reports the wrong type although the other required keys are missing
  // too. Alignment names are case-sensitive, and `{"right":null}` is accepted as another spelling
  // of the name.
  constexpr auto typography = &borrowed<TypographySettings, &read_typography_settings_from_value>;
  // Null is accepted for the fields of this record, as for an absent override, but a boolean must
  // be a real one: 1 is refused.
  constexpr auto ebook = &borrowed<EbookTypographyOverride, &read_ebook_typography_override_from_value>;
  constexpr auto ebook_taken = &taken<EbookTypographyOverride, &read_ebook_typography_override_from_value_2>;
  // Unlike the two readers above, this one reads by position and refuses an object. Seven elements
  // are needed, nulls included: six are too few, and eight give a different text because the
  // surplus is noticed after the record has been filled.
  constexpr auto ebook_at = &taken<EbookTypographyOverride, &visit_ebook_typography_override>;
  // The heading layout has a message of its own in place of the usual "invalid type" wording.
  constexpr auto profile_taken = &taken<StyleProfile, &read_style_profile_from_value>;
  // `lines` is a whole number from 0 to 255. 3.0 fails by type even though it has no fraction, and
  // 256 fails by value. The row with 0 complains about `style`, which shows that 0 itself got
  // through.
  constexpr auto drop_cap = &borrowed<DropCapSettings, &read_drop_cap_settings_from_value>;
  constexpr auto first = &borrowed<FirstParagraphStyle, &read_first_paragraph_style_from_value>;
  // The weight is text: 400 is refused, while "400" passes and lets the reader go on to miss
  // `style`.
  constexpr auto font = &borrowed<CustomFont, &read_custom_font_from_value_2>;
  // No key is required here, so `{}` reads; a key that is present must still have the right type.
  constexpr auto rule = &borrowed<ProTypeRule, &read_pro_type_rule_from_value_2>;
  // The map reader hands each member to the rule's reader and returns its text without the
  // member's key. A member may be positional, and ten elements are more than a rule has room for.
  constexpr auto rules = &borrowed<std::map<std::string, ProTypeRule>, &read_pro_type_rule_map_from_value>;
  // `wordCount` may be absent but not null. The texts keep apart the wrong kind of number, 1.5,
  // and one out of range, -1.
  constexpr auto draft = &taken<DraftMeta, &read_draft_meta_from_value>;
  // Null is refused with "expected string or map", since a variant may be written as either form.
  constexpr auto sweep = &borrowed<ProofSweepSettings, &read_proof_sweep_settings_from_value>;
  // Keys outside the record are an error here, not skipped: the extra `note` is refused although
  // both known fields are present and good.
  constexpr auto selection = &borrowed<BranchAcceptanceSelection, &read_acceptance_selection_from_value>;
  constexpr auto brief = &borrowed<BriefPdfField, &read_brief_pdf_field_from_value>;
  // Like the selection, this record refuses unknown keys and lists the known ones. A numeric
  // string is not converted to a number.
  constexpr auto label = &borrowed<FeatureLabel, &read_feature_label_from_value>;
  // The outer value must be a list, and a fault in an element is reported in that element's own
  // words.
  constexpr auto box_set = &taken<std::optional<std::vector<BoxSetBook>>, &read_box_set_books_from_value>;
  // These are six of the seven required keys, without braces, so that a row can close the object
  // early and show the seventh as missing.
  const std::string typography_keys =
      R"("bodyFontFamily":"a","headingFontFamily":"b","baseFontSizePt":11,"lineHeightMultiplier":1.2,)"
      R"("paragraphSpacingEm":0,"firstLineIndentEm":1)";
  // The object is left open, with all required keys in it; rows append optional members and the
  // closing brace.
  const std::string all_typography = "{" + typography_keys + R"(,"dropFirstLineIndentAfterHeading":true)";
  const std::vector<Row> rows{
      {typography, "{}", "missing field `bodyFontFamily`"},
      {typography, "{" + typography_keys + "}", "missing field `dropFirstLineIndentAfterHeading`"},
      {typography, all_typography + R"(,"bodyAlignment":"Justify"})",
       "unknown variant `Justify`, expected one of `left`, `center`, `right`, `justify`"},
      {typography, all_typography + R"(,"bodyAlignment":{"right":null},"figureStyle":""})", ""},
      {typography, R"({"baseFontSizePt":"11"})", "invalid type: string \"11\", expected f32"},
      {typography, "[]", "invalid type: sequence, expected struct TypographySettings"},
      {ebook, R"({"bodyFontFamily":null,"baseFontSizePt":null})", ""},
      {ebook, R"({"dropFirstLineIndentAfterHeading":1})", "invalid type: integer `1`, expected a boolean"},
      {ebook_taken, R"({"bodyFontFamily":7})", "invalid type: integer `7`, expected a string"},
      {ebook_taken, "null", "invalid type: null, expected struct EbookTypographyOverride"},
      {ebook_at, "[null,null,null,null,null,null,null]", ""},
      {ebook_at, "[null,null,null,null,null,null]",
       "invalid length 6, expected struct EbookTypographyOverride with 7 elements"},
      {ebook_at, R"(["S",null,null,null,null,null,null,null])", "invalid length 8, expected fewer elements in array"},
      {ebook_at, R"([7,null,null,null,null,null,null])", "invalid type: integer `7`, expected a string"},
      {ebook_at, R"({"bodyFontFamily":"S"})", "invalid type: map, expected struct EbookTypographyOverride"},
      {profile_taken, "{}", "missing field `id`"},
      {profile_taken, R"({"chapterHeadingLayout":[],"id":"a"})", "chapterHeadingLayout must be an object"},
      {profile_taken, "[]", "invalid type: sequence, expected struct StyleProfile"},
      {drop_cap, R"({"enabled":true,"style":"s"})", "missing field `lines`"},
      {drop_cap, R"({"enabled":true,"lines":3.0,"style":"s"})",
       "invalid type: floating point `3.0`, expected u8"},
      {drop_cap, R"({"enabled":true,"lines":256,"style":"s"})", "invalid value: integer `256`, expected u8"},
      {drop_cap, R"({"enabled":true,"lines":0,"style":null})", "invalid type: null, expected a string"},
      {first, "{}", "missing field `noIndent`"},
      {first, R"({"noIndent":1})", "invalid type: integer `1`, expected a boolean"},
      {font, R"({"name":"a","assetId":"b","weight":400,"style":"s"})",
       "invalid type: integer `400`, expected a string"},
      {font, R"({"name":"a","assetId":"b","weight":"400"})", "missing field `style`"},
      {rule, "{}", ""},
      {rule, R"({"keepTogether":"yes"})", "invalid type: string \"yes\", expected a boolean"},
      {rules, R"({"body":"x"})", "invalid type: string \"x\", expected struct ProTypeRule"},
      {rules, R"({"body":[null,null,null,null,null,null,null,null,null,null]})",
       "invalid length 10, expected fewer elements in array"},
      {rules, "[]", "invalid type: sequence, expected a map"},
      {draft, "{}", ""},
      {draft, R"({"wordCount":1.5})", "invalid type: floating point `1.5`, expected u64"},
      {draft, R"({"wordCount":-1})", "invalid value: integer `-1`, expected u64"},
      {draft, R"({"wordCount":null})", "invalid type: null, expected u64"},
      {sweep, R"({"spellingPreference":"UK"})", "unknown variant `UK`, expected one of `auto`, `uk`, `us`"},
      {sweep, R"({"spellingPreference":null})", "invalid type: null, expected string or map"},
      {sweep, R"({"enabledRules":[1]})", "invalid type: integer `1`, expected a string"},
      {selection, R"({"id":"a","resolveConflict":true,"note":""})",
       "unknown field `note`, expected `id` or `resolveConflict`"},
      {selection, R"({"id":"a"})", "missing field `resolveConflict`"},
      {brief, R"({"label":"l","value":"v","decide":true,"note":null})",
       "invalid type: null, expected a string"},
      {brief, R"({"label":"l","value":"v","decide":"true"})",
       "invalid type: string \"true\", expected a boolean"},
      {label, R"({"x":1,"y":2,"z":0})",
       "unknown field `z`, expected one of `x`, `y`, `rotation`, `hidden`, `manual`"},
      {label, R"({"x":1})", "missing field `y`"},
      {label, R"({"x":"3","y":1})", "invalid type: string \"3\", expected f64"},
      {box_set, "{}", "invalid type: map, expected a sequence"},
      {box_set, R"([{"id":"b","title":"t"}])", "missing field `sections`"},
      {box_set, "[3]", "invalid type: integer `3`, expected struct BoxSetBook"},
  };
  // The readers return text and do not assert, so one failing row does not stop the others, and
  // its input is printed with it.
  for (const Row& row : rows) EXPECT_EQ(row.read(row.input), row.fault) << row.input;
}

// The table above looks at the fault text alone; this test checks what ends up in the record when
// a read succeeds.
TEST(KeyedRecordReaders, KeepWhatTheyRead) {
  // An empty object has to equal a default-constructed record, so no field is set without being
  // given.
  auto none = read_ebook_typography_override_from_value(parsed("{}"));
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, EbookTypographyOverride{});
  auto size =
      read_ebook_typography_override_from_value_2(parsed(R"({"baseFontSizePt":11,"bodyFontFamily":"S"})"));
  ASSERT_TRUE(size);
  EXPECT_EQ(size->base_font_size_pt, 11.0f);
  EXPECT_EQ(size->body_font_family, "S");
  // The third position is the base size and the seventh the indent flag. The false there must
  // arrive as a value that was set, not as an absent one, while the null in second place leaves
  // the heading font unset.
  auto by_position = visit_ebook_typography_override(parsed(R"(["S",null,11,null,null,null,false])"));
  ASSERT_TRUE(by_position) << by_position.error();
  EXPECT_EQ(by_position->body_font_family, "S");
  EXPECT_EQ(by_position->base_font_size_pt, 11.0f);
  EXPECT_EQ(by_position->drop_first_line_indent_after_heading, false);
  EXPECT_FALSE(by_position->heading_font_family.has_value());

  // The map keeps the members in key order, whatever the text's; an array member is positional.
  auto rules = read_pro_type_rule_map_from_value(parsed(R"({"body":{"sizePt":11},"aside":["Aside"]})"));
  ASSERT_TRUE(rules);
  ASSERT_EQ(rules->size(), 2u);
  EXPECT_EQ(rules->begin()->first, "aside");
  // One element is enough for a positional rule: it fills `name`, and the positions not given are
  // no fault.
  EXPECT_EQ(rules->begin()->second.name, "Aside");
  EXPECT_EQ(rules->at("body").size_pt, 11.0f);

  // The map form of a variant carries the name as its key and null as its content, and gives the
  // same enumerator as the plain string "us".
  auto sweep = read_proof_sweep_settings_from_value(parsed(R"({"spellingPreference":{"us":null}})"));
  ASSERT_TRUE(sweep);
  EXPECT_EQ(sweep->spelling_preference, SpellingPreference::us);
  EXPECT_FALSE(sweep->enabled_rules.has_value());

  // Whole numbers, negative ones too, are accepted for the double coordinates, and a null rotation
  // reads as none.
  auto label = read_feature_label_from_value(parsed(R"({"x":3,"y":-2,"rotation":null})"));
  ASSERT_TRUE(label);
  EXPECT_EQ(label->x, 3.0);
  EXPECT_EQ(label->y, -2.0);
  EXPECT_FALSE(label->rotation.has_value());

  // Null and an empty list are two different results: null is read successfully as no list at all,
  // and `[]` as a list that is there with nothing in it.
  auto books = read_box_set_books_from_value(parsed("null"));
  ASSERT_TRUE(books);
  EXPECT_FALSE(books->has_value());
  books = read_box_set_books_from_value(parsed("[]"));
  // Both layers are checked before the double dereference below, which needs a good result and an
  // engaged optional.
  ASSERT_TRUE(books && books->has_value());
  EXPECT_TRUE((*books)->empty());
}

// A book whose profile and paragraph styles hold every record above: read from a parsed value
// left as it was and from one handed over, each nested value goes to its record's reader of that
// kind, and both give the same book or the same refusal.
TEST(KeyedRecordReaders, BothRoadsOfABookReachTheNestedReaders) {
  // Object and array forms are mixed on purpose of coverage: typography gives seven of its ten
  // positions, the first paragraph all three, and the letter's presentation uses keys while the
  // note's is positional. The nested values thus pass through both kinds of reader in one book.
  const std::string profile =
      R"({"id":"p","name":"P","category":"novel","typography":["Serif","Sans",11,1.2,0,1,true],)"
      R"("ebookTypography":{"baseFontSizePt":10},)"
      R"("pageSettings":{"trimWidthIn":6,"trimHeightIn":9,"marginTopIn":1,"marginBottomIn":1,)"
      R"("marginInsideIn":1,"marginOutsideIn":1},"headingRules":[],"sceneBreakGlyph":"*",)"
      R"("chapterStartNewPage":true,"isCustom":false,"dropCap":{"enabled":true,"lines":3,"style":"s"},)"
      R"("firstParagraphStyle":[true,false,false],)"
      R"("customFonts":[{"name":"F","assetId":"a","weight":"400","style":"normal"}],)"
      R"("storyBlocks":{"byKind":{"letter":{"ink":"blue"},"note":[null,"red"]}}})";
  // Both arguments are spliced in as raw JSON text, so a caller can put a value of the wrong form
  // in either place.
  const auto book_with = [&](const std::string& profile_text, const std::string& box_set) {
    return R"({"id":"b","metadata":{"title":"T","authorName":"A","language":"en"},"sections":[],"activeStyleProfileId":"p",)"
           R"("styleProfiles":[)" +
           profile_text +
           R"(],"exportSettings":{"epub":{"includeTableOfContents":true},"print":{"pageSettings":)"
           R"([6,9,1,1,1,1],"includePageNumbers":true,"pageNumberPosition":"bottom_center",)"
           R"("includeRunningHeaders":false,"includeTableOfContents":true}},"assets":[],"createdAt":"","updatedAt":"",)"
           R"("proStyles":{"body":{"sizePt":11}},"boxSetBooks":)" +
           box_set + "}";
  };
  const std::string good = book_with(profile, "[]");
  auto left = j::read_value<Book>(parsed(good));
  ASSERT_TRUE(left) << left.error();
  // The text is parsed again for each road, so neither read can see a tree that the other has
  // touched.
  auto handed = read_book_from_value_2(parsed(good));
  ASSERT_TRUE(handed) << handed.error();
  EXPECT_EQ(*left, *handed);
  // `at` throws on an empty list, where plain indexing would be undefined.
  const StyleProfile& read = handed->style_profiles.at(0);
  ASSERT_TRUE(read.ebook_typography.has_value());
  EXPECT_EQ(read.ebook_typography->base_font_size_pt, 10.0f);
  // Two optionals lie one inside the other, the blocks and their map by kind, and both must be
  // engaged before the lookup.
  ASSERT_TRUE(read.story_blocks && read.story_blocks->by_kind);
  // "red" stands in second position after a null, so this confirms that the positional form puts
  // the ink in the right field.
  EXPECT_EQ(read.story_blocks->by_kind->at("note").ink, "red");
  ASSERT_TRUE(handed->box_set_books.has_value());
  EXPECT_EQ(handed->pro_styles.at("body").size_pt, 11.0f);

  struct Fault {
    std::string book;
    const char* message;
  };
  // `from` must match the profile text exactly. If it is not found, `find` gives npos and
  // `replace` throws, so a stale row stops the test instead of running on an unchanged book. The
  // first match alone is replaced, and in a copy.
  const auto swap = [&](const std::string& from, const std::string& to) {
    std::string changed = profile;
    changed.replace(changed.find(from), from.size(), to);
    return book_with(changed, "[]");
  };
  // Each row breaks one place in an otherwise good book, so the message can come from that place
  // alone. For typography, six elements are refused although the good book passes with seven: the
  // text names all ten positions, but the last three may be left off. The last row keeps the
  // profile whole and breaks the box set list.
  const std::vector<Fault> faults{
      {swap(R"({"baseFontSizePt":10})", R"({"baseFontSizePt":"10"})"),
       "invalid type: string \"10\", expected f32"},
      {swap(R"({"ink":"blue"})", R"("blue")"),
       "invalid type: string \"blue\", expected struct StoryBlockPresentation"},
      {swap(R"({"letter":{"ink":"blue"},"note":[null,"red"]})", "[]"),
       "invalid type: sequence, expected a map"},
      {swap(R"([true,false,false])", R"([true,false])"),
       "invalid length 2, expected struct FirstParagraphStyle with 3 elements"},
      {swap(R"(["Serif","Sans",11,1.2,0,1,true])", R"(["Serif","Sans",11,1.2,0,1])"),
       "invalid length 6, expected struct TypographySettings with 10 elements"},
      {swap(R"({"baseFontSizePt":10})", R"([null,null,null,null,null,null])"),
       "invalid length 6, expected struct EbookTypographyOverride with 7 elements"},
      {swap(R"({"enabled":true,"lines":3,"style":"s"})", R"([true,3,null,null,"s",null])"),
       "invalid length 6, expected struct DropCapSettings with 7 elements"},
      {swap(R"({"name":"F","assetId":"a","weight":"400","style":"normal"})", R"(["F","a","400"])"),
       "invalid length 3, expected struct CustomFont with 4 elements"},
      {book_with(profile, "{}"), "invalid type: map, expected a sequence"},
  };
  // Should either road read a broken book, `fault` gives "" and the comparison fails, since no
  // message in the table is empty.
  for (const Fault& f : faults) {
    auto kept = j::read_value<Book>(parsed(f.book));
    auto gone = read_book_from_value_2(parsed(f.book));
    EXPECT_EQ(fault(kept), f.message);
    EXPECT_EQ(fault(gone), f.message);
  }
}

}  // namespace
}  // namespace sorvel::model
