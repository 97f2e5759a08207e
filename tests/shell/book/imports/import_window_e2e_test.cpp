// The Import panel in the real window under a virtual display, driven by real key events: pasted
// text, a changed manuscript re-imported, and manuscripts chosen in the file dialog (a Scrivener
// project by its .scrivx, a book folder by its book.json) read, reviewed and added by keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "model/book/book.hpp"
// After the model: Xlib defines macros (Bool, None...) that its headers would meet.
#include "tests/shell/room_fixture.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace sorvel::testing::room;
namespace model = sorvel::model;

namespace {

class ImportWindow : public WritingRoom {
 protected:
  // A new book opened in the room with the Import panel shown (the pasted text has the focus).
  fs::path open_with_import_panel(const std::string& name) {
    fs::create_directories(dir_ / "books");
    const fs::path book = project(invoke(
        "create_project", "{\"name\":\"" + name + "\",\"parentDir\":\"" + (dir_ / "books").string() + "\"}"));
    open(book, name);
    keys("ctrl+alt+4");
    EXPECT_TRUE(wait_page("panel", "Import"));
    return book;
  }
  // From the pasted text back to "Choose a file…", then the file chosen in the dialog.
  void choose_in_dialog(const fs::path& file) {
    keys("shift+Tab Return");
    WritingRoom::choose_in_dialog("Choose a manuscript", file);
  }
  // Waits until the book file holds `text`, then reads it.
  model::Book book_holding(const fs::path& book, const std::string& text) {
    for (int i = 0; i < 600 && slurp(book / "book.json").find(text) == std::string::npos; ++i)
      std::this_thread::sleep_for(100ms);
    auto read = model::deserialize_book(slurp(book / "book.json"));
    EXPECT_TRUE(read) << (read ? "" : read.error());
    return read ? *read : model::Book{};
  }
};

std::vector<std::string> section_titles(const model::Book& book) {
  std::vector<std::string> titles;
  for (const auto& section : book.sections) {
    if (const auto* chapter = std::get_if<model::Chapter>(&section))
      titles.push_back("chapter " + chapter->title);
    else if (const auto* part = std::get_if<model::Part>(&section))
      titles.push_back("part " + part->title);
  }
  return titles;
}

}  // namespace

// Pasted text read in the Import panel and added to the open book: the new chapter is in the
// book file once the author confirms.
TEST_F(ImportWindow, ImportsPastedTextIntoTheOpenBook) {
  fs::create_directories(dir_ / "books");
  const fs::path book = project(invoke(
      "create_project", "{\"name\":\"Import Book\",\"parentDir\":\"" + (dir_ / "books").string() + "\"}"));
  const fs::path book_json = book / "book.json";
  open(book, "Import Book");
  keys("ctrl+alt+4");
  ASSERT_TRUE(wait_page("panel", "Import"));
  type("CHAPTER ONE");
  keys("Return");
  type("Pasted words arrive.");
  keys("Tab Return");
  ASSERT_TRUE(wait_page("importReviewed", "1"));  // read, and "Add to this book" has the focus
  shot("import-panel.png");
  keys("Return");
  for (int i = 0; i < 600 && slurp(book_json).find("Pasted words arrive.") == std::string::npos; ++i)
    std::this_thread::sleep_for(100ms);
  const auto after = model::deserialize_book(slurp(book_json));
  ASSERT_TRUE(after);
  ASSERT_FALSE(after->sections.empty());
  const auto& chapter = std::get<model::Chapter>(after->sections.back());
  EXPECT_EQ(chapter.title, "CHAPTER ONE");
  EXPECT_EQ(std::get<model::Paragraph>(chapter.nodes.at(0)).runs.at(0).text, "Pasted words arrive.");
  stop();
}

// Re-import from the Import panel: the manuscript the book was last imported from has changed
// (a DOCX written by pandoc now); the panel offers to review it, shows its chapters, and applies
// the checked ones by keys.
TEST_F(ImportWindow, ReimportsAChangedManuscriptFromTheImportPanel) {
  fs::create_directories(dir_ / "books");
  const fs::path book = project(invoke(
      "create_project", "{\"name\":\"Reimport Book\",\"parentDir\":\"" + (dir_ / "books").string() + "\"}"));
  const fs::path book_json = book / "book.json";
  const fs::path markdown = dir_ / "changed.md", docx = dir_ / "changed.docx";
  std::ofstream(markdown) << "# Chapter One\n\nThe editor's words arrive.\n\n# A Further Chapter\n\n"
                          << "More words follow here.\n";
  int status = 0;
  const auto made = run(
      "pandoc -f markdown -t docx -o " + quoted(docx.string()) + " " + quoted(markdown.string()), &status);
  ASSERT_EQ(status, 0) << made;
  // The book came from that file, before it changed.
  std::ofstream(book / "reimport-source.json")
      << "{\"path\":\"" << docx.string() << "\",\"format\":\"docx\",\"modifiedMs\":1}";

  open(book, "Reimport Book");
  keys("ctrl+alt+4");
  ASSERT_TRUE(wait_page("panel", "Import"));
  ASSERT_TRUE(wait_page("reimportOffered", "1"));
  keys("Tab Tab Return");  // from the pasted text, past "Read the pasted text", to "Review its changes"
  ASSERT_TRUE(wait_page("reimportReviewed", "1"));  // "Apply the checked chapters" has the focus
  shot("reimport-review.png");
  keys("Return");
  ASSERT_TRUE(wait_page("reimportApplied", "1"));
  const auto after = model::deserialize_book(slurp(book_json));
  ASSERT_TRUE(after);
  // The new book had no chapter: both of the manuscript's come in, in its order.
  std::vector<const model::Chapter*> chapters;
  for (const auto& section : after->sections)
    if (const auto* c = std::get_if<model::Chapter>(&section)) chapters.push_back(c);
  ASSERT_EQ(chapters.size(), 2u);
  EXPECT_EQ(chapters[0]->title, "Chapter One");
  ASSERT_EQ(chapters[0]->nodes.size(), 1u);
  EXPECT_EQ(std::get<model::Paragraph>(chapters[0]->nodes[0]).runs.at(0).text,
            "The editor\u2019s words arrive.");
  const auto* added = chapters[1];
  EXPECT_EQ(added->title, "A Further Chapter");
  stop();
}

