// From an empty home to a finished book, in the real window under a virtual display at
// 1280 × 800, by real keys: a new author makes a book on the shelf and writes two chapters, or
// imports a novel from a DOCX that pandoc makes; chooses a built-in design on the design screen,
// changes its trim and body font and sees the pages change; and exports the print PDF and the
// EPUB through the save choosers. Outside judges pass the files: qpdf and pdffonts the PDF (every
// font embedded), pdftotext its text (every chapter's opening words), epubcheck the EPUB.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "model/book/book.hpp"
#include "tests/support/epubcheck.hpp"
// After the model: Xlib defines macros (Bool, None...) that its headers would meet.
#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;
namespace model = sorvel::model;

namespace {

const fs::path kNovel =
    fs::path(SORVEL_SOURCE_DIR) / "tests/fixtures/novel/the-lighthouse-keepers-daughter.md";

// pdftotext's words joined by single spaces, so that a line break is a space, in small letters (a
// first line set in small capitals may come out in capitals), with straight apostrophes.
std::string spaced(const std::string& text) {
  // The import sets straight quotes as typographic ones.
  std::string out =
      std::regex_replace(std::regex_replace(text, std::regex("\xE2\x80\x99"), "'"), std::regex("\\s+"), " ");
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The first sentence's opening words of each chapter of the novel fixture.
std::vector<std::string> novel_openings() {
  std::ifstream in(kNovel);
  std::vector<std::string> openings;
  std::string line;
  bool after_heading = false;
  while (std::getline(in, line)) {
    if (line.rfind("# ", 0) == 0) {
      after_heading = true;
    } else if (after_heading && !line.empty()) {
      std::istringstream words(line);
      std::string opening, word;
      for (int i = 0; i < 6 && words >> word; ++i) opening += (i ? " " : "") + word;
      openings.push_back(opening);
      after_heading = false;
    }
  }
  return openings;
}

class FinishedBook : public WritingRoom {
 protected:
  // A crop of the last screenshot: the design screen's pages (the right half of the dialog). Both
  // pictures carry the test's name: the other test here takes the same shots, maybe at the same
  // time, and each compares its own.
  fs::path pages_shot(const std::string& name) {
    const std::string own =
        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" + name;
    shot(own);
    const fs::path crop = kShots / ("pages-" + own);
    run("convert " + quoted((kShots / own).string()) + " -crop 560x640+680+120 +repage " +
        quoted(crop.string()));
    return crop;
  }
  // How many pixels two pictures differ by.
  long pixels_apart(const fs::path& a, const fs::path& b) {
    const std::string out =
        run("compare -metric AE " + quoted(a.string()) + " " + quoted(b.string()) + " null:");
    try {
      return std::stol(out);
    } catch (...) {
      ADD_FAILURE() << "compare said " << out;
      return 0;
    }
  }
  // A change made on the design screen: the control reached by Tab, a value typed into it (a
  // list's option is chosen by typing its first letters), then the pages typeset again.
  void change_design(const std::string& control, const std::string& typed) {
    const int drawn = std::stoi(page_value("designDrawn").empty() ? "0" : page_value("designDrawn"));
    ASSERT_TRUE(focus_on(control));
    type(typed);
    ASSERT_TRUE(wait_page("designDrawn", std::to_string(drawn + 1), 180s));
  }

  // The design screen by its key (or the room's offer): a built-in design chosen (DESIGN, the id of its
  // button, reached by Tab), then the trim and the body font changed, each time the pages typeset again and
  // changed.
  void design_the_book(const std::string& design, const std::string& trim_typed,
                       const std::string& font_typed, bool by_offer = false) {
    if (by_offer) {  // the room's offer above the text of a book without a design, back from the text
      ASSERT_TRUE(focus_on("offer-design", "shift+Tab"));
      keys("Return");
    } else {
      keys("ctrl+alt+d");
    }
    ASSERT_TRUE(wait_page("panel", "Design", 180s));
    ASSERT_TRUE(focus_on(design));
    keys("Return");
    ASSERT_TRUE(wait_page("designDrawn", "1", 180s));
    ASSERT_TRUE(wait_page("designThumbs", "5", 180s));
    const fs::path chosen = pages_shot("design-chosen.png");
    change_design("design-trim", trim_typed);
    const fs::path trimmed = pages_shot("design-trimmed.png");
    EXPECT_GT(pixels_apart(chosen, trimmed), 2000) << "the pages did not change with the trim";
    change_design("design-bodyFont", font_typed);
    const fs::path refonted = pages_shot("design-font.png");
    EXPECT_GT(pixels_apart(trimmed, refonted), 2000) << "the pages did not change with the body font";
    shot("design.png");
    keys("Escape");
  }
  // Waits until the book file holds TEXT (the room saves a moment after a change).
  void wait_saved(const fs::path& book, const std::string& text) {
    for (int i = 0; i < 600 && slurp(book / "book.json").find(text) == std::string::npos; ++i)
      std::this_thread::sleep_for(100ms);
    ASSERT_NE(slurp(book / "book.json").find(text), std::string::npos)
        << "the book was not saved with " << text;
  }

  // The pages beside the text, in the design, docked and closed again by their key.
  void preview_beside_the_text() {
    const std::string drawn = page_value("previewDrawn");
    keys("ctrl+alt+p");
    ASSERT_TRUE(wait_page("dock", "Preview"));
    ASSERT_NE(wait_page_change("previewDrawn", drawn, 180s), drawn);
    EXPECT_EQ(page_value("preview"), "shown");
    shot("preview.png");
    keys("ctrl+alt+p");
  }

  // The export panel by its key: the print PDF, then the EPUB, each into the file typed into the
  // save chooser.
  void export_the_book(const fs::path& pdf, const fs::path& epub) {
    keys("ctrl+alt+9");
    ASSERT_TRUE(wait_page("panel", "Export", 60s));
    ASSERT_TRUE(focus_on("export-pdf"));
    keys("Return");
    save_in_dialog("Export the print PDF", pdf);
    ASSERT_TRUE(wait_page("exported", "pdf", 300s)) << slurp(dir_ / "window.log");
    ASSERT_TRUE(focus_on("export-epub"));
    keys("Return");
    save_in_dialog("Export the EPUB", epub);
    ASSERT_TRUE(wait_page("exported", "epub", 300s)) << slurp(dir_ / "window.log");
    shot("export.png");
    keys("Escape");
  }

  // The outside judges of the two files.
  void judge(const fs::path& pdf, const fs::path& epub, const std::vector<std::string>& openings) {
    int status = 0;
    const std::string checked = run("qpdf --check " + quoted(pdf.string()), &status);
    EXPECT_EQ(status, 0) << checked;
    const std::string fonts = run("pdffonts " + quoted(pdf.string()), &status);
    EXPECT_EQ(status, 0) << fonts;
    std::istringstream rows(fonts);
    std::string row;
    int faces = 0;
    for (int n = 0; std::getline(rows, row); ++n) {
      if (n < 2 || row.empty()) continue;  // the heading and its rule
      ++faces;
      // The columns after the name and type: encoding, "emb", "sub", "uni", object id.
      EXPECT_TRUE(std::regex_search(row, std::regex(R"(\s+yes\s+(yes|no)\s+(yes|no)\s+\d+\s+\d+\s*$)")))
          << "not embedded: " << row;
    }
    EXPECT_GT(faces, 0) << fonts;
    // A dropped capital stands apart from the rest of its word: each opening is looked for from
    // its second letter on.
    const std::string text = spaced(run("pdftotext " + quoted(pdf.string()) + " -"));
    for (const auto& opening : openings)
      EXPECT_NE(text.find(spaced(opening.substr(1))), std::string::npos) << opening;
    const std::string verdict = run(sorvel::test_support::epubcheck_command(epub), &status);
    EXPECT_EQ(status, 0) << verdict;
    EXPECT_NE(verdict.find("0 fatals / 0 errors / 0 warnings"), std::string::npos) << verdict;
  }
};

}  // namespace

// A new author: the shelf makes the book, two chapters are written, a design is chosen and
// adjusted, and the print PDF and the EPUB are exported.
TEST_F(FinishedBook, ANewBookWrittenDesignedAndExported) {
  const fs::path books = dir_ / "books";
  fs::create_directories(books);
  start_on_shelf();
  ASSERT_TRUE(focus_on("new-name"));
  type("Harbour Lights");
  keys("Tab");
  type("Ann Author");
  keys("Tab");
  type(books.string());
  keys("Return");
  ASSERT_TRUE(wait_page("room", "open", 120s));
  ASSERT_TRUE(wait_title("^Harbour Lights — Sorvel$", 60s));
  const fs::path book = only_book(books);
  ASSERT_TRUE(fs::exists(book / "book.json"));

  const std::vector<std::string> openings = {"The tide was out when Ann first",
                                             "By noon the quay was crowded"};
  keys("ctrl+shift+n F2");
  type("Low Water");
  keys("Return F6");
  type(openings[0] + " came down to the harbour, and the boats lay on their sides in the mud.");
  keys("ctrl+shift+n");  // the next chapter goes after this one
  keys("F6 F6 F6 F2");   // from the text round to the outline, then rename
  type("High Noon");
  keys("Return F6");
  type(openings[1] + " with carts, and nobody would say what the boats had brought in.");
  save_and_wait(book / "book.json");

  // The preview beside the text asks for a design before anything is typeset.
  keys("ctrl+alt+p");
  ASSERT_TRUE(wait_page("dock", "Preview"));
  ASSERT_TRUE(wait_page("preview", "refused"));
  keys("ctrl+alt+p");

  design_the_book("design-classic-fiction", "6", "EB", true);
  wait_saved(book, "EB Garamond");
  {
    auto saved = model::deserialize_book(slurp(book / "book.json"));
    ASSERT_TRUE(saved) << saved.error();
    ASSERT_EQ(saved->style_profiles.size(), 1u);
    const auto& profile = saved->style_profiles[0];
    EXPECT_EQ(saved->active_style_profile_id, profile.id);
    EXPECT_EQ(profile.built_in_key, "classic-fiction");
    EXPECT_EQ(profile.typography.body_font_family, "EB Garamond");
    EXPECT_EQ(saved->export_settings.print.page_settings.trim_width_in, 6.0f);
    EXPECT_EQ(saved->export_settings.print.page_settings.trim_height_in, 9.0f);
  }

  preview_beside_the_text();

  const fs::path pdf = book / "exports/harbour-lights.pdf", epub = book / "exports/harbour-lights.epub";
  export_the_book(pdf, epub);
  stop();
  judge(pdf, epub, openings);
  EXPECT_NE(invoke("shelf_statuses", "{\"projectPaths\":[\"" + book.string() + "\"]}")
                .find("\"state\":\"current\""),
            std::string::npos);
}

// The same from "Import a manuscript…": a novel of 52 chapters, made into a DOCX by pandoc, read,
// reviewed and made into a book on the shelf, then designed and exported.
TEST_F(FinishedBook, AnImportedNovelDesignedAndExported) {
  const fs::path books = dir_ / "books", docx = dir_ / "The Lighthouse Keeper's Daughter.docx";
  fs::create_directories(books);
  int status = 0;
  const std::string made =
      run("pandoc -f markdown -t docx -o " + quoted(docx.string()) + " " + quoted(kNovel.string()), &status);
  ASSERT_EQ(status, 0) << made;
  const std::vector<std::string> openings = novel_openings();
  ASSERT_GE(openings.size(), 50u);

  // A PDF viewer of the test's own, the home's default: it notes each file it is asked to open.
  const fs::path viewer = dir_ / "viewer", opened = dir_ / "opened.txt";
  std::ofstream(viewer) << "#!/bin/sh\necho \"$@\" >> " << quoted(opened.string()) << "\n";
  fs::permissions(viewer, fs::perms::owner_all);
  fs::create_directories(dir_ / "home/data/applications");
  fs::create_directories(dir_ / "home/config");
  std::ofstream(dir_ / "home/data/applications/sorvel-test-viewer.desktop")
      << "[Desktop Entry]\nType=Application\nName=Test viewer\nExec=" << viewer.string()
      << " %f\nMimeType=application/pdf;\n";
  std::ofstream(dir_ / "home/config/mimeapps.list")
      << "[Default Applications]\napplication/pdf=sorvel-test-viewer.desktop\n";

  ASSERT_NO_FATAL_FAILURE(import_to_review(books, docx));
  shot("import-review.png");
  ASSERT_TRUE(focus_on("import-make"));
  keys("Return");
  ASSERT_TRUE(wait_page("room", "open", 180s));
  ASSERT_TRUE(wait_title("^The Lighthouse Keeper.{1,3}s Daughter — Sorvel$", 120s));
  const fs::path book = only_book(books);
  ASSERT_TRUE(fs::exists(book / "book.json"));

  design_the_book("design-modern-fiction", "6", "Lora");
  wait_saved(book, "\"Lora\"");
  preview_beside_the_text();
  const fs::path pdf = book / "exports/novel.pdf", epub = book / "exports/novel.epub";
  export_the_book(pdf, epub);

  // The print PDF from the Export menu: saved, and offered to open in the status line, but not
  // opened unasked (which takes the author out of the window); opened when the offer is taken.
  const fs::path print = book / "exports/print.pdf";
  keys("F10 Right Right Right Right Return");
  ASSERT_TRUE(wait_focus("BUTTON#export-print-pdf"));
  keys("Return");
  save_in_dialog("Export the print PDF", print);
  for (int i = 0; i < 3000 && !fs::exists(print); ++i) std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(fs::exists(print));
  ASSERT_TRUE(focus_on("status-action")) << "no offer to open the PDF";
  EXPECT_FALSE(fs::exists(opened)) << "the PDF opened itself: " << slurp(opened);
  keys("Return");
  for (int i = 0; i < 300 && !fs::exists(opened); ++i) std::this_thread::sleep_for(100ms);
  EXPECT_NE(slurp(opened).find(print.string()), std::string::npos) << slurp(opened);
  stop();
  judge(pdf, epub, openings);
}
