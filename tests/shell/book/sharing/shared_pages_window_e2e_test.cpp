// A series' shared page in the real window under a virtual display, from an empty home by real
// keys: the author's bio written as back matter of one book is shared from the series panel,
// added to the series' second book, edited there and the shared page updated from it, every book
// brought up to date, and the second book's page made a page of its own again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "json/text.hpp"
#include "model/book/book.hpp"
// After the model: Xlib defines macros (Bool, None...) that its headers would meet.
#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;
namespace json = sorvel::json;
namespace model = sorvel::model;

namespace {

class SharedPages : public WritingRoom {
 protected:
  model::Book book_at(const fs::path& project) {
    auto book = model::deserialize_book(slurp(project / "book.json"));
    EXPECT_TRUE(book) << (book ? "" : book.error());
    return book ? *book : model::Book{};
  }
  // The book's back-matter pages.
  std::vector<model::BackMatterBlock> pages(const fs::path& project) {
    std::vector<model::BackMatterBlock> found;
    for (const auto& section : book_at(project).sections)
      if (const auto* page = std::get_if<model::BackMatterBlock>(&section)) found.push_back(*page);
    return found;
  }
  static std::string text_of(const model::BackMatterBlock& page) {
    std::string text;
    for (const auto& node : page.nodes)
      if (const auto* p = std::get_if<model::Paragraph>(&node))
        for (const auto& run : p->runs) text += run.text;
    return text;
  }
  fs::path shared_file() { return dir_ / "home" / ".sorvel" / "shared-blocks.json"; }
  // Waits until the page's status line says something holding `words`.
  bool wait_said(const std::string& words, std::chrono::seconds limit = 60s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      if (page_value("seriesSaid").find(words) != std::string::npos) return true;
      std::this_thread::sleep_for(50ms);
    }
    ADD_FAILURE() << "the panel never said “" << words << "”; it says " << page_value("seriesSaid");
    return false;
  }
};

