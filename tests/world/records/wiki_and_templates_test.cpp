// The Wiki page layouts and the property templates of a World: their records and the rules over
// each whole list, which refuse the World that breaks them.
#include <string>
#include <utility>
#include <vector>

#include "json/field_identifiers.hpp"
#include "json/named_readers.hpp"
#include "model/world/building/wiki_layouts.hpp"
#include "model/world/property_templates.hpp"
#include "model/world/records/record_keys.hpp"
#include "model/world/world_document.hpp"
#include "tests/records/cases.hpp"
#include "tests/world/records/paths.hpp"

namespace sorvel::model {
namespace {

using testing::message;
using testing::value_error;
using testing::value_read;

// A World whose `key` holds `list`, read from its parsed value: "" when it reads.
std::string world_with(const std::string& key, const std::string& list) {
  // The four members before the list are enough for a World to read, so an error can come only
  // from the list. Key and list are inserted as raw JSON text.
  auto w = deserialize_world_value_ref(testing::parsed(
      R"({"id":"i","name":"n","createdAt":"c","updatedAt":"u",")" + key + "\":" + list + "}"));
  // A parsed value has no line or column, so the error is the bare message and the rows can
  // compare it whole. Errors from a text reader end in a position.
  return w ? std::string() : w.error();
}

// Makes n blocks with the ids b0, b1 and so on, without the enclosing brackets. The ids differ, so
// a long list breaks the limit on the count and not the rule on repeated ids.
std::string blocks(int n, const std::string& kind = "text") {
  std::string out;
  for (int i = 0; i < n; ++i)
    out += std::string(i ? "," : "") + R"({"id":"b)" + std::to_string(i) + R"(","kind":")" + kind + "\"}";
  return out;
}

TEST(WikiLayouts, RecordsAndTheirWrittenForm) {
  // Both records are closed, and both also read from arrays. A layout read as an array needs its
  // two places even though the entry is optional: ["e"] and [] are too short, while [null,[]]
  // reads.
  testing::run_cases({
      {"a landing page of blocks alone", value_error<WikiPageLayout>, R"({"blocks":[]})", ""},
      {"without blocks", value_error<WikiPageLayout>, R"({"entryId":"e"})", "missing field `blocks`"},
      {"an entry id alone", value_error<WikiPageLayout>, R"(["e"])",
       "invalid length 1, expected struct WikiPageLayout with 2 elements"},
      {"an empty array, the entry's place included", value_error<WikiPageLayout>, "[]",
       "invalid length 0, expected struct WikiPageLayout with 2 elements"},
      {"the entry's place null", value_error<WikiPageLayout>, "[null,[]]", ""},
      {"an unknown key", value_error<WikiPageLayout>, R"({"blocks":[],"title":"t"})",
       "unknown field `title`, expected `entryId` or `blocks`"},
      {"a block with a caption", value_error<WikiPageBlock>, R"({"id":"b","kind":"text","caption":"c"})",
       "unknown field `caption`, expected one of `id`, `kind`, `title`, `sourceId`, `text`, `entryIds`, "
       "`firstVisibleIn`"},
  });
  // The null entry is written out as null, but the empty `title` is dropped. Reading and writing
  // therefore do not give back the same keys.
  EXPECT_EQ(json::write_compact(value_read<WikiPageLayout>(R"([null,[{"id":"b","kind":"map","title":""}]])")),
            R"({"entryId":null,"blocks":[{"id":"b","kind":"map"}]})");
}

