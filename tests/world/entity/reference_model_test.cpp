// An entry's 3-D reference model: the record's two forms, the stored file-name rules, and the
// entry's reading of it.
#include "json/text.hpp"
#include "model/world/entries/entity.hpp"
#include "model/world/entries/entry_attachments.hpp"
#include "model/world/entries/reference_model_writers.hpp"
#include "model/world/records/parsed_value_readers.hpp"
#include "model/world/world.hpp"
#include "tests/records/cases.hpp"
#include "tests/world/entity/ids.hpp"

namespace sorvel::model {
namespace {

using testing::repeat;
using testing::text_error;
using testing::uuid;
using testing::value_error;

// Asset and preview carry different UUIDs and are accepted together below, so the two names need
// not match.
const std::string kAsset = "model-" + uuid(1) + ".glb";
const std::string kPreview = "model-preview-" + uuid(2) + ".png";

// The record takes any text as asset, name or preview; whether the names are acceptable is a
// separate check, made by reference_model_is_valid. A null preview means absence, but a null name
// is refused. By position the preview may be left off, so two elements are enough.
TEST(ReferenceModel, RecordForms) {
  testing::run_cases({
      {"all three keys", value_error<WorldReferenceModel>, R"({"asset":"a","name":"n","preview":"p"})", ""},
      {"null preview", value_error<WorldReferenceModel>, R"({"asset":"a","name":"n","preview":null})", ""},
      {"fourth key", value_error<WorldReferenceModel>, R"({"asset":"a","name":"n","scale":2})",
       "unknown field `scale`, expected one of `asset`, `name`, `preview`"},
      {"neither required key", value_error<WorldReferenceModel>, R"({"preview":"p"})",
       "missing field `asset`"},
      {"no name", value_error<WorldReferenceModel>, R"({"asset":"a"})", "missing field `name`"},
      {"null name", value_error<WorldReferenceModel>, R"({"asset":"a","name":null})",
       "invalid type: null, expected a string"},
      {"asset and name by position", value_error<WorldReferenceModel>, R"(["a","n"])", ""},
      {"one element", value_error<WorldReferenceModel>, R"(["a"])",
       "invalid length 1, expected struct WorldReferenceModel with 3 elements"},
      {"four elements", value_error<WorldReferenceModel>, R"(["a","n","p","q"])",
       "invalid length 4, expected fewer elements in array"},
      {"a number", value_error<WorldReferenceModel>, "7",
       "invalid type: integer `7`, expected struct WorldReferenceModel"},
  });
  // Column 20 is the closing quote of the second `asset`.
  EXPECT_EQ(text_error<WorldReferenceModel>(R"({"asset":"a","asset":"b","name":"n"})"),
            "duplicate field `asset` at line 1 column 20");
}

TEST(ReferenceModel, ItsWritersLeaveAnAbsentPreviewOut) {
  WorldReferenceModel m{kAsset, "Tower", std::nullopt};
  // The bracket already in the buffer has to survive: the writer appends and does not clear what
  // its caller has written.
  std::string compact = "[";
  write_reference_model(m, compact, false);
  EXPECT_EQ(compact, R"([{"asset":")" + kAsset + R"(","name":"Tower"})");
  std::string pretty;
  write_reference_model(m, pretty, true);
  EXPECT_EQ(pretty.find("preview"), std::string::npos) << pretty;
  // The one-argument overload builds a json::Value instead of text. Dropping the bracket with
  // substr(1) leaves the same object, and the key order agrees because `asset`, `name` is
  // alphabetical too.
  EXPECT_EQ(json::write_compact(write_reference_model(m)), compact.substr(1));
  m.preview = kPreview;
  // Needed because the writer appends: the search for `name` would otherwise find the one in the
  // first text.
  pretty.clear();
  write_reference_model(m, pretty, true);
  EXPECT_LT(pretty.find("\"name\""), pretty.find("\"preview\"")) << pretty;
  EXPECT_EQ(write_reference_model(m)["preview"].as_string(), kPreview);
}

TEST(ReferenceModel, WrittenWithoutAbsentPreview) {
  WorldReferenceModel m{kAsset, "Tower", std::nullopt};
  EXPECT_EQ(json::write_compact(m), R"({"asset":")" + kAsset + R"(","name":"Tower"})");
  testing::expect_round_trip(m);
  m.preview = kPreview;
  EXPECT_EQ(json::write_compact(m),
            R"({"asset":")" + kAsset + R"(","name":"Tower","preview":")" + kPreview + "\"}");
  testing::expect_round_trip(m);
}

// Asset and preview are joined under the World's assets folder later: nothing but our own
// prefix, a UUID and a known extension may pass.
TEST(ReferenceModel, FileNameRules) {
  const std::string u = uuid(7);
  // An absent preview and an empty one are different inputs: nullopt passes, while an empty text
  // is judged as a file name and refused.
  struct Row {
    const char* what;
    std::string asset;
    std::string name;
    std::optional<std::string> preview;
    bool valid;
  };
  // Shows that the limit on the name counts characters and not bytes: 200 of these take 800 bytes
  // and pass, while 201 one-byte letters do not.
  const std::string emoji = "\xF0\x9F\x8C\x8B";  // one scalar value, four bytes
  // In the row with the parent folder inside, the middle part is still as long as a UUID: `../../`
  // is 6 characters and u.substr(6) the other 30, with the hyphens at their usual places. A check
  // of length and hyphens alone would let it through. `model-preview-` also starts with `model-`,
  // but what follows that is then not a UUID. The blank name holds a space, a tab and U+3000, so
  // blanks outside ASCII count as blank too.
  const std::vector<Row> rows = {
      {"glb", "model-" + u + ".glb", "Tower", std::nullopt, true},
      {"obj", "model-" + u + ".obj", "Tower", std::nullopt, true},
      {"stl", "model-" + u + ".stl", "Tower", std::nullopt, true},
      {"ply", "model-" + u + ".ply", "Tower", std::nullopt, true},
      {"zip", "model-" + u + ".zip", "Tower", std::nullopt, true},
      {"with preview", "model-" + u + ".glb", "Tower", "model-preview-" + u + ".png", true},
      {"upper-case extension", "model-" + u + ".GLB", "Tower", std::nullopt, false},
      {"gltf", "model-" + u + ".gltf", "Tower", std::nullopt, false},
      {"no extension", "model-" + u, "Tower", std::nullopt, false},
      {"dot and nothing", "model-" + u + ".", "Tower", std::nullopt, false},
      {"second dot", "model-" + u + ".tar.zip", "Tower", std::nullopt, false},
      {"upper-case UUID", "model-0F8FAD5B-D9CB-469F-A165-000000000007.glb", "Tower", std::nullopt, false},
      {"UUID without hyphens", "model-0f8fad5bd9cb469fa165000000000007.glb", "Tower", std::nullopt, false},
      {"UUID in braces", "model-{" + u + "}.glb", "Tower", std::nullopt, false},
      {"parent folder", "../model-" + u + ".glb", "Tower", std::nullopt, false},
      {"parent folder inside", "model-../../" + u.substr(6) + ".glb", "Tower", std::nullopt, false},
      {"in a folder", "assets/model-" + u + ".glb", "Tower", std::nullopt, false},
      {"backslash folder", "..\\model-" + u + ".glb", "Tower", std::nullopt, false},
      {"trailing slash", "model-" + u + ".glb/", "Tower", std::nullopt, false},
      {"wrong prefix", "mesh-" + u + ".glb", "Tower", std::nullopt, false},
      {"capital prefix", "Model-" + u + ".glb", "Tower", std::nullopt, false},
      {"preview prefix on the model", "model-preview-" + u + ".glb", "Tower", std::nullopt, false},
      {"empty asset", "", "Tower", std::nullopt, false},
      {"empty name", "model-" + u + ".glb", "", std::nullopt, false},
      {"blank name", "model-" + u + ".glb", " \t\xE3\x80\x80", std::nullopt, false},
      {"200 four-byte characters", "model-" + u + ".glb", repeat(emoji, 200), std::nullopt, true},
      {"201 characters", "model-" + u + ".glb", repeat("a", 201), std::nullopt, false},
      {"name with a slash", "model-" + u + ".glb", "a/b", std::nullopt, false},
      {"name with a backslash", "model-" + u + ".glb", "a\\b", std::nullopt, false},
      {"empty preview", "model-" + u + ".glb", "Tower", "", false},
      {"preview as png of the model", "model-" + u + ".glb", "Tower", "model-" + u + ".png", false},
      {"preview jpg", "model-" + u + ".glb", "Tower", "model-preview-" + u + ".jpg", false},
      {"preview PNG", "model-" + u + ".glb", "Tower", "model-preview-" + u + ".PNG", false},
      {"preview in a parent folder", "model-" + u + ".glb", "Tower", "../model-preview-" + u + ".png", false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(reference_model_is_valid(WorldReferenceModel{r.asset, r.name, r.preview}), r.valid) << r.what;
  }
}

TEST(ReferenceModel, EntryReadingChecksTheModel) {
  // Folds the three outcomes into one text, so that a single comparison tells them apart: the
  // error, `model` with the name, or `none` when the value was null.
  auto read = [](std::string_view text) -> std::string {
    auto r = validate_reference_model(json::parse(text).value());
    if (!r) return r.error();
    return r.value() ? "model " + r.value()->name : "none";
  };
  EXPECT_EQ(read("null"), "none");
  EXPECT_EQ(read(R"({"asset":")" + kAsset + R"(","name":"Tower"})"), "model Tower");
  // The array form passes through the same file-name check as the object form.
  EXPECT_EQ(read(R"([")" + kAsset + R"(","Tower",")" + kPreview + "\"]"), "model Tower");
  EXPECT_EQ(read(R"({"asset":"../x.glb","name":"Tower"})"), "Invalid 3D reference model.");
  EXPECT_EQ(read(R"({"asset":")" + kAsset + R"(","name":"Tower","preview":""})"),
            "Invalid 3D reference model.");
  // The record's own reading comes first: a fourth key is refused before any name is judged.
  EXPECT_EQ(read(R"({"asset":"x","name":"n","size":1})"),
            "unknown field `size`, expected one of `asset`, `name`, `preview`");
  EXPECT_EQ(read("true"), "invalid type: boolean `true`, expected struct WorldReferenceModel");
}

}  // namespace
}  // namespace sorvel::model

