// The reader commands as the front end calls them: the preflight answers its record with the
// keys in their order, a malformed label set is refused naming the argument, and the write
// saves the file for the preflight's revision.
#include "src/export/world_reader/pages/reader_labels.hpp"
#include "tests/world/reader/reader_fixture.hpp"
#include "tests/world/store/world_command_fixture.hpp"

namespace sorvel::commands::testing {
namespace {

class ReaderCommandTest : public WorldCommandTest {
 protected:
  test_support::ReaderWorldFolder folder;
  std::string args(const std::string& labels, const std::string& extra = "") {
    std::string world;
    model::world_to_json_writer(folder.world, world);
    return R"({"worldFile":)" + quoted(folder.world_file.string()) + R"(,"expected":)" + world +
           R"(,"expectedLabel":null,"selection":{"entryIds":["ada","bren","cyl","cove"],"imageNames":["ada.png","coast.png"],)"
           R"("horizon":null,"allowExternalLinks":false},"labels":)" +
           labels + extra + "}";
  }
};

TEST_F(ReaderCommandTest, PreflightThenWrite) {
  test_support::fill_rich_world(folder);
  folder.save();
  const std::string labels = exporting::world_reader::write_labels_json(test_support::reader_labels());
  auto answer = call("world_prepare_reader", args(labels));
  ASSERT_TRUE(answer) << answer.error();
  const std::string& text = *answer;
  std::size_t last = 0;
  for (const char* key : {"horizon", "includedEntries", "includedImages", "includedTimelines",
                          "includedLineages", "includedMaps", "includedCanvases", "excludedEntries",
                          "excludedFacts", "excludedBlocks", "excludedPrivateCategories", "issues",
                          "contentReady", "searchAvailable", "themeIncluded", "revision", "html"}) {
    const auto at = text.find(std::string("\"") + key + "\":");
    ASSERT_NE(at, std::string::npos) << key;
    EXPECT_GT(at, last) << key;
    last = at;
  }
  json::Value preflight = ok(answer);
  EXPECT_TRUE(preflight.find("contentReady")->as_bool());
  const std::string revision = preflight.find("revision")->as_string();
  const auto out = folder.root / "out.html";
  auto written = call("world_write_reader", args(labels, R"(,"revision":)" + quoted(revision) +
                                                             R"(,"path":)" + quoted(out.string())));
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(read_text(out), preflight.find("html")->as_string());
}

TEST_F(ReaderCommandTest, LabelsAreReadBeforeTheBodyRuns) {
  EXPECT_EQ(error(call("world_prepare_reader", args(R"({"search":"S"})"))),
            "invalid args `labels` for command `world_prepare_reader`: missing field `language`");
  EXPECT_EQ(error(call("world_prepare_reader", args(R"({"title":"x"})")))
                .rfind("invalid args `labels` for command `world_prepare_reader`: unknown field `title`, "
                       "expected one of "
                       "`language`, `contents`",
                       0),
            0u);
  EXPECT_EQ(error(call("world_prepare_reader", args(R"({"contents":5})"))),
            "invalid args `labels` for command `world_prepare_reader`: invalid type: integer `5`, expected a "
            "string");
}

// A world.json that is no JSON at all (a NaN, a cut-off file) stops at the branch check before
// the World is read, which answers the parser's own text, without the damaged-file sentence.
TEST_F(ReaderCommandTest, AWorldFileThatIsNoJsonAnswersTheParsersText) {
  folder.save();
  const std::string labels = exporting::world_reader::write_labels_json(test_support::reader_labels());
  for (const char* text : {R"({"schemaVersion":37,"id":"w","name":NaN})", R"({"schemaVersion":37,"id":)"}) {
    write_text(folder.world_file, text);
    const std::string message = error(call("world_prepare_reader", args(labels)));
    EXPECT_NE(message.find(" at line 1 column "), std::string::npos) << message;
    EXPECT_EQ(message.find("damaged"), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace sorvel::commands::testing
