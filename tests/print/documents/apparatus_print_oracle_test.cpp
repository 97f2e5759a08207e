// The apparatus in the printed book: citations set as numbered notes, the bibliography and the
// index before the book's notes, and each index locator naming the page its marked words really landed
// on, as poppler's pdftotext reads the PDF.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include "src/export/print/driver/document_builder.hpp"
#include "src/export/print/driver/pdf_export.hpp"
#include "src/persistence/apparatus/apparatus_store.hpp"
#include "tests/print/book_fixtures.hpp"
#include "tests/print/printed_blocks.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

namespace fs = std::filesystem;

using test_support::run;

class PrintApparatus : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("sorvel-print-apparatus-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "book" / "assets");
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path project() const { return root_ / "book"; }

  // Page by page text of the exported bytes, pages counted from 1 (index 0 stays empty).
  std::vector<std::string> pages_of(const std::string& bytes) {
    const fs::path pdf = root_ / "out.pdf";
    std::ofstream(pdf, std::ios::binary) << bytes;
    std::string text = run("pdftotext -layout '" + pdf.string() + "' -");
    std::vector<std::string> pages{""};
    std::size_t at = 0;
    for (std::size_t form; (form = text.find('\f', at)) != std::string::npos; at = form + 1)
      pages.push_back(text.substr(at, form - at));
    return pages;
  }

  static std::size_t page_holding(const std::vector<std::string>& pages, const std::string& needle) {
    for (std::size_t p = 1; p < pages.size(); ++p)
      if (pages[p].find(needle) != std::string::npos) return p;
    return 0;
  }

  fs::path root_;
};

std::vector<model::Chapter*> chapters_of(model::Book& book) {
  std::vector<model::Chapter*> out;
  for (auto& section : book.sections) {
    if (auto* chapter = std::get_if<model::Chapter>(&section)) out.push_back(chapter);
  }
  return out;
}

// Appends a space and the run to the chapter's paragraph of that position.
void mark_in(model::Chapter& chapter, std::size_t paragraph, model::TextRun run, bool spaced = true) {
  std::size_t seen = 0;
  for (auto& node : chapter.nodes) {
    auto* p = std::get_if<model::Paragraph>(&node);
    if (!p || seen++ < paragraph) continue;
    if (spaced) {
      p->runs.push_back(model::TextRun{});
      p->runs.back().text = " ";
    }
    p->runs.push_back(std::move(run));
    return;
  }
}

model::TextRun run_of(std::string text) {
  model::TextRun run;
  run.text = std::move(text);
  return run;
}

model::Book annotated_novel() {
  test_support::NovelShape shape;
  shape.chapters = 3;
  shape.words = 6000;
  shape.pictures = false;
  auto book = test_support::generated_novel(shape);
  auto chapters = chapters_of(book);
  mark_in(*chapters[0], 1, run_of("Quayside"));
  auto cite = run_of("[cite]");
  cite.citation_ref = "c1";
  mark_in(*chapters[0], 1, cite, false);
  auto first = run_of("Zanzibarine");
  first.index_ref = "m1";
  mark_in(*chapters[1], 0, first);
  auto second = run_of("Kettleworth");
  second.index_ref = "m2";
  mark_in(*chapters[2], 3, second);
  auto sub = run_of("Lanternmarch");
  sub.index_ref = "m3";
  mark_in(*chapters[2], 0, sub);
  model::EndnoteNode endnote;
  endnote.id = "en-1";
  endnote.marker = "1";
  endnote.content = "An endnote that the notes section gathers.";
  endnote.placement = std::string("book_end");
  chapters[2]->nodes.emplace_back(endnote);
  return book;
}

model::ApparatusFile annotated_apparatus() {
  model::ApparatusFile apparatus;
  apparatus.style = model::CitationStyle::ChicagoNote;
  model::Source source;
  source.id = "s1";
  source.title = "Tidal Ledgers of the North";
  source.authors.push_back({std::string("Marlow"), std::string("Edith"), std::nullopt});
  source.publisher = "Harbour Press";
  source.issued_year = 1921;
  apparatus.sources.push_back(source);
  apparatus.citations.push_back({"c1", "s1", std::string("14"), std::nullopt, std::nullopt, std::nullopt, false});
  auto mark = [](std::string id, std::string entry) {
    model::IndexMark m;
    m.id = std::move(id);
    m.entry = std::move(entry);
    return m;
  };
  apparatus.index_marks.push_back(mark("m1", "Harbour"));
  apparatus.index_marks.push_back(mark("m2", "Harbour"));
  auto lanterns = mark("m3", "Harbour");
  lanterns.subentry = "lanterns";
  apparatus.index_marks.push_back(lanterns);
  auto see = mark("m4", "Port");
  see.see = "Harbour";
  apparatus.index_marks.push_back(see);
  apparatus.index_marks.push_back(mark("m5", "Quay"));  // occurs nowhere: no locator, no line
  return apparatus;
}

