// What an author reads when things go wrong or a file is written, in the real window at 1280×800
// by real keys from an empty home: a manuscript that cannot be imported is named with what to do
// about it, and the Export panel of a new book says that it has no cover and where to choose one,
// and names a written file by its place in the book's exports folder, not by its full path; the
// Print panel of a book with no design says where to choose one; the cloud's forms ask for no
// revision number and keep the service's address folded away.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

// After the model: Xlib defines macros (Bool, None...) that its headers would meet.
#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;

namespace {

class AuthorWords : public WritingRoom {
 protected:
  // The shelf's import of FILE into BOOKS, refused: answers what the shelf says.
  std::string refused_import(const fs::path& books, const fs::path& file, int refusals) {
    EXPECT_TRUE(focus_on("new-parent"));
    keys("ctrl+a");
    type(books.string());
    EXPECT_TRUE(focus_on("import-manuscript"));
    keys("Return");
    choose_in_dialog("Choose a manuscript", file);
    EXPECT_TRUE(wait_page("shelfRefused", std::to_string(refusals), 120s)) << slurp(dir_ / "window.log");
    return page_value("shelfSaid");
  }

  // The folder of the book "Longbourn" made on the shelf.
  fs::path longbourn() const { return dir_ / "home" / "Sorvel" / "Longbourn.bookproj"; }

  // From the shelf, a new book "Longbourn" whose one chapter holds a sentence, saved, and then the
  // panel that SHORTCUT opens, which calls itself PANEL.
  ::testing::AssertionResult new_book_with_panel(const std::string& shortcut, const std::string& panel) {
    start_on_shelf();
    if (!make_book_on_shelf("Longbourn"))
      return ::testing::AssertionFailure() << "no book Longbourn on the shelf";
    keys("ctrl+shift+n F6");
    type("It is a truth universally acknowledged.");
    save_and_wait(longbourn() / "book.json");
    keys(shortcut);
    if (!wait_page("panel", panel)) return ::testing::AssertionFailure() << "no " << panel << " panel";
    return ::testing::AssertionSuccess();
  }
};

// Words that tell an author nothing: a system's error number, or a refusal that stops at the fault.
void says_what_to_do(const std::string& said, const std::string& file, const std::string& what) {
  EXPECT_TRUE(said.starts_with(file + " ")) << said;
  EXPECT_NE(said.find(what), std::string::npos) << said;
  EXPECT_EQ(said.find("os error"), std::string::npos) << said;
  EXPECT_FALSE(said.ends_with("is not the kind of file its name says.")) << said;
  EXPECT_FALSE(said.ends_with("could not be read.")) << said;
}

}  // namespace

// A damaged EPUB and a manuscript no longer where its link points: each refusal names the file and
// says what to do, and the shelf keeps no empty book behind.
TEST_F(AuthorWords, ARefusedImportNamesTheFileAndSaysWhatToDo) {
  const fs::path books = dir_ / "books";
  fs::create_directories(books);
  const fs::path damaged = dir_ / "Netherfield.epub";
  std::ofstream(damaged, std::ios::binary) << "PK\x03\x04 the rest of this EPUB was lost";
  const fs::path moved = dir_ / "Longbourn.docx";
  fs::create_symlink(dir_ / "elsewhere" / "Longbourn.docx", moved);

  start_on_shelf();
  says_what_to_do(refused_import(books, damaged, 1), "Netherfield.epub",
                  "is damaged or is not an EPUB. Save it again");
  shot("import-refused-damaged.png");
  says_what_to_do(refused_import(books, moved, 2), "Longbourn.docx",
                  "Check that it is still where you chose it");
  shot("import-refused-missing.png");
  EXPECT_TRUE(fs::is_empty(books));
  stop();
}

// A new book's Export panel: the missing cover is said with where to choose one, and a written
// manuscript is named by its file in the exports folder.
TEST_F(AuthorWords, TheExportPanelSaysTheCoverIsMissingAndNamesFilesByTheirPlace) {
  ASSERT_TRUE(new_book_with_panel("ctrl+alt+9", "Export"));
  const fs::path book = longbourn();
  const std::string cover = page_value("exportCoverSaid");
  EXPECT_NE(cover.find("no cover"), std::string::npos) << cover;
  EXPECT_NE(cover.find("Book details"), std::string::npos) << cover;
  shot("export-no-cover.png");

  ASSERT_TRUE(focus_on("Export the manuscript…"));
  keys("Return");
  // The chooser is found by its title as a pattern: its brackets are escaped.
  save_in_dialog("Export Word \\(DOCX\\)", book / "exports" / "Longbourn.docx");
  ASSERT_TRUE(wait_page("exported", "docx", 180s)) << slurp(dir_ / "window.log");
  EXPECT_TRUE(fs::is_regular_file(book / "exports" / "Longbourn.docx"));
  const std::string said = page_value("panelSaid");
  EXPECT_NE(said.find("“Longbourn.docx” in the book's exports folder"), std::string::npos) << said;
  EXPECT_EQ(said.find(".bookproj/exports"), std::string::npos) << said;
  stop();
}