TEST(WikiLayouts, TheListRulesRefuseTheWorld) {
  // Three messages tell the rules apart: one for the pages and their number of blocks, one for a
  // single block, one for an image's file name. The rows can thus also show which rule is applied
  // first.
  const std::string pages(kWikiPagesRefused), block(kWikiBlockRefused), image(kWikiImageRefused);
  // The longest text that is accepted. The row above the limit puts one more "a" in front of it,
  // which makes 1,000,001 bytes.
  const std::string big_text(1'000'000, 'a');
  std::string ids;
  // A thousand times the same id, which is accepted, so the limit is on the count and repeats are
  // allowed. The row above the limit adds one more "e" in front.
  for (int i = 0; i < 1000; ++i) ids += (i ? ",\"e\"" : "\"e\"");
  // Limits are tested on both sides, such as 64 and 65 blocks. In the row with a bad kind,
  // {"id":"b0","kind":"text"} and its comma take 26 characters, so substr(26) starts at b1 and the
  // list still has 65 blocks; the page message shows that the count is judged before the kinds.
  // Block ids have to be unique within one layout, not across layouts. A `sourceId` is held to a
  // plain file name for an image, while a map may have a slash.
  const struct {
    const char* name;
    std::string list;
    std::string error;
  } rows[] = {
      {"64 blocks", "[{\"blocks\":[" + blocks(64) + "]}]", ""},
      {"65 blocks", "[{\"blocks\":[" + blocks(65) + "]}]", pages},
      {"65 blocks, the first of a bad kind",
       "[{\"blocks\":[" + blocks(1, "Text") + "," + blocks(65).substr(26) + "]}]", pages},
      {"two landing pages", R"([{"blocks":[]},{"entryId":null,"blocks":[]}])", pages},
      {"two pages of one entry", R"([{"entryId":"e","blocks":[]},{"entryId":"e","blocks":[]}])", pages},
      {"entries differing in case", R"([{"entryId":"e","blocks":[]},{"entryId":"E","blocks":[]}])", ""},
      {"a blank entry", R"([{"entryId":"   ","blocks":[]}])", pages},
      {"one block id in two layouts",
       R"([{"blocks":[{"id":"b","kind":"text"}]},{"entryId":"e","blocks":[{"id":"b","kind":"text"}]}])", ""},
      {"one block id twice", R"([{"blocks":[{"id":"b","kind":"text"},{"id":"b","kind":"map"}]}])", block},
      {"a blank block id", R"([{"blocks":[{"id":" \t","kind":"text"}]}])", block},
      {"kind fact", R"([{"blocks":[{"id":"b","kind":"fact"}]}])", block},
      {"kinds facts and featured", R"([{"blocks":[{"id":"a","kind":"facts"},{"id":"b","kind":"featured"}]}])",
       ""},
      {"first visible in book 0", R"([{"blocks":[{"id":"b","kind":"text","firstVisibleIn":0}]}])", block},
      {"first visible in book 1", R"([{"blocks":[{"id":"b","kind":"text","firstVisibleIn":1}]}])", ""},
      {"a text of 1,000,000 bytes", R"([{"blocks":[{"id":"b","kind":"text","text":")" + big_text + "\"}]}]",
       ""},
      {"a text of 1,000,001 bytes", R"([{"blocks":[{"id":"b","kind":"text","text":"a)" + big_text + "\"}]}]",
       block},
      {"1,000 entry ids", R"([{"blocks":[{"id":"b","kind":"featured","entryIds":[)" + ids + "]}]}]", ""},
      {"1,001 entry ids", R"([{"blocks":[{"id":"b","kind":"featured","entryIds":["e",)" + ids + "]}]}]",
       block},
      {"an image file name", R"([{"blocks":[{"id":"b","kind":"image","sourceId":"map.png"}]}])", ""},
      {"an image path", R"([{"blocks":[{"id":"b","kind":"image","sourceId":"a/map.png"}]}])", image},
      {"an image with a colon", R"([{"blocks":[{"id":"b","kind":"image","sourceId":"c:map.png"}]}])", image},
      {"an image named ..", R"([{"blocks":[{"id":"b","kind":"image","sourceId":".."}]}])", image},
      {"a map with a slash", R"([{"blocks":[{"id":"b","kind":"map","sourceId":"a/b"}]}])", ""},
  };
  for (const auto& row : rows) EXPECT_EQ(world_with("wikiPages", row.list), row.error) << row.name;
}

