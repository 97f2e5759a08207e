// A World entry: its two forms, its value rules, the checks of what it carries and its written
// form.
#include "model/world/entries/entity.hpp"

#include <fstream>
#include <sstream>

#include "tests/records/cases.hpp"
#include "tests/world/entity/ids.hpp"

namespace sorvel::model {
namespace {

using testing::text_error;
using testing::uuid;
using testing::value_error;
using testing::value_read;

// Binary mode keeps line ends as stored, which the byte comparison needs. A file that cannot be
// opened does not throw here: nothing is copied and the result is an empty text, so a caller has
// to check for that first.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(SORVEL_SOURCE_DIR) + "/tests/fixtures/world/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// An entry of `id`, `kind` and `name` with one more key.
std::string with(const std::string& member) {
  // `member` is pasted in as raw JSON, without a comma at either end. It may hold several pairs,
  // as in `"bornDay":null,"diedDay":null`, and they are read after the three required keys.
  return R"({"id":"e1","kind":"person","name":"Ada",)" + member + "}";
}

// Every element of the positional form at its default, and one more.
const char* const kTwentyOne =
    R"(["e1","person","Ada",[],{},"","",[],"",null,[],[],false,"","","",{},null,null,null,null])";

// An entry is more lenient than the attachments it carries: an unknown key such as `colour` is
// skipped, while a media reference or a reference model refuses one. When both `id` and `kind` are
// missing, the first in record order is named.
TEST(WorldEntity, ReadingRules) {
  const std::string good_model = R"({"asset":"model-)" + uuid(1) + R"(.glb","name":"Tower"})";
  // Rows that expect no message are accepted readings. Null is refused for texts, lists, maps and
  // the boolean, but stands for absence in the model, the series presence and the two days.
  // Numbers are not coerced: `3.0` is refused as a day although it is whole, and `3e2` is reported
  // as `300.0`. 9223372036854775807 is the last i64, and 4294967296 is one past u32. By position
  // three elements are enough, since the rest take their defaults; two are too few and twenty-one
  // too many.
  testing::run_cases({
      {"three keys", value_error<WorldEntity>, R"({"id":"","kind":"","name":""})", ""},
      {"without id and kind", value_error<WorldEntity>, R"({"name":"Ada"})", "missing field `id`"},
      {"without name", value_error<WorldEntity>, R"({"id":"e1","kind":"person"})", "missing field `name`"},
      {"null image", value_error<WorldEntity>, with(R"("image":null)"),
       "invalid type: null, expected a string"},
      {"null parentId", value_error<WorldEntity>, with(R"("parentId":null)"),
       "invalid type: null, expected a string"},
      {"null tags", value_error<WorldEntity>, with(R"("tags":null)"),
       "invalid type: null, expected a sequence"},
      {"null fields", value_error<WorldEntity>, with(R"("fields":null)"),
       "invalid type: null, expected a map"},
      {"null pinned", value_error<WorldEntity>, with(R"("pinned":null)"),
       "invalid type: null, expected a boolean"},
      {"null voice memos", value_error<WorldEntity>, with(R"("voiceMemos":null)"),
       "invalid type: null, expected a sequence"},
      {"null media references", value_error<WorldEntity>, with(R"("mediaReferences":null)"),
       "invalid type: null, expected a sequence"},
      {"null reference model", value_error<WorldEntity>, with(R"("referenceModel":null)"), ""},
      {"null series presence", value_error<WorldEntity>, with(R"("seriesPresence":null)"), ""},
      {"null days", value_error<WorldEntity>, with(R"("bornDay":null,"diedDay":null)"), ""},
      {"born before the era", value_error<WorldEntity>, with(R"("bornDay":-1200)"), ""},
      {"day as 3.0", value_error<WorldEntity>, with(R"("bornDay":3.0)"),
       "invalid type: floating point `3.0`, expected i64"},
      {"day with an exponent", value_error<WorldEntity>, with(R"("diedDay":3e2)"),
       "invalid type: floating point `300.0`, expected i64"},
      {"largest day", value_error<WorldEntity>, with(R"("bornDay":9223372036854775807)"), ""},
      {"day past 64 bits", value_error<WorldEntity>, with(R"("bornDay":9223372036854775808)"),
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"position 0", value_error<WorldEntity>, with(R"("factPositions":{"eyes":0})"), ""},
      {"position -1", value_error<WorldEntity>, with(R"("factPositions":{"eyes":-1})"),
       "invalid value: integer `-1`, expected u32"},
      {"position past 32 bits", value_error<WorldEntity>, with(R"("factPositions":{"eyes":4294967296})"),
       "invalid value: integer `4294967296`, expected u32"},
      {"position 2.5", value_error<WorldEntity>, with(R"("factPositions":{"eyes":2.5})"),
       "invalid type: floating point `2.5`, expected u32"},
      {"fact as a number", value_error<WorldEntity>, with(R"("fields":{"age":30})"),
       "invalid type: integer `30`, expected a string"},
      {"unknown key skipped", value_error<WorldEntity>, with(R"("colour":{"deep":[1]})"), ""},
      {"series presence of nothing", value_error<WorldEntity>, with(R"("seriesPresence":{})"), ""},
      {"reference model checked", value_error<WorldEntity>,
       with(R"("referenceModel":{"asset":"a","name":"n"})"), "Invalid 3D reference model."},
      {"good reference model", value_error<WorldEntity>, with(R"("referenceModel":)" + good_model), ""},
      // The model is judged as soon as it is read, before a later key.
      {"model before a bad later key", value_error<WorldEntity>,
       with(R"("referenceModel":{"asset":"a","name":"n"},"tags":null)"), "Invalid 3D reference model."},
      {"by position", value_error<WorldEntity>, R"(["e1","person","Ada"])", ""},
      {"by position with a model", value_error<WorldEntity>,
       R"(["e1","person","Ada",[],{},"","",[],"",)" + good_model + "]", ""},
      {"by position, bad model", value_error<WorldEntity>,
       R"(["e1","person","Ada",[],{},"","",[],"",["x","n"]])", "Invalid 3D reference model."},
      {"by position, null where a list goes", value_error<WorldEntity>, R"(["e1","person","Ada",null])",
       "invalid type: null, expected a sequence"},
      {"two elements", value_error<WorldEntity>, R"(["e1","person"])",
       "invalid length 2, expected struct WorldEntity with 20 elements"},
      {"twenty-one elements", value_error<WorldEntity>, kTwentyOne,
       "invalid length 21, expected fewer elements in array"},
      {"a text", value_error<WorldEntity>, R"("e1")",
       "invalid type: string \"e1\", expected struct WorldEntity"},
  });
  // This goes through the text reader, which also gives the place. Column 48 is the closing quote
  // of the second `tags` key, so the repeat is refused once its name is known and before its value
  // is read.
  EXPECT_EQ(text_error<WorldEntity>(R"({"id":"e","kind":"k","name":"n","tags":[],"tags":[]})"),
            "duplicate field `tags` at line 1 column 48");
}

TEST(WorldEntity, MinimalEntryWritesItsThreeKeys) {
  // Each optional key here holds its default: false, null, an empty list or map, or an empty text.
  // None of them comes back in the written form, so an entry does not grow by being read and
  // saved.
  const WorldEntity e = value_read<WorldEntity>(
      R"({"id":"e1","kind":"person","name":"Ada","pinned":false,"referenceModel":null,"bornDay":null,)"
      R"("aliases":[],"fields":{},"tags":[],"voiceMemos":[],"mediaReferences":[],"image":""})");
  EXPECT_EQ(json::write_compact(e), R"({"id":"e1","kind":"person","name":"Ada"})");
  // Going through a json::Value gives the same text because `id`, `kind` and `name` are already in
  // alphabetical order, the order in which a Value writes its keys.
  EXPECT_EQ(json::write_compact(json::to_value(e)), R"({"id":"e1","kind":"person","name":"Ada"})");
  EXPECT_EQ(value_read<WorldEntity>(R"(["e1","person","Ada"])"), e);
  WorldEntity empty;
  EXPECT_EQ(json::write_compact(empty), R"({"id":"","kind":"","name":""})");
}

TEST(WorldEntity, MapsAreOrderedAndTheLaterKeyWins) {
  // The repeated `b` sits inside the map of facts, not among the entry's own keys, so it does not
  // give the duplicate-field error that a second `tags` does. Three pairs leave two facts.
  auto e = json::read_text<WorldEntity>(with(R"("fields":{"b":"2","a":"1","b":"3"},"pinned":true)"));
  ASSERT_TRUE(e.ok()) << e.error();
  EXPECT_EQ(e->fields.size(), 2u);
  EXPECT_EQ(e->fields.at("b"), "3");
  EXPECT_EQ(json::write_compact(e.value()),
            R"({"id":"e1","kind":"person","name":"Ada","fields":{"a":"1","b":"3"},"pinned":true})");
}

// A stored entry with every key set reads and is written back byte for byte.
TEST(WorldEntity, FullEntryRoundTrip) {
  const std::string stored = fixture("entity_full.json");
  ASSERT_FALSE(stored.empty());
  auto e = json::read_text<WorldEntity>(stored);
  ASSERT_TRUE(e.ok()) << e.error();
  // The fixture must keep the exact layout and key order of write_pretty; reformatting it by hand
  // breaks this line even when the data is unchanged. A key that the reader skipped would be
  // missing from the output.
  EXPECT_EQ(json::write_pretty(e.value()), stored);
  EXPECT_EQ(e->born_day, -1200);
  EXPECT_EQ(e->fact_positions.at("eyes"), 2u);
  ASSERT_TRUE(e->reference_model);
  EXPECT_EQ(e->voice_memos.size(), 1u);
  EXPECT_EQ(e->media_references.size(), 1u);
  testing::expect_round_trip(e.value());
}

// The checks of an entry's lists run on every path and fail the whole entry.
TEST(WorldEntity, AttachmentListsFailTheEntry) {
  // Thirty-three memos, each with its own UUID in both the id and the file name. A single memo of
  // this form is accepted further down, so the count is what fails.
  std::string memos = "[";
  for (unsigned i = 0; i < 33; ++i) {
    if (i) memos += ",";
    memos +=
        R"({"id":")" + uuid(i) + R"(","title":"t","asset":"voice-)" + uuid(i) + R"(.wav","durationMs":5})";
  }
  memos += "]";
  EXPECT_EQ(value_error<WorldEntity>(with(R"("voiceMemos":)" + memos)),
            "Invalid World voice memos. The original has not been changed.");
  // One link more than the 32 that the list check in media_reference_test.cpp accepts.
  std::string links = "[";
  for (unsigned i = 0; i < 33; ++i) {
    if (i) links += ",";
    links += R"({"id":")" + uuid(i) +
             R"(","title":"t","url":"https://open.spotify.com/track/4uLU6hMCjMI75M1A2tKUQC"})";
  }
  links += "]";
  EXPECT_EQ(value_error<WorldEntity>(with(R"("mediaReferences":)" + links)),
            "Invalid World media references. The original has not been changed.");
  // By position the memos are the twelfth element, after a null model and an empty list of media
  // references.
  EXPECT_EQ(value_error<WorldEntity>(R"(["e1","person","Ada",[],{},"","",[],"",null,[],)" + memos + "]"),
            "Invalid World voice memos. The original has not been changed.");

  // Each list is judged as soon as it is read: a bad list is reported before a missing field.
  const std::string loose_link =
      R"({"id":"link","title":"t","url":"https://open.spotify.com/track/4uLU6hMCjMI75M1A2tKUQC"})";
  // `name` is missing as well, but the id `link` is not a UUID, and the list's message wins.
  EXPECT_EQ(value_error<WorldEntity>(R"({"id":"e1","kind":"person","mediaReferences":[)" + loose_link + "]}"),
            "Invalid World media references. The original has not been changed.");
  EXPECT_EQ(value_error<WorldEntity>(R"({"id":"e1","kind":"person","voiceMemos":)" + memos + "}"),
            "Invalid World voice memos. The original has not been changed.");
  // Column 108 is the closing bracket of the list: 20 characters up to and including the opening
  // one, 87 for the link, then the bracket. The check therefore runs before the reader reaches
  // `id`.
  EXPECT_EQ(text_error<WorldEntity>(R"({"mediaReferences":[)" + loose_link + R"(],"id":"e1"})"),
            "Invalid World media references. The original has not been changed. at line 1 column 108");

  // Memo identities are compared within one entry only.
  const std::string memo =
      R"({"id":")" + uuid(1) + R"(","title":"t","asset":"voice-)" + uuid(1) + R"(.wav","durationMs":5})";
  const std::string entry = R"({"id":"e","kind":"k","name":"n","voiceMemos":[)" + memo + "]}";
  EXPECT_EQ(value_error<std::vector<WorldEntity>>("[" + entry + "," + entry + "]"), "");
  EXPECT_EQ(value_error<WorldEntity>(with(R"("voiceMemos":[)" + memo + "," + memo + "]")),
            "Invalid World voice memos. The original has not been changed.");
}

}  // namespace
}  // namespace sorvel::model
