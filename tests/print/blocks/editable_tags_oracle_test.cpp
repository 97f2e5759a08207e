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

  // How many folio layers the PDF tags.
  std::size_t tagged_folios(const std::string& bytes) {
    const fs::path pdf = root_ / "tags.pdf", qdf = root_ / "tags.qdf";
    std::ofstream(pdf, std::ios::binary) << bytes;
    run("qpdf --qdf --object-streams=disable '" + pdf.string() + "' '" + qdf.string() + "'");
    std::ifstream in(qdf, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t count = 0;
    for (auto at = text.find("/SorvelEdit-@folio BMC"); at != std::string::npos;
         at = text.find("/SorvelEdit-@folio BMC", at + 1))
      ++count;
    return count;
  }

  fs::path root_;
};

TEST_F(EditableTags, AnExportTagsOnlyWhenAPageObjectIsAnchored) {
  auto book = test_support::short_novel(2, 900);
  model::PrintPageSource folio;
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
  PdfExportRequest first(book, root_ / "book");
  first.preview = true;
  auto learnt = run_pdf_export(first);
  ASSERT_TRUE(learnt) << learnt.error();
  PdfExportRequest again(book, root_ / "book");
  again.preview = true;
  again.known_facts = learnt->facts;
  auto tagged = run_pdf_export(again);
  ASSERT_TRUE(tagged) << tagged.error();
  EXPECT_EQ(tagged->passes, 1u);
  EXPECT_GT(tagged_folios(tagged->bytes), 1u);
}

}  // namespace
}  // namespace sorvel::print