// Every reading of the list, text or parsed value, reads its layouts first and then checks the
// whole list; the walk's reader has nothing to report, since both records refuse a key they do
// not know.
TEST(WikiLayouts, TheNamedReadersReadThenCheck) {
  // Two landing pages in different forms, one an object without an entry, the other an array with
  // null in its place. Each reads well alone, so the rule over the list has to refuse them.
  const std::string twice = R"([{"blocks":[]},[null,[]]])";
  // Shared by all the calls below, so one look at the end covers every list that was read.
  json::UnknownKeyPointers unknown;
  // Runs one text through the five readers, two from text and three from a parsed value, and gives
  // one result for each: the number of layouts, or the error.
  const auto all = [&](const std::string& text) {
    std::vector<std::string> out;
    // The text readers end their errors with " at line" and a position, which is cut off so that
    // all five can be compared. Where it is absent, find gives npos and substr keeps the whole
    // message.
    for (auto read : {json::read_whole_text<std::vector<WikiPageLayout>, read_wiki_layouts_a>(text),
                      json::read_whole_text<std::vector<WikiPageLayout>, read_wiki_layouts_b>(text),
                      read_wiki_layouts_c(testing::parsed(text)), read_wiki_layouts_d(testing::parsed(text)),
                      read_wiki_layouts_e(testing::parsed(text), unknown)})
      out.push_back(read ? std::to_string(read->size()) : read.error().substr(0, read.error().find(" at line")));
    return out;
  };
  EXPECT_EQ(all("[]"), std::vector<std::string>(5, "0"));
  EXPECT_EQ(all(twice), std::vector<std::string>(5, std::string(kWikiPagesRefused)));
  EXPECT_EQ(all("null"), std::vector<std::string>(5, "invalid type: null, expected a sequence"));
  // The second element, 5, is wrong as well, but the error inside the first one is met earlier and
  // ends the read.
  EXPECT_EQ(all(R"([{"blocks":[{"id":"b","kind":"text","Title":""}]},5])"),
            std::vector<std::string>(5, "unknown field `Title`, expected one of `id`, `kind`, `title`, "
                                        "`sourceId`, `text`, `entryIds`, `firstVisibleIn`"));
  EXPECT_TRUE(unknown.pointers().empty());
  // In a World's text the refusal stands where the list ends.
  const std::string head = R"({"id":"i","name":"n","createdAt":"c","updatedAt":"u","wikiPages":)";
  // The column is that of the list's closing bracket, counted from 1: the lengths of the head and
  // the list added up, without the World's final brace.
  EXPECT_EQ(message(world_from_json_text(head + twice + "}")),
            std::string(kWikiPagesRefused) + " at line 1 column " + std::to_string(head.size() + twice.size()));
}

// A layout read from a parsed value, handed over or borrowed, reads each block object through the
// block visitor, which takes objects only.
TEST(WikiLayouts, BlocksFromParsedValuesGoThroughTheBlockVisitor) {
  // The record's own description is searched for the reader of its block elements, so the test
  // looks at what the layout read really uses and not at a function it picked itself.
  const json::RecordInfo& layout = sorvel_json_record_info_WikiPageLayout;
  const json::NamedReaders* named = nullptr;
  for (std::uint32_t i = 0; i < layout.count; ++i)
    if (layout.fields[i].key == "blocks") named = json::named_readers_of(*layout.fields[i].type->elem);
  // Stays null when no field is called `blocks` or when its element type has no named readers. The
  // test must stop then, as the next lines dereference it.
  ASSERT_NE(named, nullptr);
  // The extra parentheses are needed: without them the comma between the template arguments would
  // split the macro's argument in two.
  EXPECT_EQ(named->owned, (&json::owned_reader<WikiPageBlock, &deserialize_wiki_page_block_value>));
  EXPECT_EQ(named->borrowed, (&json::borrowed_reader<WikiPageBlock, &deserialize_wiki_page_block_value>));
  // The same entry id is given twice and has to be kept twice.
  auto block = visit_wiki_page_block_object(testing::parsed(R"({"id":"b","kind":"text","entryIds":["e","e"]})"));
  ASSERT_TRUE(block) << block.error();
  EXPECT_EQ(block->entry_ids, (std::vector<std::string>{"e", "e"}));
  EXPECT_FALSE(block->first_visible_in);
  // The same array is given to both functions: the visitor refuses it, while the value reader
  // below takes it. Two elements are enough there because the block's other five fields are
  // optional.
  EXPECT_EQ(visit_wiki_page_block_object(testing::parsed(R"(["b","text"])")).error(),
            "invalid type: sequence, expected struct WikiPageBlock");
  EXPECT_EQ(deserialize_wiki_page_block_value(testing::parsed(R"(["b","text"])"))->kind, "text");
}

// `type` is placed last so that the argument starts with its value and may go on with further
// members: `"select","options":["a"]` gives a property with a type and options. The id is `p` each
// time, so two of these in one World break the rule on unique ids.
std::string property(const std::string& members) {
  return R"({"id":"p","label":"Eyes","type":)" + members + "}";
}