TEST_F(PrintApparatus, TheIndexNamesThePagesItsMarksLandedOnBetweenTheBibliographyAndTheNotes) {
  auto book = annotated_novel();
  ASSERT_TRUE(persistence::save_apparatus_file(project(), annotated_apparatus()));
  auto exported = run_pdf_export({book, project()});
  ASSERT_TRUE(exported) << exported.error();
  auto pages = pages_of(exported->bytes);
  ASSERT_GT(pages.size(), 6u);

  // Where the marked words are, by the PDF's own text, and the folio printed on those pages.
  std::vector<std::string> labels;
  for (const char* word : {"Zanzibarine", "Kettleworth", "Lanternmarch"}) {
    std::size_t page = page_holding(pages, word);
    ASSERT_GT(page, 0u) << word;
    ASSERT_LE(page, exported->pages.size());
    labels.push_back(exported->pages[page - 1].label);
    EXPECT_FALSE(labels.back().empty()) << word;
  }
  ASSERT_NE(labels[0], labels[1]) << "the fixture must put the two marks on different pages";

  const std::size_t index_page = page_holding(pages, "Harbour, ");
  ASSERT_GT(index_page, 0u);
  const std::string& index = pages[index_page];
  EXPECT_NE(index.find("Harbour, " + labels[0] + ", " + labels[1]), std::string::npos) << index;
  EXPECT_NE(index.find("lanterns, " + labels[2]), std::string::npos) << index;
  // The sub-entry is set in under its term, not flush with it as a term of its own.
  const auto column = [&](const std::string& text) {
    const auto at = index.find(text);
    return at == std::string::npos ? std::string::npos : at - (index.rfind('\n', at) + 1);
  };
  EXPECT_GT(column("lanterns, "), column("Harbour, ")) << index;
  EXPECT_NE(index.find("Port. See Harbour"), std::string::npos) << index;
  EXPECT_EQ(index.find("Quay"), std::string::npos) << index;
  EXPECT_NE(index.find("H\n"), std::string::npos) << "letter heading\n" << index;

  // The citation is a numbered note at the foot of its page; the bibliography, the index and the
  // book's notes close the book in that order.
  std::size_t cited = page_holding(pages, "Quayside");
  ASSERT_GT(cited, 0u);
  EXPECT_NE(pages[cited].find("Quayside1"), std::string::npos) << pages[cited];
  EXPECT_EQ(pages[cited].find("[cite]"), std::string::npos) << pages[cited];
  EXPECT_NE(pages[cited].find("Tidal Ledgers of the North"), std::string::npos) << pages[cited];
  std::size_t notes = page_holding(pages, "An endnote that the notes section gathers");
  std::size_t bibliography = page_holding(pages, "Marlow, Edith");
  ASSERT_GT(bibliography, 0u);
  EXPECT_NE(pages[bibliography].find("Bibliography"), std::string::npos) << pages[bibliography];
  EXPECT_GT(index_page, bibliography);
  EXPECT_GT(notes, index_page);
  EXPECT_EQ(notes, pages.size() - 1) << "the notes are the last page";
}

TEST_F(PrintApparatus, AnApparatusOfUncitedSourcesLeavesTheBookAsItIs) {
  test_support::NovelShape shape;
  shape.chapters = 2;
  shape.words = 1500;
  shape.pictures = false;
  auto book = test_support::generated_novel(shape);
  auto plain = run_pdf_export({book, project()});
  ASSERT_TRUE(plain) << plain.error();

  model::ApparatusFile apparatus;
  model::Source source;
  source.id = "s1";
  source.title = "Never Cited";
  apparatus.sources.push_back(source);
  ASSERT_TRUE(persistence::save_apparatus_file(project(), apparatus));
  auto with_sources = run_pdf_export({book, project()});
  ASSERT_TRUE(with_sources) << with_sources.error();
  EXPECT_EQ(with_sources->pages.size(), plain->pages.size());
  auto pages = pages_of(with_sources->bytes);
  EXPECT_EQ(page_holding(pages, "Never Cited"), 0u);
  EXPECT_EQ(page_holding(pages, "References"), 0u);
}