// A new book with a chapter and no design chosen yet: the Print panel says, when it opens and when
// the pages are checked, that the book needs a design and where one is chosen, never the back
// end's own word for it, and its button leads to the Design screen.
TEST_F(AuthorWords, ThePrintPanelOfABookWithNoDesignSaysWhereToChooseOne) {
  ASSERT_TRUE(new_book_with_panel("ctrl+alt+6", "Print"));
  ASSERT_TRUE(wait_page("print", "measured", 180s)) << slurp(dir_ / "window.log");
  // What the status line says once no step is under way (a step's words end in "…").
  const auto settled = [&] {
    std::string said = page_value("panelSaid");
    for (int i = 0; i < 1800 && (said.empty() || said.ends_with("…")); ++i) {
      std::this_thread::sleep_for(100ms);
      said = page_value("panelSaid");
    }
    return said;
  };
  const auto says_choose_a_design = [&](const std::string& when) {
    const std::string said = settled(), shown = ask_page("document.body.innerText");
    EXPECT_NE(said.find("no design yet"), std::string::npos) << when << ": " << said;
    EXPECT_NE(said.find("Design screen"), std::string::npos) << when << ": " << said;
    EXPECT_EQ(shown.find("style profile"), std::string::npos) << when << ": " << shown;
  };
  says_choose_a_design("the Print panel opened");
  fits("the Print panel of a book with no design");
  shot("print-no-design.png");

  ASSERT_TRUE(focus_on("Check the pages"));
  keys("Return");
  ASSERT_TRUE(wait_focus("BUTTON#print-choose-design")) << page_value("panelSaid");
  says_choose_a_design("the pages checked");
  keys("Return");
  EXPECT_TRUE(wait_page("panel", "Design", 180s));
  stop();
}

// The cloud's restore on the shelf and the Cloud backup panel, walked by Tab: neither has a box
// for a revision number, and the service's address is reached only once "Another cloud service"
// is opened.
TEST_F(AuthorWords, TheCloudFormsAskNoRevisionAndFoldTheServiceAddressAway) {
  // Every control Tab reaches from the focus, once round.
  const auto walked = [&] {
    std::vector<std::string> stops;
    std::string focus = page_value("focus");
    for (int i = 0; i < 40; ++i) {
      keys("Tab");
      focus = wait_page_change("focus", focus, 10s);
      if (std::find(stops.begin(), stops.end(), focus) != stops.end()) break;
      stops.push_back(focus);
    }
    return stops;
  };
  const auto neither = [](const std::vector<std::string>& stops, const std::string& where) {
    for (const auto& stop : stops) {
      EXPECT_EQ(stop.find("revision"), std::string::npos) << where << ": " << stop;
      EXPECT_EQ(stop.find("Revision"), std::string::npos) << where << ": " << stop;
      EXPECT_EQ(stop.find("-address"), std::string::npos) << where << ": " << stop;
    }
  };
  start_on_shelf();
  ASSERT_TRUE(focus_on("Restore a book from the cloud…"));
  keys("Return");
  ASSERT_TRUE(wait_focus("INPUT#shelf-cloud-"));
  const std::vector<std::string> restore = walked();
  EXPECT_GE(restore.size(), 4u) << ::testing::PrintToString(restore);
  neither(restore, "the shelf's restore");
  shot("cloud-restore-form.png");
  keys("Escape");

  ASSERT_TRUE(make_book_on_shelf("Longbourn"));
  keys("ctrl+alt+u");
  ASSERT_TRUE(wait_page("panel", "Cloud backup"));
  ASSERT_TRUE(focus_on("cloud-account"));
  const std::vector<std::string> panel = walked();
  EXPECT_GE(panel.size(), 6u) << ::testing::PrintToString(panel);
  neither(panel, "the Cloud backup panel");
  shot("cloud-panel-folded.png");
  // The address is there for an author who names another service.
  ASSERT_TRUE(focus_on("cloud-service"));
  keys("Return");
  ASSERT_TRUE(wait_page("cloudService", "open"));
  EXPECT_TRUE(focus_on("cloud-address"));
  stop();
}

// The Print panel's risks of a book whose margins are too narrow and whose pictures have too few
// pixels: the margins, which spoil the printed book, come first (the outside one before the
// fold's), then the pictures, named by their files.
TEST_F(AuthorWords, ThePrintRisksComeMostSeriousFirst) {
  const fs::path book = project(invoke("create_sample_project", "{}"));
  std::string text = slurp(book / "book.json");
  for (const auto& [from, to] : {std::pair{"\"marginInsideIn\": 0.875", "\"marginInsideIn\": 0.1"},
                                 std::pair{"\"marginOutsideIn\": 0.625", "\"marginOutsideIn\": 0.05"}})
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
      text.replace(at, std::string(from).size(), to);
  std::ofstream(book / "book.json", std::ios::binary) << text;
  open(book, "The Specimen Book");
  keys("ctrl+alt+6");
  ASSERT_TRUE(wait_page("panel", "Print"));
  ASSERT_TRUE(wait_page("printChecked", "1", 180s)) << slurp(dir_ / "window.log");
  // The printer's least resolution given, and the pages checked again with it.
  ASSERT_TRUE(focus_on("risk-dpi"));
  type("300");
  keys("Return");
  ASSERT_TRUE(wait_page("printChecked", "2", 180s)) << slurp(dir_ / "window.log");
  shot("print-risks-in-order.png");
  const std::string risks = page_value("printRisks");
  const std::size_t outside = risks.find("Outside margin below"),
                    inside = risks.find("Inside margin too small"),
                    pictures = risks.find("Picture has too few pixels");
  ASSERT_NE(outside, std::string::npos) << risks;
  ASSERT_NE(inside, std::string::npos) << risks;
  ASSERT_NE(pictures, std::string::npos) << risks;
  EXPECT_LT(outside, inside) << risks;
  EXPECT_LT(inside, pictures) << risks;
  EXPECT_EQ(risks.find("asset-"), std::string::npos) << "a picture is named by its id: " << risks;
  stop();
}