namespace sorvel::model {
namespace {

// The atlas maps' name for the rule and the routes' name read alike.
TEST(FirstVisibleBook, ReadFromAParsedValue) {
  // A braced list needs one type for its elements and the addresses are taken without a cast, so
  // the two functions must keep the same signature and have no overloads.
  for (auto reader : {&first_visible_book_from, &validate_first_visible_in_value}) {
    // The parse result is dereferenced without a check, so the texts given here have to be valid
    // JSON.
    const auto read = [reader](const char* text) { return reader(*json::parse(text)); };
    EXPECT_EQ(read("1").value(), std::optional<std::uint32_t>(1));
    EXPECT_EQ(read("4294967295").value(), std::optional<std::uint32_t>(4294967295u));
    EXPECT_EQ(read("null").value(), std::nullopt);
    // Zero is a valid u32 and is refused by the rule itself, after the number was read. 4294967296
    // and -1 do not fit the type, so they fail earlier and with the general message.
    EXPECT_EQ(read("0").error(), "First permitted book must be a positive whole number");
    EXPECT_EQ(read("4294967296").error(), "invalid value: integer `4294967296`, expected u32");
    EXPECT_EQ(read("-1").error(), "invalid value: integer `-1`, expected u32");
    EXPECT_EQ(read("2.5").error(), "invalid type: floating point `2.5`, expected u32");
    EXPECT_EQ(read("2.0").error(), "invalid type: floating point `2.0`, expected u32");
  }
}

// The text road reads where the reader stands: the same rules, with the place of the fault.
TEST(FirstVisibleBook, ReadFromJsonText) {
  const auto read = [](const char* text) {
    // The reader is handed over as a template argument and works from the text itself, so its
    // messages gain a line and column that the parsed-value readers above do not give.
    return json::read_whole_text<std::optional<std::uint32_t>, &read_first_visible_in_json>(text);
  };
  EXPECT_EQ(read(" 1").value(), std::optional<std::uint32_t>(1));
  EXPECT_EQ(read("4294967295").value(), std::optional<std::uint32_t>(4294967295u));
  EXPECT_EQ(read("null").value(), std::nullopt);
  EXPECT_EQ(read("0").error(), "First permitted book must be a positive whole number at line 1 column 1");
  // With position 0, rfind can match at the start alone, so it returns 0 exactly when the message
  // begins with this text. The column is left open here; for `0` above it is compared in full.
  EXPECT_EQ(
      read("4294967296").error().rfind("invalid value: integer `4294967296`, expected u32 at line 1", 0), 0u);
  EXPECT_EQ(read("2.0").error().rfind("invalid type: floating point `2.0`, expected u32 at line 1", 0), 0u);
  // Two faults in one text: the rule fails on the `0` before the leftover `1` is reported.
  EXPECT_EQ(read("0 1").error().rfind("First permitted book must be a positive whole number", 0), 0u);
}

TEST(EntryReaders, ModelAndMemosFromJsonText) {
  const auto model = [](const std::string& text) {
    // The cast picks the overload that takes a json::TextCursor. The same name also accepts a
    // parsed value, as in EntryReadingChecksTheModel, so the bare address would not say which
    // function is meant.
    return json::read_whole_text<std::optional<WorldReferenceModel>,
                                 static_cast<Result<std::optional<WorldReferenceModel>> (*)(
                                     json::TextCursor&)>(&validate_reference_model)>(text);
  };
  EXPECT_EQ(model("null").value(), std::nullopt);
  auto read = model(R"({"asset":")" + kAsset + R"(","name":"Tower"})");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ((*read)->name, "Tower");
  // The refusal is the one from the parsed-value path, with the place added at the end.
  EXPECT_EQ(model(R"({"asset":"../x.glb","name":"Tower"})")
                .error()
                .rfind("Invalid 3D reference model. at line 1", 0),
            0u);

  const auto memos = [](const std::string& text) {
    return json::read_whole_text<std::vector<WorldVoiceMemo>, &read_voice_memos>(text);
  };
  EXPECT_TRUE(memos("[]").value().empty());
  EXPECT_EQ(memos("{}").error().rfind("invalid type: map, expected a sequence", 0), 0u);
  // This call passes a parsed value, while the lambda above reads from text; an empty list is
  // accepted on both paths.
  EXPECT_EQ(read_voice_memos(json::Value(json::Array{})).value().size(), 0u);
}

}  // namespace
}  // namespace sorvel::model
