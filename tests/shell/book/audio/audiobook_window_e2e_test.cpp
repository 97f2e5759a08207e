// The whole audiobook from the real window under a virtual display, from an empty home by real
// keys: a new book's two chapters are written, the Export panel writes the audiobook package
// (each chapter's text and SSML, the credits, the pronunciation sheet, the manifest) and says
// where; Narration writes a second one beside it without touching the first.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "json/text.hpp"
// After the model: Xlib defines macros (Bool, None...) that its headers would meet.
#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;
namespace json = sorvel::json;

namespace {

class Audiobook : public WritingRoom {
 protected:
  // Every file of a package: the manifest names each chapter's two files, xmllint reads every
  // SSML document, and nothing else lies in the folder.
  void judge_package(const fs::path& folder, std::size_t scripts) {
    auto manifest = json::parse(slurp(folder / "manifest.json"));
    ASSERT_TRUE(manifest) << slurp(folder / "manifest.json");
    EXPECT_EQ((*manifest)["title"].as_string(), "Lantern");
    const auto& chapters = (*manifest)["chapters"].as_array();
    ASSERT_EQ(chapters.size(), scripts);
    std::set<std::string> expected = {"opening-credits.txt", "closing-credits.txt", "pronunciation-sheet.txt",
                                      "manifest.json"};
    for (const auto& chapter : chapters) {
      const std::string text = chapter["file"].as_string(), ssml = chapter["ssmlFile"].as_string();
      expected.insert(text);
      expected.insert(ssml);
      int status = 0;
      const std::string said = run("xmllint --noout " + quoted((folder / ssml).string()), &status);
      EXPECT_EQ(status, 0) << ssml << ": " << said;
    }
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.insert(entry.path().filename().string());
    EXPECT_EQ(found, expected);
    EXPECT_EQ(slurp(folder / "opening-credits.txt").substr(0, 8), "Lantern\n");
  }
};

TEST_F(Audiobook, TheWholeAudiobookPackageIsWrittenFromTheExportPanelAndFromNarration) {
  start_on_shelf();
  ASSERT_TRUE(make_book_on_shelf("Lantern"));
  const fs::path book = dir_ / "home" / "Sorvel" / "Lantern.bookproj";
  keys("ctrl+shift+n F6");
  type("The lamp was lit at dusk by the keeper.");
  keys("ctrl+shift+n F6");
  type("At dawn the lamp went out, and the boats came home.");
  save_and_wait(book / "book.json");
  auto scripts = json::parse(invoke("narration_scripts", "{\"projectPath\":\"" + book.string() + "\"}"));
  ASSERT_TRUE(scripts && scripts->size() >= 2u);

  keys("ctrl+alt+9");
  ASSERT_TRUE(wait_page("panel", "Export", 60s));
  ASSERT_TRUE(focus_on("export-audiobook"));
  keys("Return");
  ASSERT_TRUE(wait_page_has("audiobook", 120s));
  const fs::path first = page_value("audiobookFolder");
  EXPECT_EQ(first.parent_path(), book / "exports");
  EXPECT_EQ(first.filename().string().substr(10), "-audiobook");
  EXPECT_EQ(page_value("audiobook"), std::to_string(2 * scripts->size() + 4));
  shot("audiobook-export-panel.png");
  judge_package(first, scripts->size());
  EXPECT_NE(slurp(first / "chapter-02-new-chapter.txt").find("At dawn the lamp went out"), std::string::npos);
  const std::string manifest_before = slurp(first / "manifest.json");

  keys("Escape ctrl+alt+n");
  ASSERT_TRUE(wait_page("panel", "Narration"));
  ASSERT_TRUE(focus_on("narration-audiobook"));
  keys("Return");
  ASSERT_TRUE(wait_page_change("audiobookFolder", first.string(), 120s) != first.string());
  const fs::path second = page_value("audiobookFolder");
  EXPECT_EQ(second, fs::path(first.string() + "-2"));
  shot("audiobook-narration-panel.png");
  judge_package(second, scripts->size());
  EXPECT_EQ(slurp(first / "manifest.json"), manifest_before);

  fits("the narration panel");
  stop();
}

}  // namespace
