// The desk of a book: the default and clean desks, start-clean keeping the stored places, the
// version stamp, and desks that do not read.
#include "src/persistence/desk/desk_store.hpp"

#include <gtest/gtest.h>

#include "json/record.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;

struct DeskTest : ::testing::Test {
  fs::path book = testing::make_temp_folder();
  ~DeskTest() override { fs::remove_all(book); }
};

model::Desk remembered_desk() {
  auto desk = json::read_text<model::Desk>(
      R"({"version":7,"caret":["n1",3],"chapterPlaces":{"a":[],"b":[null,12],"c":{"scrollTop":4,"x":[1,2]}},)"
      R"("previewZoom":-3,"mystery":{"k":1}})");
  EXPECT_TRUE(desk) << desk.error();
  return *desk;
}

TEST_F(DeskTest, StartCleanHidesTheStoredPlacesUntilItIsSwitchedOff) {
  EXPECT_EQ(json::write_compact(load_desk(book)),
            R"({"version":0,"chapterPlaces":{},"panels":{"leftOpen":true,"rightOpen":true,"leftWidth":280,)"
            R"("rightWidth":320},"startClean":false})");
  auto saved = save_desk(book, remembered_desk());
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->version, 1u);
  EXPECT_EQ(load_desk(book), *saved);
  EXPECT_EQ(json::write_compact(*saved).find("mystery"), std::string::npos);

  ASSERT_TRUE(set_desk_start_clean(book, true));
  model::Desk clean = default_desk();
  clean.version = 1;
  clean.start_clean = true;
  EXPECT_EQ(load_desk(book), clean);

  auto restored = set_desk_start_clean(book, false);
  ASSERT_TRUE(restored);
  EXPECT_EQ(load_desk(book).chapter_places.size(), 3u);
  EXPECT_EQ(load_desk(book).caret->node_id, "n1");
}

TEST_F(DeskTest, AnUnreadableDeskReadsAsTheDefaultAndIsReplacedByTheNextSave) {
  for (const char* unreadable : {"not json", R"({"panels":null})", R"({"styleComparison":["one"]})",
                                 R"({"styleComparison":["a","b","c"]})", R"({"caret":["x"]})"}) {
    testing::write_text(book / kDeskFileName, unreadable);
    EXPECT_EQ(load_desk(book), default_desk()) << unreadable;
    EXPECT_EQ(testing::read_text(book / kDeskFileName), unreadable);
  }
  auto replaced = set_desk_start_clean(book, true);
  ASSERT_TRUE(replaced);
  EXPECT_TRUE(replaced->start_clean);
  EXPECT_EQ(replaced->version, 1u);
  EXPECT_TRUE(json::read_text<model::Desk>(testing::read_text(book / kDeskFileName)));
  EXPECT_EQ(json::read_text<model::Desk>("[]").value(), default_desk());
}

TEST_F(DeskTest, AMissingFolderIsReportedOnSaveOnly) {
  const fs::path gone = book / "gone";
  EXPECT_EQ(load_desk(gone), default_desk());
  auto saved = save_desk(gone, default_desk());
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error_text(), "Project not found: Project folder does not exist: " + gone.string());
  EXPECT_FALSE(set_desk_start_clean(gone, true));
}

}  // namespace
}  // namespace sorvel::persistence
