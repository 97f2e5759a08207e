// Claims of fact in the sources panel, in the real window under a virtual display, by real keys
// at 1280x800: on a new book of four paragraphs, three sources added by hand and four statements
// marked as claims; one source removed and one paragraph rewritten, and each claim is then said
// in words to be backed, not backed yet, without a deleted source or on changed prose.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "json/text.hpp"
// After the model: Xlib defines macros (Bool, None...) that its headers would meet.
#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;
namespace json = sorvel::json;

namespace {

class Claims : public WritingRoom {
 protected:
  bool open_sources() {
    keys("ctrl+alt+7");
    return wait_page("panel", "Sources");
  }
  // Escape closes the panel, and the keys go back to the chapter's text.
  bool close_panel() {
    keys("Escape");
    return wait_page_change("panel", "Sources") != "Sources" && focus_text();
  }
  // The selected words marked as a claim, backed by the sources ticked by their places in the
  // list; the page then lists `verdicts`.
  void mark(const std::vector<int>& backers, const std::string& verdicts) {
    ASSERT_TRUE(open_sources());
    for (int at : backers) {
      ASSERT_TRUE(focus_on("claim-source-" + std::to_string(at)));
      keys("space");
    }
    ASSERT_TRUE(focus_on("claim-mark"));
    keys("Return");
    ASSERT_TRUE(wait_page("claims", verdicts));
    ASSERT_TRUE(close_panel());
  }
};

TEST_F(Claims, EachClaimIsJudgedInWordsAfterASourceIsRemovedAndAParagraphRewritten) {
  start_on_shelf();
  ASSERT_TRUE(make_book_on_shelf("Harbour Light"));
  const fs::path book = dir_ / "home" / "Sorvel" / "Harbour-Light.bookproj";
  keys("ctrl+shift+n");
  ASSERT_TRUE(focus_text());
  const std::vector<std::string> typed = {"The lighthouse was lit in 1848.", "Its lamp burned whale oil.",
                                          "The keeper wrote every night.", "A storm took the tower in 1901."};
  for (std::size_t i = 0; i < typed.size(); ++i) {
    if (i) keys("Return");
    type(typed[i]);
  }

  ASSERT_TRUE(open_sources());
  ASSERT_TRUE(wait_page("claims", "none"));
  int count = 0;
  for (const std::string title : {"Harbour Records", "The Keepers", "Storm Reports"}) {
    ASSERT_TRUE(focus_on("source-title"));
    type(title);
    keys("Return");
    ASSERT_TRUE(wait_page("sources", std::to_string(++count)));
  }
  ASSERT_TRUE(close_panel());

  // Each paragraph selected whole: the first backed by the harbour records, the second by
  // nothing, the third by the storm reports and the fourth by the keepers.
  keys("ctrl+Home shift+End");
  mark({1}, "Backed");
  keys("Down Home shift+End");
  mark({}, "Backed, Not backed yet");
  keys("Down Home shift+End");
  mark({3}, "Backed, Not backed yet, Backed");
  keys("Down Home shift+End");
  mark({2}, "Backed, Not backed yet, Backed, Backed");

  // The storm reports removed, after the question in the native dialog ("Remove" is its answer
  // with the keyboard).
  ASSERT_TRUE(open_sources());
  ASSERT_TRUE(focus_on("source-remove-3"));
  keys("Return");
  focus_dialog("Remove a source");
  keys("Return");
  ASSERT_TRUE(wait_page("sources", "2"));
  ASSERT_TRUE(wait_page("claims", "Backed, Not backed yet, Source deleted, Backed"));
  ASSERT_TRUE(close_panel());

  // The last paragraph rewritten: 1901 becomes 1902.
  keys("ctrl+End BackSpace BackSpace");
  type("2.");
  ASSERT_TRUE(open_sources());
  ASSERT_TRUE(wait_page("claims", "Backed, Not backed yet, Source deleted, Prose changed"));
  ASSERT_TRUE(focus_on("claim-remove-4"));  // the list in view, down to its last claim
  fits("the claims in the sources panel");
  shot("claims-view.png");
  ASSERT_TRUE(close_panel());
  save_and_wait(book / "book.json");
  stop();

  // On disk: the claims name the paragraphs that held their words and the sources ticked.
  const auto stored = json::parse(slurp(book / "book.json"));
  const auto apparatus = json::parse(slurp(book / "apparatus.json"));
  ASSERT_TRUE(stored && apparatus) << slurp(book / "apparatus.json");
  const auto& nodes = (*stored)["sections"][0]["nodes"];
  const auto& sources = (*apparatus)["sources"];
  const auto& claims = (*apparatus)["claims"];
  ASSERT_EQ(nodes.size(), 4u) << slurp(book / "book.json");
  ASSERT_EQ(sources.size(), 2u);
  ASSERT_EQ(claims.size(), 4u) << slurp(book / "apparatus.json");
  const std::vector<std::string> backers = {"Harbour Records", "", "", "The Keepers"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(claims[i]["text"].as_string(), typed[i]);
    EXPECT_EQ(claims[i]["nodeId"], nodes[i]["id"]) << i;
    const auto& ids = claims[i]["sourceIds"];
    ASSERT_EQ(ids.size(), i == 1 ? 0u : 1u) << i;
    if (backers[i].empty()) continue;
    const std::size_t at = backers[i] == "Harbour Records" ? 0 : 1;
    EXPECT_EQ(sources[at]["title"].as_string(), backers[i]);
    EXPECT_EQ(ids[0], sources[at]["id"]) << i;
  }
  EXPECT_NE(claims[2]["sourceIds"][0], sources[0]["id"]);
  EXPECT_NE(claims[2]["sourceIds"][0], sources[1]["id"]);
  EXPECT_EQ(nodes[3]["runs"][0]["text"].as_string(), "A storm took the tower in 1902.");
}

}  // namespace
