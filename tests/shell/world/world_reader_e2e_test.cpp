// An author's World reader from the real window, by keys: a new book with a new World, two
// entries added in the encyclopedia, then "Export a reader…" from the World's bar, which opens the
// reader export with its check already run and its findings in words; the reader saved through
// the save chooser. The saved file is the page Chromium's tests judge elsewhere: here Python's
// html.parser reads it whole and finds the two articles; screenshots in world-reader/.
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
  void reader_shot(const std::string& name) {
    std::this_thread::sleep_for(400ms);
    fs::create_directories(kReaderShots);
    run(environment() + "import -window root " + (kReaderShots / name).string());
  }
};

}  // namespace

TEST_F(WorldReader, AnAuthorExportsAReaderOfANewWorldThroughTheSaveChooser) {
  const fs::path book = new_book("Reader Book");
  ASSERT_FALSE(fs::exists(book / "world.json"));
  ASSERT_TRUE(open_with_new_world(book, "Reader Book"));
  add_entry("Ada Marrow", "character", 1);
  add_entry("Gull Cove", "place", 2);

  // "Export a reader…" from the World's bar: the export opens and checks at once.
  ASSERT_TRUE(focus_on("world-export-reader"));
  keys("Return");
  ASSERT_TRUE(wait_page("worldSection", "Reader export"));
  ASSERT_TRUE(wait_page("readerExport", "ready")) << slurp(dir_ / "window.log");
  ASSERT_TRUE(wait_focus("BUTTON#reader-save"));
  EXPECT_NE(page_value("readerFindings").find("The reader holds 2 articles"), std::string::npos)
      << page_value("readerFindings");
  reader_shot("checked.png");

  const fs::path out = dir_ / "Reader Book reader.html";
  keys("Return");
  save_in_dialog("Save the World reader", out);
  ASSERT_TRUE(wait_page("readerExport", "saved")) << slurp(dir_ / "window.log");
  reader_shot("saved.png");

  std::ofstream(dir_ / "articles.py") << kArticles;
  EXPECT_EQ(run("python3 " + quoted((dir_ / "articles.py").string()) + " " + quoted(out.string())),
            "entry-1 entry-2");
}