// A Scrivener project chosen by its binder file: the Draft's folder becomes a part before its two
// documents, the research folder stays behind, and the chapters reach the book by keys.
TEST_F(ImportWindow, AddsAScrivenerProjectChosenInTheFileDialog) {
  const fs::path scriv = dir_ / "Harbour.scriv";
  fs::create_directories(scriv);
  std::ofstream(scriv / "Harbour.scrivx")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ScrivenerProject><Binder>"
         "<BinderItem UUID=\"D\" Type=\"DraftFolder\"><Title>Draft</Title><Children>"
         "<BinderItem UUID=\"F\" Type=\"Folder\"><Title>Act One</Title><Children>"
         "<BinderItem UUID=\"A\" Type=\"Text\"><Title>Arrival</Title></BinderItem>"
         "<BinderItem UUID=\"B\" Type=\"Text\"><Title>Storm</Title></BinderItem>"
         "</Children></BinderItem></Children></BinderItem>"
         "<BinderItem UUID=\"R\" Type=\"ResearchFolder\"><Title>Research</Title><Children>"
         "<BinderItem UUID=\"N\" Type=\"Text\"><Title>Notes</Title></BinderItem></Children></BinderItem>"
         "</Binder></ScrivenerProject>";
  for (const auto& [id, text] :
       {std::pair{"A", "The ferry came in at dawn."}, std::pair{"B", "Then the wind rose."}}) {
    fs::create_directories(scriv / "Files" / "Data" / id);
    std::ofstream(scriv / "Files" / "Data" / id / "content.rtf") << "{\\rtf1 " << text << "\\par}";
  }
  const fs::path book = open_with_import_panel("Scrivener Book");
  const std::size_t before = model::deserialize_book(slurp(book / "book.json"))->sections.size();
  choose_in_dialog(scriv / "Harbour.scrivx");
  ASSERT_TRUE(wait_page("importReviewed", "1"))
      << slurp(dir_ / "window.log");  // "Add to this book" has the focus
  shot("import-scrivener.png");
  keys("Return");
  const model::Book after = book_holding(book, "Then the wind rose.");
  auto titles = section_titles(after);
  ASSERT_GE(titles.size(), before + 3);
  titles.erase(titles.begin(), titles.end() - 3);
  EXPECT_EQ(titles, (std::vector<std::string>{"part Act One", "chapter Arrival", "chapter Storm"}));
  const auto& arrival = std::get<model::Chapter>(after.sections[after.sections.size() - 2]);
  EXPECT_EQ(std::get<model::Paragraph>(arrival.nodes.at(0)).runs.at(0).text, "The ferry came in at dawn.");
  stop();
}

// A book folder chosen by its book.json: the dropped book's chapter is added to the open book.
TEST_F(ImportWindow, AddsABookFolderChosenByItsBookFile) {
  const fs::path loose = dir_ / "loose";
  fs::create_directories(loose);
  std::ofstream(loose / "book.json")
      << R"({"id":"loose-book","metadata":{"title":"Loose","authorName":"","language":"en-GB"},)"
         R"("sections":[{"kind":"chapter","id":"lc1","title":"From The Folder","labels":[],)"
         R"("nodes":[{"kind":"paragraph","id":"lp1","runs":[{"text":"Carried over whole."}]}]}],)"
         R"("activeStyleProfileId":"","styleProfiles":[],"exportSettings":{"epub":{"includeTableOfContents":true},)"
         R"("print":{"pageSettings":{"trimWidthIn":5.5,"trimHeightIn":8.5,"marginTopIn":0.875,"marginBottomIn":0.875,)"
         R"("marginInsideIn":0.875,"marginOutsideIn":0.625},"includePageNumbers":true,"pageNumberPosition":"bottom_center",)"
         R"("includeRunningHeaders":false}},"assets":[],"createdAt":"","updatedAt":""})";
  const fs::path book = open_with_import_panel("Folder Book");
  choose_in_dialog(loose / "book.json");
  ASSERT_TRUE(wait_page("importReviewed", "1")) << slurp(dir_ / "window.log");
  keys("Return");
  const model::Book after = book_holding(book, "Carried over whole.");
  ASSERT_FALSE(after.sections.empty());
  const auto& added = std::get<model::Chapter>(after.sections.back());
  EXPECT_EQ(added.title, "From The Folder");
  EXPECT_EQ(std::get<model::Paragraph>(added.nodes.at(0)).runs.at(0).text, "Carried over whole.");
  stop();
}