TEST_F(SharedPages, AnAuthorBioIsSharedAddedUpdatedAndSyncedAcrossTheSeries) {
  // Whether the closed page list shows its words whole, then the hint shown beside it.
  const auto page_list_shown = [&] {
    return ask_page(
        "(() => { const list = document.getElementById('shared-page');"
        " const words = list.options[list.selectedIndex]?.text ?? '';"
        " const pen = document.createElement('canvas').getContext('2d');"
        " pen.font = getComputedStyle(list).font;"
        " const hint = document.getElementById('shared-page-hint');"
        " return `${pen.measureText(words).width <= list.clientWidth - 24 ? 'whole' : `cut: ${words}`}|${"
        "hint && !hint.hidden && hint.getClientRects().length ? hint.textContent : ''}`; })()");
  };
  start_on_shelf();
  // The first book, with the author's bio as its last page: a new section, renamed, written,
  // and made back matter in the inspector.
  ASSERT_TRUE(make_book_on_shelf("Harbour Lights"));
  const fs::path first = dir_ / "home" / "Sorvel" / "Harbour-Lights.bookproj";
  ASSERT_TRUE(fs::exists(first / "book.json"));
  keys("ctrl+shift+n");
  keys("F2");
  ASSERT_TRUE(wait_focus("New title"));
  keys("ctrl+a");
  type("About the Author");
  keys("Return F6");
  type("Ann Lee keeps a lighthouse and writes about the sea.");
  keys("F6");
  ASSERT_TRUE(wait_focus("BUTTON#section-kind"));
  keys("b Return");  // "Back matter", found by its first letter and chosen
  save_and_wait(first / "book.json");
  ASSERT_EQ(pages(first).size(), 1u) << slurp(first / "book.json");
  EXPECT_EQ(pages(first)[0].title, std::string("About the Author"));
  keys("Escape");
  ASSERT_TRUE(focus_on("← Shelf"));
  keys("Return");

  // A series of this book and a new one.
  ASSERT_TRUE(focus_on("series-open"));
  keys("Return");
  ASSERT_TRUE(wait_page("seriesPanel", "open"));
  ASSERT_TRUE(focus_on("series-new-name"));
  type("Tides");
  keys("Return");
  ASSERT_TRUE(wait_page("series", "Tides: "));
  // With no book yet, the closed page list shows its words whole and what to do stands beside it.
  EXPECT_EQ(page_list_shown(), "whole|Add a book to the series first.");
  ASSERT_TRUE(focus_on("series-add-shelf"));  // the shelf's only book is chosen
  keys("Return");
  ASSERT_TRUE(wait_page("series", "Tides: Harbour Lights"));
  ASSERT_TRUE(focus_on("series-book-name"));
  type("Salt Road");
  keys("Return");
  ASSERT_TRUE(wait_page("series", "Tides: Harbour Lights|Salt Road"));
  const fs::path second = dir_ / "home" / "Sorvel" / "Salt-Road.bookproj";
  ASSERT_TRUE(fs::exists(second / "book.json"));

  // Shared under a name of the author's, asked in the page's own dialog.
  ASSERT_TRUE(wait_page("sharedPage", "Harbour Lights: About the Author"));
  ASSERT_TRUE(focus_on("shared-promote"));
  keys("Return");
  ASSERT_TRUE(wait_focus("Name of the shared page"));
  type("Author bio");  // over the proposed name, which is selected
  shot("shared-page-name.png");
  keys("Return");
  ASSERT_TRUE(wait_page("sharedPages", "Author bio in Harbour Lights"));
  ASSERT_TRUE(wait_said("is shared"));
  auto stored = json::parse(slurp(shared_file()));
  ASSERT_TRUE(stored && stored->size() == 1u) << slurp(shared_file());
  const std::string block_id = (*stored)[0]["id"].as_string();
  EXPECT_EQ((*stored)[0]["name"].as_string(), "Author bio");
  ASSERT_EQ(pages(first).size(), 1u);
  EXPECT_EQ(pages(first)[0].shared_block_id, block_id);

  // Added to the second book, which then holds the bio's text as a page of its own.
  ASSERT_TRUE(focus_on("shared-book"));
  keys("s");  // "Salt Road", by its first letter
  ASSERT_TRUE(wait_page("sharedPage", "Salt Road: "));
  // The same for a book with no back-matter page ("No back-matter page yet: add one in the book's…").
  EXPECT_EQ(page_list_shown(),
            "whole|Add a back-matter page in the book\u2019s outline, then share it here.");
  ASSERT_TRUE(focus_on("shared-add-0"));
  keys("Return");
  ASSERT_TRUE(wait_page("sharedPages", "Author bio in Harbour Lights, Salt Road"))
      << page_value("seriesSaid");
  ASSERT_TRUE(wait_said("is now a page of “Salt Road”"));
  shot("shared-page-added.png");
  ASSERT_EQ(pages(second).size(), 1u) << slurp(second / "book.json");
  EXPECT_EQ(pages(second)[0].shared_block_id, block_id);
  EXPECT_EQ(pages(second)[0].title, std::string("About the Author"));
  EXPECT_EQ(text_of(pages(second)[0]), "Ann Lee keeps a lighthouse and writes about the sea.");
  EXPECT_NE(pages(second)[0].id, pages(first)[0].id);

  // The bio corrected in the second book: opened from its shelf card, the word replaced.
  ASSERT_TRUE(focus_on("Open", "shift+Tab"));
  keys("Return");
  ASSERT_TRUE(wait_page("room", "open"));
  ASSERT_TRUE(wait_title("^(Salt Road|Harbour Lights) — Sorvel$", 60s));
  const bool in_second = wait_title("^Salt Road — Sorvel$", 1s);
  const fs::path edited = in_second ? second : first, other = in_second ? first : second;
  keys("ctrl+shift+f");
  type("lighthouse");
  ASSERT_TRUE(wait_page("findCount", "1 match"));
  keys("Tab Tab Tab Tab");
  type("lightship");
  keys("Tab Tab Return");
  ASSERT_TRUE(wait_page("findCount", "Replaced 1"));
  save_and_wait(edited / "book.json");
  EXPECT_EQ(text_of(pages(edited)[0]), "Ann Lee keeps a lightship and writes about the sea.");
  keys("Escape");
  ASSERT_TRUE(focus_on("← Shelf"));
  keys("Return");

  // The shared page updated from the edited book, then every book brought up to date.
  const std::string edited_title = in_second ? "Salt Road" : "Harbour Lights";
  ASSERT_TRUE(focus_on("shared-book"));
  keys(in_second ? "s" : "h");
  ASSERT_TRUE(wait_page("sharedPage", edited_title + ": About the Author"));
  ASSERT_TRUE(focus_on("shared-push"));
  keys("Return");
  ASSERT_TRUE(wait_said("now holds the text of “" + edited_title + "”"));
  ASSERT_TRUE(focus_on("shared-sync"));
  keys("Return");
  ASSERT_TRUE(wait_page("sharedSynced", "1/2")) << page_value("seriesSaid");
  ASSERT_TRUE(wait_said("already matches"));
  shot("shared-pages-synced.png");
  EXPECT_EQ(text_of(pages(other)[0]), "Ann Lee keeps a lightship and writes about the sea.");
  EXPECT_EQ(text_of(pages(edited)[0]), "Ann Lee keeps a lightship and writes about the sea.");
  EXPECT_EQ(pages(other)[0].shared_block_id, block_id);
  stored = json::parse(slurp(shared_file()));
  ASSERT_TRUE(stored && stored->size() == 1u);
  EXPECT_NE(slurp(shared_file()).find("lightship"), std::string::npos);

  // The second book's page made its own again after a warning: it keeps its text.
  ASSERT_TRUE(focus_on("shared-book"));
  keys("s");
  ASSERT_TRUE(wait_page("sharedPage", "Salt Road: About the Author"));
  ASSERT_TRUE(focus_on("shared-detach"));
  keys("Return");
  ASSERT_TRUE(wait_focus("Keep sharing"));  // a warning starts on keeping things as they are
  shot("shared-page-stop-sharing.png");
  ASSERT_TRUE(focus_on("Stop sharing", "shift+Tab"));
  keys("Return");
  ASSERT_TRUE(wait_page("sharedPages", "Author bio in Harbour Lights")) << page_value("seriesSaid");
  ASSERT_EQ(pages(second).size(), 1u);
  EXPECT_FALSE(pages(second)[0].shared_block_id.has_value());
  EXPECT_EQ(text_of(pages(second)[0]), "Ann Lee keeps a lightship and writes about the sea.");
  EXPECT_EQ(pages(first)[0].shared_block_id, block_id);

  const std::string extent = page_value("extent");
  EXPECT_NE(extent.find(" in 1280x800"), std::string::npos) << extent;
  EXPECT_EQ(extent.substr(0, 4), "1280") << "the shelf is wider than the window: " << extent;
}

}  // namespace
