// The marked-content tags the page preview finds the movable layers by, read from the PDF's
// content streams as qpdf writes them out: a preview that knows its pages tags them, and an
// export only when one of its page objects is anchored to a chapter.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "src/export/print/driver/pdf_export.hpp"
#include "tests/print/book_fixtures.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

namespace fs = std::filesystem;
using test_support::run;

class EditableTags : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("sorvel-editable-tags-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "book" / "assets");
  }
  void TearDown() override { fs::remove_all(root_); }

  // How many layers of the name the PDF tags, in its content streams as qpdf writes them out.
  std::size_t tagged(const std::string& bytes, const std::string& name) {
    const fs::path pdf = root_ / "tags.pdf", qdf = root_ / "tags.qdf";
    std::ofstream(pdf, std::ios::binary) << bytes;
    run("qpdf --qdf --object-streams=disable '" + pdf.string() + "' '" + qdf.string() + "'");
    std::ifstream in(qdf, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string tag = "/SorvelEdit-" + name + " BMC";
    std::size_t count = 0;
    for (auto at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1)) ++count;
    return count;
  }
  std::size_t tagged_folios(const std::string& bytes) { return tagged(bytes, "@folio"); }

  // A preview that knows its pages, as the page preview runs it the second time.
  Result<PdfExportResult> tagged_preview(const model::Book& book) {
    PdfExportRequest first(book, root_ / "book");
    first.preview = true;
    auto learnt = run_pdf_export(first);
    if (!learnt) return learnt;
    PdfExportRequest again(book, root_ / "book");
    again.preview = true;
    again.known_facts = learnt->facts;
    return run_pdf_export(again);
  }

  fs::path root_;
};

TEST_F(EditableTags, AnExportTagsOnlyWhenAPageObjectIsAnchored) {
  auto book = test_support::short_novel(2, 900);
  model::PrintPageObject::Source folio;
  folio.id = "@folio";
  folio.page = 3;
  book.export_settings.print.page_objects = {folio};
  auto plain = run_pdf_export({book, root_ / "book"});
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(tagged_folios(plain->bytes), 0u);
  EXPECT_TRUE(plain->regions.empty()) << "nothing tagged, no editable regions";

  folio.anchor = model::PlacementAnchor{"chapter/chapter-2", 0};
  book.export_settings.print.page_objects = {folio};
  auto anchored = run_pdf_export({book, root_ / "book"});
  ASSERT_TRUE(anchored) << anchored.error();
  EXPECT_GT(tagged_folios(anchored->bytes), 1u);
  // The export hands back the editable regions it tagged, each block's part on its page.
  ASSERT_FALSE(anchored->regions.empty());
  EXPECT_TRUE(std::any_of(anchored->regions.begin(), anchored->regions.end(),
                          [](const BlockPageSpan& region) { return region.page > 1 && !region.block_id.empty(); }));
}

TEST_F(EditableTags, APreviewThatKnowsItsPagesTagsThem) {
  const auto book = test_support::short_novel(2, 900);
  auto tagged = tagged_preview(book);
  ASSERT_TRUE(tagged) << tagged.error();
  EXPECT_EQ(tagged->passes, 1u);
  EXPECT_GT(tagged_folios(tagged->bytes), 1u);
}

// A page break turns the page and is nothing on it: no tagged layer, no region to select, while
// the blocks on either side of it are both.
TEST_F(EditableTags, APageBreakIsNoBlockOfThePage) {
  auto book = test_support::short_novel(1, 300);
  model::Chapter* chapter = nullptr;
  for (auto& section : book.sections)
    if (!chapter) chapter = std::get_if<model::Chapter>(&section);
  ASSERT_TRUE(chapter);
  ASSERT_GE(chapter->nodes.size(), 2u);
  model::SceneBreak page_break;
  page_break.id = "qzbreak";
  page_break.style_variant = "page";
  chapter->nodes.insert(chapter->nodes.begin() + 1, page_break);
  const auto id_of = [&](std::size_t n) {
    return std::visit([](const auto& block) { return block.id; },
                      static_cast<const model::ContentNodeVariant&>(chapter->nodes[n]));
  };
  const std::string before = id_of(0), after = id_of(2);
  auto preview = tagged_preview(book);
  ASSERT_TRUE(preview) << preview.error();
  EXPECT_EQ(tagged(preview->bytes, "qzbreak"), 0u);
  EXPECT_GT(tagged(preview->bytes, before), 0u);
  EXPECT_GT(tagged(preview->bytes, after), 0u);
  std::uint32_t before_page = 0, after_page = 0;
  for (const auto& region : preview->regions) {
    EXPECT_NE(region.block_id, "qzbreak");
    if (region.block_id == before && before_page == 0) before_page = region.page;
    if (region.block_id == after && after_page == 0) after_page = region.page;
  }
  ASSERT_GT(before_page, 0u);
  EXPECT_GT(after_page, before_page) << "the block after the break opens a new page";
}

}  // namespace
}  // namespace sorvel::print