TEST(PropertyTemplates, RecordsAndTheirWrittenForm) {
  // Each number is the field's position in the declared order, so moving a field in the record has
  // to change this list too.
  const std::pair<const char*, std::size_t> keys[] = {{"id", 0},      {"label", 1},        {"type", 2},
                                                      {"prompt", 3},  {"defaultValue", 4}, {"options", 5},
                                                      {"entityKind", 6}, {"archived", 7}};
  for (const auto& [key, field] : keys) EXPECT_EQ(world_property_field_from_key(key).value(), field) << key;
  // An unknown key gives kNoField as a normal value and not as an error. The match is exact, so
  // `Type` and `defaultvalue` are unknown.
  for (const char* other : {"Type", "defaultvalue", "choices", ""}) {
    EXPECT_EQ(world_property_field_from_key(other).value(), json::kNoField) << other;
  }
  testing::run_cases({
      {"a property of three keys", value_error<WorldProperty>, R"({"id":"p","label":"L","type":"text"})", ""},
      {"a null prompt", value_error<WorldProperty>, R"({"id":"p","label":"L","type":"text","prompt":null})",
       "invalid type: null, expected a string"},
      {"a capital type word", value_error<WorldProperty>, R"({"id":"p","label":"L","type":"Text"})",
       "unknown variant `Text`, expected one of `text`, `number`, `date`, `select`, `entity`"},
      {"a template without fields", value_error<WorldPropertyTemplate>, R"({"id":"t","kind":"k","name":"n"})",
       "missing field `fields`"},
      {"a template of three elements", value_error<WorldPropertyTemplate>, R"(["t","k","n"])",
       "invalid length 3, expected struct WorldPropertyTemplate with 4 elements"},
  });
  // The type may be written as an object with the word as its key and null as its value. The array
  // stops after the three required fields, and the rest keep their defaults.
  const WorldProperty p = value_read<WorldProperty>(R"(["p","L",{"select":null}])");
  EXPECT_EQ(p.type, WorldPropertyType::select);
  // An empty `prompt` and an `archived` of false are left out when written, so they cannot be told
  // from absent ones after a save.
  EXPECT_EQ(
      json::write_compact(value_read<WorldProperty>(R"({"id":"p","label":"L","type":"text","prompt":"",)"
                                                    R"("archived":false})")),
      R"({"id":"p","label":"L","type":"text"})");
  // `fields` is required on reading, so it has to be written even when empty. A template without
  // it would not read back.
  EXPECT_EQ(json::write_compact(value_read<WorldPropertyTemplate>(R"(["t","k","n",[]])")),
            R"({"id":"t","kind":"k","name":"n","fields":[]})");
}

