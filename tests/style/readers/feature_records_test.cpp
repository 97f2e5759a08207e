// The small feature records read beside the design records: defaults, refused keys, enumeration
// words and the font catalogue texts.
#include "model/style/feature_records.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/text.hpp"
#include "tests/style/style_test_util.hpp"

namespace sorvel::model {
namespace {

using testing::value_error;
using testing::value_read;

// The reader is held as a plain function pointer, so value_error for quite different record types
// fits in one column. Each row carries its own JSON text and the exact error expected, compared
// whole, so a change of one word in a message fails the row.
struct Case {
  std::string name;
  std::string (*read)(const std::string&);
  std::string input;
  std::string error;  // "" reads
};

// Each row feeds one small JSON text to one record's reader. Missing keys are judged only after
// the values that are present: {"target":5} lacks other required edition keys, yet the error is
// about the number. When several keys are missing a single one is named, as with `exportId` before
// `at`.
TEST(FeatureRecords, ReadersFollowTheirKeyTables) {
  // An empty array reads for the draft and the sweep, while the selection, the message and the
  // choice count their elements and refuse a short array. The two rows with a bad action and an
  // extra key differ only in sort order: `Note` comes before `action` because capitals sort first,
  // so the unknown field is reported, whereas `zz` comes after it and the bad type wins.
  const std::vector<Case> cases = {
      {"draft of no keys", value_error<DraftMeta>, "{}", ""},
      {"draft of no elements", value_error<DraftMeta>, "[]", ""},
      {"word count with a fraction", value_error<DraftMeta>, R"({"wordCount":1.5})",
       "invalid type: floating point `1.5`, expected u64"},
      {"negative word count", value_error<DraftMeta>, R"({"wordCount":-1})",
       "invalid value: integer `-1`, expected u64"},
      {"word count null", value_error<DraftMeta>, R"({"wordCount":null})",
       "invalid type: null, expected u64"},

      {"sweep of no keys", value_error<ProofSweepSettings>, "{}", ""},
      {"sweep of no elements", value_error<ProofSweepSettings>, "[]", ""},
      {"spelling word in capitals", value_error<ProofSweepSettings>, R"({"spellingPreference":"UK"})",
       "unknown variant `UK`, expected one of `auto`, `uk`, `us`"},
      {"spelling null", value_error<ProofSweepSettings>, R"({"spellingPreference":null})",
       "invalid type: null, expected string or map"},
      {"rule that is a number", value_error<ProofSweepSettings>, R"({"enabledRules":["a",1]})",
       "invalid type: integer `1`, expected a string"},

      {"selection with an extra key", value_error<BranchAcceptanceSelection>,
       R"({"id":"c","note":"n","resolveConflict":true})",
       "unknown field `note`, expected `id` or `resolveConflict`"},
      {"selection without its decision", value_error<BranchAcceptanceSelection>, R"({"id":"c"})",
       "missing field `resolveConflict`"},
      {"selection of one element", value_error<BranchAcceptanceSelection>, R"(["c"])",
       "invalid length 1, expected struct Selection with 2 elements"},

      {"message without author", value_error<ImportedCommentMessage>, R"({"text":"t"})",
       "missing field `author`"},
      {"message without text", value_error<ImportedCommentMessage>, R"({"author":"a"})",
       "missing field `text`"},
      {"message of two elements", value_error<ImportedCommentMessage>, R"(["a","t"])",
       "invalid length 2, expected struct ImportedCommentMessage with 3 elements"},
      {"comment of six elements", value_error<ImportedComment>, R"(["s","b","q",0,1,false])",
       "invalid length 6, expected struct ImportedComment with 7 elements"},
      {"comment with a negative start", value_error<ImportedComment>,
       R"({"sectionId":"s","blockId":"b","quote":"q","start":-1,"end":1,"resolved":false,"messages":[]})",
       "invalid value: integer `-1`, expected u32"},

      {"edition without at", value_error<EditionRecordInput>,
       R"({"exportId":"e","styleProfileId":"s","styleProfileName":"S","target":"kdp","engineVersion":"1"})",
       "missing field `at`"},
      {"edition without export id and at", value_error<EditionRecordInput>,
       R"({"styleProfileId":"s","styleProfileName":"S","target":"kdp","engineVersion":"1"})",
       "missing field `exportId`"},
      {"edition target as a number", value_error<EditionRecordInput>, R"({"target":5})",
       "invalid type: integer `5`, expected a string"},

      // A choice knows its four keys only; keys are judged in sorted order.
      {"choice with an extra key", value_error<markdown_import::Choice>,
       R"({"path":"a.md","action":"add","note":"n"})",
       "unknown field `note`, expected one of `path`, `action`, `targetId`, `kind`"},
      {"choice with a bad action and an earlier extra key", value_error<markdown_import::Choice>,
       R"({"path":"a.md","action":1,"Note":"z"})",
       "unknown field `Note`, expected one of `path`, `action`, `targetId`, `kind`"},
      {"choice with a bad action and a later extra key", value_error<markdown_import::Choice>,
       R"({"action":1,"path":"a","zz":0})", "invalid type: integer `1`, expected a string"},
      {"choice without action", value_error<markdown_import::Choice>, R"({"path":"a.md"})",
       "missing field `action`"},
      {"choice without path and action", value_error<markdown_import::Choice>, R"({"kind":"place"})",
       "missing field `path`"},
      {"choice of one element", value_error<markdown_import::Choice>, R"(["a.md"])",
       "invalid length 1, expected struct Choice with 4 elements"},
      {"choice of five elements", value_error<markdown_import::Choice>, R"(["a.md","add",null,null,1])",
       "invalid length 5, expected fewer elements in array"},
      {"choice kind as a number", value_error<markdown_import::Choice>, R"(["a.md","add",null,3])",
       "invalid type: integer `3`, expected a string"},
      {"choice as text", value_error<markdown_import::Choice>, R"("a.md")",
       "invalid type: string \"a.md\", expected struct Choice"},

      {"family without faces", value_error<CuratedFamily>, R"({"id":"i","family":"F","category":"serif"})",
       "missing field `faces`"},
      {"face of one element", value_error<CuratedFace>, R"(["regular"])",
       "invalid length 1, expected struct CuratedFace with 2 elements"},
      {"web font variants as text", value_error<GoogleFontEntry>,
       R"({"family":"F","category":"serif","variants":"regular"})",
       "invalid type: string \"regular\", expected a sequence"},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the row's name and
  // input are printed because the line number is the same for every row.
  for (const auto& c : cases) {
    EXPECT_EQ(c.read(c.input), c.error) << c.name << "\n  input: " << c.input;
  }
}

TEST(FeatureRecords, DefaultsAndWordsReadAsTheySay) {
  // Whole records are compared, so a reader default that differs from the struct's own default in
  // any compared field shows up here.
  EXPECT_EQ(value_read<DraftMeta>("{}"), DraftMeta{});
  // The array form assigns by position, so the fifth element lands in word_count without any key
  // naming it.
  EXPECT_EQ(value_read<DraftMeta>(R"(["d","Draft","c","u",1200])").word_count, 1200u);
  EXPECT_EQ(value_read<ProofSweepSettings>("[]"), ProofSweepSettings{});
  EXPECT_EQ(value_read<ProofSweepSettings>(R"({"spellingPreference":"uk"})").spelling_preference,
            SpellingPreference::uk);
  // An enumeration word may also come as an object with that word as its single key and null as
  // the content; it must give the same value as the bare string.
  EXPECT_EQ(value_read<ProofSweepSettings>(R"({"spellingPreference":{"us":null}})").spelling_preference,
            SpellingPreference::us);
  // An explicit null for the time is accepted and leaves the optional empty, although a null word
  // count or spelling is refused in the table above.
  EXPECT_FALSE(value_read<ImportedCommentMessage>(R"({"author":"a","text":"t","at":null})").at);
  // An imported comment is written in its key order, a message without a time with null.
  const ImportedComment comment = value_read<ImportedComment>(
      R"({"messages":[["Ann","Too long?",null],{"text":"Agreed","author":"Bo","at":"2024-05-01"}],)"
      R"("resolved":false,"end":9,"start":4,"quote":"harbour","blockId":"p1","sectionId":"ch1","extra":1})");
  // The input gives the keys in reverse, mixes an array message with an object one and adds
  // `extra`. The output shows that the reading order leaves no trace and that this record drops an
  // unknown key, where the selection and the choice refuse one.
  EXPECT_EQ(json::write_compact(comment),
            R"({"sectionId":"ch1","blockId":"p1","quote":"harbour","start":4,"end":9,"resolved":false,)"
            R"("messages":[{"author":"Ann","text":"Too long?","at":null},)"
            R"({"author":"Bo","text":"Agreed","at":"2024-05-01"}]})");
  // A selection's two keys, given once each, are never taken for unknown ones.
  EXPECT_TRUE(value_read<BranchAcceptanceSelection>(R"({"resolveConflict":false,"id":"c"})") ==
              (BranchAcceptanceSelection{"c", false}));
}

// The preference's word reader matches exactly; the settings readers refuse through it alike.
TEST(FeatureRecords, SpellingPreferenceWordsMatchExactly) {
  // The enumerator ends in an underscore because `auto` is a C++ keyword; the word in JSON has
  // none.
  EXPECT_EQ(spelling_preference_from_word("auto").value(), SpellingPreference::auto_);
  EXPECT_EQ(spelling_preference_from_word("us").value(), SpellingPreference::us);
  // One expected text serves the word reader and both JSON forms, so the three checks below fail
  // if any of them words its refusal differently.
  const std::string refused = "unknown variant `UK`, expected one of `auto`, `uk`, `us`";
  EXPECT_EQ(spelling_preference_from_word("UK").error(), refused);
  EXPECT_EQ(value_error<ProofSweepSettings>(R"({"spellingPreference":"UK"})"), refused);
  // The object form passes its key through the same exact match, so capitals are refused there
  // too.
  EXPECT_EQ(value_error<ProofSweepSettings>(R"({"spellingPreference":{"UK":null}})"), refused);
  // The trailing space is not trimmed away, so a nearly right word is still an error.
  EXPECT_FALSE(spelling_preference_from_word("uk ").ok());
}

// Path and action are required, target and kind are optional. That is why arrays of two, three or
// four elements read, while the table above refuses one element as too short and five as too long.
TEST(FeatureRecords, MarkdownImportChoiceLeavesItsLastTwoFieldsNone) {
  using markdown_import::Choice;
  // This one value is expected from three spellings: keys left out, keys set to null, and an array
  // that ends after the action.
  const Choice plain{"notes/a.md", "add", std::nullopt, std::nullopt};
  EXPECT_EQ(value_read<Choice>(R"({"path":"notes/a.md","action":"add"})"), plain);
  EXPECT_EQ(value_read<Choice>(R"({"path":"notes/a.md","action":"add","targetId":null,"kind":null})"), plain);
  EXPECT_EQ(value_read<Choice>(R"(["notes/a.md","add"])"), plain);
  const Choice full{"b.md", "update", "e1", "anything"};  // the words are the import's to judge
  EXPECT_EQ(value_read<Choice>(R"(["b.md","update","e1","anything"])"), full);
  // Three elements fill the target and stop, so the kind stays empty instead of counting as a
  // length error.
  EXPECT_EQ(value_read<Choice>(R"(["b.md","update","e1"])").kind, std::nullopt);
  // Empty fields are left out on writing, unlike the time of a comment message, which is written
  // as null. A choice read with explicit nulls therefore comes back without those keys.
  EXPECT_EQ(json::write_compact(plain), R"({"path":"notes/a.md","action":"add"})");
  EXPECT_EQ(json::write_compact(full),
            R"({"path":"b.md","action":"update","targetId":"e1","kind":"anything"})");
  // One list mixes an object and an array, so the form is chosen anew for each element.
  auto list = json::read_value<std::vector<Choice>>(
      json::parse(R"([{"path":"a.md","action":"skip","targetId":"e2"},["b.md","add"]])").value());
  ASSERT_TRUE(list) << list.error();
  EXPECT_EQ((*list)[0].target_id, "e2");
  EXPECT_EQ((*list)[1], (Choice{"b.md", "add", std::nullopt, std::nullopt}));
}

// The `choices` argument goes element by element through the choice's own readers, whose keys are
// told apart by the choice's key identifier.
TEST(FeatureRecords, MarkdownImportChoicesReadThroughTheChoiceReaders) {
  using namespace markdown_import;
  // The identifier gives the key's place counted from zero: path 0, action 1, targetId 2.
  EXPECT_EQ(choice_field_from_key("targetId").value(), 2u);
  // Keys match by exact case, so `Kind` is unknown even though `kind` is listed.
  EXPECT_EQ(choice_field_from_key("Kind").error(),
            "unknown field `Kind`, expected one of `path`, `action`, `targetId`, `kind`");
  EXPECT_EQ(read_choice_from_value(json::parse(R"({"path":"a.md","action":"add","targetId":null})").value()).value(),
            (Choice{"a.md", "add", std::nullopt, std::nullopt}));
  // The array form goes through visit_choice here, and the object form through
  // read_choice_from_value above.
  EXPECT_EQ(visit_choice(json::parse(R"(["b.md","update","e1"])").value()).value().target_id, "e1");

  // The parsed array is a temporary that ends with this statement, while the result is still used
  // below, so the choices must not point into it.
  auto mixed = read_choices_from_values(
      json::parse(R"([{"path":"a.md","action":"skip"},["b.md","add"]])").value().as_array());
  ASSERT_TRUE(mixed) << mixed.error();
  EXPECT_EQ(mixed->size(), 2u);
  EXPECT_EQ((*mixed)[1].path, "b.md");
  // The first element is good, yet the whole list fails with the second element's own message,
  // which carries no index.
  EXPECT_EQ(read_choices_from_values(json::parse(R"([["a.md","add"],5])").value().as_array()).error(),
            "invalid type: integer `5`, expected struct Choice");
  // Refusal of unknown keys still holds inside a list.
  EXPECT_EQ(read_choices_from_values(json::parse(R"([{"path":"a.md","action":"add","note":1}])").value().as_array())
                .error(),
            "unknown field `note`, expected one of `path`, `action`, `targetId`, `kind`");
  // No choices is a valid answer, not an error.
  EXPECT_TRUE(read_choices_from_values(json::Array{}).value().empty());
}

TEST(FeatureRecords, FontCataloguesReadFromTheirTexts) {
  // The second family is positional at both levels, so its faces are an array of arrays, and each
  // inner pair is token then file.
  auto families = json::read_text<std::vector<CuratedFamily>>(
      R"([{"id":"lit","family":"Literata","category":"serif","faces":[{"token":"regular","file":"Literata.ttf"}]},)"
      R"(["mono","Mono","monospace",[["bold","Mono-Bold.ttf"]]]])");
  // ASSERT stops the test here, since the lines below dereference the result.
  ASSERT_TRUE(families) << families.error();
  ASSERT_EQ(families->size(), 2u);
  EXPECT_EQ((*families)[1].faces[0].file, "Mono-Bold.ttf");
  auto web = json::read_text<std::vector<GoogleFontEntry>>(
      R"([{"family":"Lora","category":"serif","variants":["regular","italic"]}])");
  ASSERT_TRUE(web) << web.error();
  // Writing gives back the input text exactly, so key order and variant order both survive the
  // trip.
  EXPECT_EQ(json::write_compact(*web),
            R"([{"family":"Lora","category":"serif","variants":["regular","italic"]}])");
}

}  // namespace
}  // namespace sorvel::model
