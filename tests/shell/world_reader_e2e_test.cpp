// An author's World reader from the real window, by keys: a new book whose World holds three
// entries and a map, opened from the Book menu; the "Reader export" tab checked, the reader saved
// through the save chooser. The saved file is the page Chromium's test judges elsewhere: here
// Python's html.parser reads it whole and finds the three articles; screenshots in world-reader/.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;

namespace {

const fs::path kReaderShots = fs::path(SORVEL_BINARY_DIR) / "tests/shell/world-reader";

constexpr const char* kFixtureWorld = R"({
  "schemaVersion": 37,
  "id": "world-reader",
  "name": "The Salt Coast",
  "createdAt": "2026-01-01T00:00:00Z",
  "updatedAt": "2026-01-01T00:00:00Z",
  "description": "A coast of salt and [[e-ada|old songs]].",
  "entities": [
    {"id": "e-ada", "kind": "character", "name": "Ada Marrow", "body": "Keeper of the lamp. Mother of [[e-bren]]."},
    {"id": "e-bren", "kind": "character", "name": "Bren Marrow", "body": "Ada's son."},
    {"id": "e-cove", "kind": "place", "name": "Gull Cove", "body": "Where the gulls are."}
  ],
  "relations": [{"id": "r1", "from": "e-ada", "to": "e-bren", "kind": "parent_of"}]
})";

// The articles of a reader file, by Python's html.parser: their ids, one a line.
constexpr const char* kArticles = R"PY(
import html.parser, sys
class P(html.parser.HTMLParser):
    ids = []
    def handle_starttag(self, tag, attrs):
        if tag == "article": self.ids.append(dict(attrs).get("id"))
p = P(); p.feed(open(sys.argv[1], encoding="utf-8").read()); p.close()
print(" ".join(p.ids), end="")
)PY";

class WorldReader : public WritingRoom {
 protected:
  fs::path new_book(const std::string& name) {
    fs::create_directories(dir_ / "books");
    return project(invoke("create_project",
                          "{\"name\":\"" + name + "\",\"parentDir\":\"" + (dir_ / "books").string() + "\"}"));
  }
  bool open_world(const fs::path& book, const std::string& name) {
    open(book, name);
    std::string focus = page_value("focus");
    keys("F10");
    focus = wait_page_change("focus", focus);
    keys("Down");
    wait_page_change("focus", focus);
    if (!focus_on("world-menu", "Down", 20)) return false;
    keys("Return");
    return wait_page("world", "open");
  }
  void reader_shot(const std::string& name) {
    std::this_thread::sleep_for(400ms);
    fs::create_directories(kReaderShots);
    run(environment() + "import -window root " + (kReaderShots / name).string());
  }
};

}  // namespace

TEST_F(WorldReader, AnAuthorChecksAndSavesTheReaderThroughTheSaveChooser) {
  const fs::path book = new_book("Reader Book");
  std::ofstream(book / "world.json", std::ios::binary) << kFixtureWorld;
  ASSERT_TRUE(open_world(book, "Reader Book"));

  // The tab by its key, then the check by keys.
  keys("alt+9");
  ASSERT_TRUE(wait_page("worldSection", "Reader export"));
  ASSERT_TRUE(focus_on("reader-check"));
  keys("Return");
  ASSERT_TRUE(wait_page("readerExport", "ready")) << slurp(dir_ / "window.log");
  reader_shot("checked.png");

  const fs::path out = dir_ / "Salt Coast reader.html";
  ASSERT_TRUE(focus_on("reader-save"));
  keys("Return");
  save_in_dialog("Save the World reader", out);
  ASSERT_TRUE(wait_page("readerExport", "saved")) << slurp(dir_ / "window.log");
  reader_shot("saved.png");

  std::ofstream(dir_ / "articles.py") << kArticles;
  EXPECT_EQ(run("python3 " + quoted((dir_ / "articles.py").string()) + " " + quoted(out.string())),
            "entry-1 entry-2 entry-3");
}