TEST(PropertyTemplates, TheListRulesRefuseTheWorld) {
  // Each group of rules has its own message: the templates, the properties, the options of a
  // select, and the default value. The rows rely on this to show which rule stopped the read.
  const std::string templates(kTemplatesRefused), properties(kPropertiesRefused),
      options(kSelectOptionsRefused), fit(kPropertyDefaultRefused);
  // Puts the given properties into one `person` template. A second template is appended as raw
  // text and has to bring its own leading comma.
  auto list = [](const std::string& fields, const std::string& second = "") {
    return R"([{"id":"t","kind":"person","name":"Person","fields":[)" + fields + "]}" + second + "]";
  };
  // A number default has to fit a double: 1e308 does, 1e309 does not, while -1e-400 is too small
  // to hold and still passes. A date has to be a whole number up to 2^53 - 1, so "1e3" passes and
  // "2.5" does not. A select default has to equal an option exactly, case and spaces included.
  // Property ids are unique across all templates, unlike block ids, which are unique per layout.
  // In the last row the blank label is reported before the empty options.
  const struct {
    const char* name;
    std::string list;
    std::string error;
  } rows[] = {
      {"a template without fields", list(""), ""},
      {"two templates of one kind", list("", R"(,{"id":"t2","kind":"person","name":"P","fields":[]})"),
       templates},
      {"kinds differing in case", list("", R"(,{"id":"t2","kind":"Person","name":"P","fields":[]})"), ""},
      {"a blank name", R"([{"id":"t","kind":"k","name":" ","fields":[]}])", templates},
      {"one property id in two templates",
       list(property(R"("text")"),
            R"(,{"id":"t2","kind":"place","name":"P","fields":[)" + property(R"("text")") + "]}"),
       properties},
      {"a blank label", list(R"({"id":"p","label":"","type":"text"})"), properties},
      {"a select without options", list(property(R"("select")")), options},
      {"options differing by a trailing space", list(property(R"("select","options":["a","a "])")), ""},
      {"an option of spaces", list(property(R"("select","options":["a","  "])")), options},
      {"a number with spaces around", list(property(R"("number","defaultValue":" 2.5 ")")), ""},
      {"a number past a double", list(property(R"("number","defaultValue":"1e400")")), fit},
      {"a number too small to hold", list(property(R"("number","defaultValue":"-1e-400")")), ""},
      {"a number word", list(property(R"("number","defaultValue":"inf")")), fit},
      {"a date of 1e3", list(property(R"("date","defaultValue":"1e3")")), ""},
      {"a date of 2.5", list(property(R"("date","defaultValue":"2.5")")), fit},
      {"a date past 2^53 - 1", list(property(R"("date","defaultValue":"9007199254740992")")), fit},
      {"a select default with a leading space",
       list(property(R"("select","options":["a"],"defaultValue":" a")")), fit},
      {"a select default among the options",
       list(property(R"("select","options":[" a"],"defaultValue":" a")")), ""},
      {"an entity default naming no entry", list(property(R"("entity","defaultValue":"nobody")")), ""},
      {"a select default in other letter case",
       list(property(R"("select","options":["Red","Green"],"defaultValue":"red")")), fit},
      {"a select default with a trailing space",
       list(property(R"("select","options":["Red","Green"],"defaultValue":"Red ")")), fit},
      {"a select default among Red and Green",
       list(property(R"("select","options":["Red","Green"],"defaultValue":"Red")")), ""},
      {"options Red and Red", list(property(R"("select","options":["Red","Red"])")), options},
      {"options Red and red", list(property(R"("select","options":["Red","red"])")), ""},
      {"a number of 1e308", list(property(R"("number","defaultValue":"1e308")")), ""},
      {"a number with a comma", list(property(R"("number","defaultValue":"1,5")")), fit},
      {"a hexadecimal number", list(property(R"("number","defaultValue":"0x10")")), fit},
      {"a number of NaN", list(property(R"("number","defaultValue":"NaN")")), fit},
      {"a number of 1e309", list(property(R"("number","defaultValue":"1e309")")), fit},
      {"numbers of .5 and 3.", list(property(R"("number","defaultValue":".5")") + "," +
                                    R"({"id":"q","label":"L","type":"number","defaultValue":"3."})"), ""},
      {"a date of -12", list(property(R"("date","defaultValue":"-12")")), ""},
      {"a date of 2^53 - 1", list(property(R"("date","defaultValue":"9007199254740991")")), ""},
      {"a date of inf", list(property(R"("date","defaultValue":"inf")")), fit},
      {"a blank label before bad options", list(R"({"id":"p","label":" ","type":"select","options":[]})"),
       properties},
  };
  for (const auto& row : rows) EXPECT_EQ(world_with("propertyTemplates", row.list), row.error) << row.name;
}