// One pass of the document build applies the project's apparatus itself: the index lists the
// pages it is handed for each mark (none on a first pass), and the book's notes close the book.
TEST_F(PrintApparatus, ABuildPassListsTheIndexPagesItIsHanded) {
  auto book = annotated_novel();
  ASSERT_TRUE(persistence::save_apparatus_file(project(), annotated_apparatus()));
  PictureSource pictures(project(), book.assets);
  auto pass = [&](std::optional<domain::apparatus::IndexMarkPageMaps> maps) {
    auto built = build_pdf_document(
        BuildRequest{.book = book, .project_folder = project(), .index_page_maps = std::move(maps), .pictures = pictures});
    EXPECT_TRUE(built) << built.error();
    auto bytes = pdfwriter::save_pdf_document(*built->document);
    EXPECT_TRUE(bytes);
    return pages_of(*bytes);
  };
  const auto first = pass(std::nullopt);
  const std::size_t listed = page_holding(first, "Port. See Harbour");
  ASSERT_GT(listed, 0u);
  EXPECT_EQ(first[listed].find("Harbour, "), std::string::npos) << "a first pass knows no pages\n" << first[listed];

  domain::apparatus::IndexMarkPageMaps maps;
  maps.labels = {{"m1", "xlii"}, {"m2", "77"}, {"m3", "80"}};
  maps.page_numbers = {{"m1", 3}, {"m2", 70}, {"m3", 73}};
  const auto second = pass(maps);
  const std::size_t index = page_holding(second, "Harbour, xlii, 77");
  ASSERT_GT(index, 0u);
  EXPECT_NE(second[index].find("lanterns, 80"), std::string::npos) << second[index];
  EXPECT_EQ(page_holding(second, "An endnote that the notes section gathers"), second.size() - 1);
}

// The back matter's own text is set in faces loaded for it: a bibliography entry in a script the
// chapters never use prints in that script's face, not as missing glyphs or a refused export.
TEST_F(PrintApparatus, TheBackMatterIsSetInTheFacesItsOwnTextNeeds) {
  test_support::NovelShape shape;
  shape.chapters = 2;
  shape.words = 800;
  shape.pictures = false;
  auto book = test_support::generated_novel(shape);
  model::ApparatusFile apparatus;
  model::Source source;
  source.id = "s1";
  source.title = "\u0938\u092E\u0941\u0926\u094D\u0930 \u0915\u0940 \u0915\u0925\u093E";
  source.authors.push_back({std::string("Rao"), std::string("Meera"), std::nullopt});
  apparatus.sources.push_back(source);
  apparatus.citations.push_back({"c1", "s1", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false});
  ASSERT_TRUE(persistence::save_apparatus_file(project(), apparatus));
  auto exported = run_pdf_export({book, project()});
  ASSERT_TRUE(exported) << exported.error();
  const fs::path pdf = root_ / "faces.pdf";
  std::ofstream(pdf, std::ios::binary) << exported->bytes;
  EXPECT_NE(run("pdffonts '" + pdf.string() + "'").find("Devanagari"), std::string::npos)
      << run("pdffonts '" + pdf.string() + "'");
  auto pages = pages_of(exported->bytes);
  EXPECT_GT(page_holding(pages, "Rao, Meera"), 0u);
}

// The index runs down the page at the page's own measure, however long it is: a page turn
// opens a new page, never a second column beside the first.
TEST_F(PrintApparatus, ALongIndexRunsDownThePageAtItsFullMeasure) {
  auto book = annotated_novel();
  auto apparatus = annotated_apparatus();
  auto chapters = chapters_of(book);
  for (int n = 0; n < 90; ++n) {
    char term[16];
    std::snprintf(term, sizeof term, "Tern%03d", n);
    auto marked = run_of(std::string("Marked") + term);
    marked.index_ref = std::string("long-") + term;
    mark_in(*chapters[0], 2, marked);
    model::IndexMark mark;
    mark.id = *marked.index_ref;
    mark.entry = term;
    apparatus.index_marks.push_back(mark);
  }
  ASSERT_TRUE(persistence::save_apparatus_file(project(), apparatus));
  auto exported = run_pdf_export({book, project()});
  ASSERT_TRUE(exported) << exported.error();
  auto pages = pages_of(exported->bytes);
  const std::size_t first = page_holding(pages, "Tern000, ");
  ASSERT_GT(first, 0u);
  const std::string pdf = (root_ / "out.pdf").string();
  double entry_right = 0;
  for (const auto& [text, box] : test_support::every_word_box(pdf, static_cast<int>(first))) {
    if (text.rfind("Tern", 0) == 0) entry_right = std::max(entry_right, box.x_min);
  }
  const auto size = run("pdfinfo -f " + std::to_string(first) + " -l " + std::to_string(first) + " '" + pdf + "'");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(size, found, std::regex(R"(size:\s+([0-9.]+) x)")));
  EXPECT_LT(entry_right, std::stod(found[1]) * 0.4) << "every entry starts in the left part of the page";
}

}  // namespace
}  // namespace sorvel::print
