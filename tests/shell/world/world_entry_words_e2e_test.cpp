// An entry's relations and the words the author reads, in the real window by keys: the other
// entry of a new relation found by typing part of a name with a space; a removed relation put
// back by Undo; a relation of the author's own kind read on the far side in their words; the
// reader export naming a board's card by its board, not by its identifier, and the World's own
// kinds of entry and relation by words.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;

namespace {

constexpr const char* kWordsWorld = R"({"schemaVersion":37,"id":"w-coast","name":"The Salt Coast",
"createdAt":"2026-01-01T00:00:00Z","updatedAt":"2026-01-01T00:00:00Z",
"entities":[{"id":"ada","kind":"character","name":"Ada Marrow","createdAt":"c","updatedAt":"u"},
{"id":"bram","kind":"character","name":"Bram Stone","body":"Bram mends nets.","createdAt":"c","updatedAt":"u"},
{"id":"cove","kind":"place","name":"Gull Cove","createdAt":"c","updatedAt":"u"},
{"id":"rock","kind":"place","name":"Gull Rock","createdAt":"c","updatedAt":"u"},
{"id":"lamp","kind":"thing","name":"The Lamp","createdAt":"c","updatedAt":"u"}],
"relations":[{"id":"r-mentor","from":"ada","to":"bram","kind":"custom","label":"mentor of"},
{"id":"r-keeper","from":"bram","to":"lamp","kind":"keeper_of"}],
"boards":[{"id":"b1","name":"Harbour people","nodes":[{"id":"n-bram","kind":"entity","x":0,"y":0,"entityId":"bram"},
{"id":"n-lost","kind":"entity","x":300,"y":0,"entityId":"gone"}]}]})";

class EntryWords : public WritingRoom {
 protected:
  std::string text_of(const std::string& selector) {
    return ask_page("document.querySelector('" + selector + "')?.textContent ?? ''");
  }
};

}  // namespace

TEST_F(EntryWords, RelationsAreFoundByNameUndoneAndReadInTheAuthorsWordsAndTheReaderNamesThings) {
  const fs::path book = new_book("Coast Book");
  const fs::path world = book / "world.json";
  std::ofstream(world, std::ios::binary) << kWordsWorld;
  ASSERT_TRUE(open_world(book, "Coast Book"));
  ASSERT_TRUE(focus_on("Bram Stone"));
  keys("Return");
  ASSERT_TRUE(wait_page("worldPage", "Bram Stone"));

  // Ada's own words, read from Bram's side the way she wrote them.
  const std::string far_side = text_of(".relations li:first-child");
  EXPECT_NE(far_side.find("Ada Marrow mentor of Bram Stone"), std::string::npos) << far_side;
  EXPECT_EQ(far_side.find("related to"), std::string::npos) << far_side;
  // Bram's own relation of a kind of the author's is shown as that kind, not as "related to".
  EXPECT_EQ(ask_page("document.getElementById('relation-kind-1')?.selectedOptions[0]?.textContent ?? ''"),
            "keeper of");

  // A relation to Gull Rock: found by "ull r", its space and all.
  ASSERT_TRUE(focus_on("relation-find", "Tab", 120));
  type("ull r");
  ASSERT_TRUE(wait_page("entryChoices", "Gull Rock"));
  keys("Return");  // the first found is taken: on to the list, which holds it
  ASSERT_TRUE(wait_focus("SELECT#relation-other"));
  keys("Tab Return");
  ASSERT_TRUE(wait_world(world, "\"to\": \"rock\"")) << slurp(world);

  // Removed, then put back by Undo as it was.
  ASSERT_TRUE(focus_on("relation-remove-2", "shift+Tab", 40));
  keys("Return");
  ASSERT_TRUE(wait_focus("BUTTON#relation-undo"));
  keys("ctrl+s");
  for (int i = 0; i < 300 && slurp(world).find("\"to\": \"rock\"") != std::string::npos; ++i)
    std::this_thread::sleep_for(100ms);
  ASSERT_EQ(slurp(world).find("\"to\": \"rock\""), std::string::npos) << "the relation was not removed";
  keys("Return");
  keys("ctrl+s");
  ASSERT_TRUE(wait_world(world, "\"to\": \"rock\"")) << "Undo did not put the relation back";
  EXPECT_NE(text_of(".relations").find("Gull Rock"), std::string::npos) << text_of(".relations");

  // The reader's check names the lost card by its board; the reader shows the author's kinds in words.
  ASSERT_TRUE(focus_on("world-export-reader", "Tab", 160));
  keys("Return");
  ASSERT_TRUE(wait_page_has("readerFindings"));
  ASSERT_TRUE(wait_focus("BUTTON#reader-save"));
  const std::string findings = page_value("readerFindings");
  EXPECT_EQ(findings.find("n-lost"), std::string::npos) << findings;
  EXPECT_NE(findings.find("on “Harbour people”"), std::string::npos) << findings;
  const fs::path out = dir_ / "Coast reader.html";
  keys("Return");
  save_in_dialog("Save the World reader", out);
  ASSERT_TRUE(wait_page("readerExport", "saved")) << slurp(dir_ / "window.log");
  const std::string html = slurp(out);
  EXPECT_NE(html.find("keeper of <a"), std::string::npos);
  EXPECT_EQ(html.find("keeper_of"), std::string::npos);
  EXPECT_NE(html.find("<p>Thing</p><h1>The Lamp</h1>"), std::string::npos);
}