// Every reading of the list, text or parsed value, reads it first and then checks it; the World
// written back leaves an empty list out.
TEST(PropertyTemplates, TheNamedReadersReadThenCheck) {
  // The kinds differ and the id is the same, so the repeated template id is what gets refused.
  const std::string twice =
      R"([{"id":"t","kind":"k","name":"n","fields":[]},{"id":"t","kind":"j","name":"n",)"
      R"("fields":[]}])";
  const std::string bad_type =
      R"([{"id":"t","kind":"k","name":"n","fields":[{"id":"p","label":"L","type":"x"}]}])";
  const std::string variants =
      "unknown variant `x`, expected one of `text`, `number`, `date`, `select`, `entity`";
  json::UnknownKeyPointers unknown;
  // Like its namesake for the layouts, but the text readers are called with the text directly. The
  // last reader alone is given `unknown`, so whatever is collected comes from it.
  const auto all = [&](const std::string& text) {
    std::vector<std::string> out;
    for (auto read :
         {read_property_templates_a(text), read_property_templates_b(text),
          read_property_templates_c(testing::parsed(text)), read_property_templates_d(testing::parsed(text)),
          read_property_templates_e(testing::parsed(text), unknown)})
      out.push_back(read ? std::to_string(read->size())
                         : read.error().substr(0, read.error().find(" at line")));
    return out;
  };
  EXPECT_EQ(all("[]"), std::vector<std::string>(5, "0"));
  EXPECT_EQ(all(twice), std::vector<std::string>(5, std::string(kTemplatesRefused)));
  EXPECT_EQ(all(bad_type), std::vector<std::string>(5, variants));
  EXPECT_EQ(all("null"), std::vector<std::string>(5, "invalid type: null, expected a sequence"));
  // A template is an open record: all five readers accept the unknown `colour` and count one
  // template.
  EXPECT_EQ(all(R"([{"id":"t","kind":"k","name":"n","fields":[],"colour":1}])"),
            std::vector<std::string>(5, "1"));
  // Exactly one pointer after all the lists above, so the earlier reads reported nothing. It
  // starts at the list itself, with 0 as the index of the template.
  EXPECT_EQ(unknown.pointers(), std::vector<std::string>{"/0/colour"});

  auto world = world_from_json_text(R"({"id":"i","name":"n","createdAt":"c","updatedAt":"u",)"
                                    R"("propertyTemplates":[]})");
  ASSERT_TRUE(world) << world.error();
  // The key has to be gone entirely: an empty list is not written as [].
  EXPECT_EQ(json::write_compact(*world).find("propertyTemplates"), std::string::npos);
  EXPECT_EQ(
      message(deserialize_world_value(testing::parsed(
          R"({"id":"i","name":"n","createdAt":"c","updatedAt":"u","propertyTemplates":)" + twice + "}"))),
      kTemplatesRefused);
  // The text reader puts a position after the message, so only as many characters as the message
  // has are compared.
  EXPECT_EQ(world_from_json_text(
                R"({"id":"i","name":"n","createdAt":"c","updatedAt":"u","propertyTemplates":)" + twice + "}")
                .error()
                .substr(0, kTemplatesRefused.size()),
            kTemplatesRefused);
}

// The JSON-text readers read the list where the World's reader stands: a refusal stands where
// the list ends and an error inside it where it lies, in the whole World text.
TEST(PropertyTemplates, TheTextReaderReadsWhereTheWorldStands) {
  // This head is 73 characters long, and the columns below are counted from it.
  const std::string head = R"({"id":"i","name":"n","createdAt":"c","updatedAt":"u","propertyTemplates":)";
  const std::string twice =
      R"([{"id":"t","kind":"k","name":"n","fields":[]},{"id":"t","kind":"j","name":"n","fields":[]}])";
  // The list is 91 characters long, and 73 + 91 = 164 is the column of its closing bracket. The
  // rule needs the complete list, so it cannot be judged any earlier.
  EXPECT_EQ(message(world_from_json_text(head + twice + "}")),
            std::string(kTemplatesRefused) + " at line 1 column 164");
  // An error inside an element is reported at its own place: after the 73 characters of the head,
  // `[{"id":` takes seven more, so the 7 stands in column 81.
  EXPECT_EQ(message(world_from_json_text(head + R"([{"id":7}]})")),
            "invalid type: integer `7`, expected a string at line 1 column 81");
  // Read alone, the list starts in column 1, so the same refusal moves to column 91.
  EXPECT_EQ(
      message(json::read_whole_text<std::vector<WorldPropertyTemplate>, read_property_templates_b>(twice)),
      std::string(kTemplatesRefused) + " at line 1 column 91");
  // This list repeats an id as well, but the trailing text is the error reported, so the rest of
  // the text is looked at before the list is checked. The list ends at 91, a space follows, and
  // the x stands in column 93. The joined string lives until the call has ended, which is as long
  // as the view needs it.
  EXPECT_EQ(message(read_property_templates_b(std::string_view(twice + " x"))),
            "trailing characters at line 1 column 93");
  // The list here is empty and valid, so the x in column 4 is the one fault.
  EXPECT_EQ(message(read_property_templates_a(std::string_view("[] x"))),
            "trailing characters at line 1 column 4");
}

}  // namespace
}  // namespace sorvel::model
