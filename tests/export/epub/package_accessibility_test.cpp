// The package document claims visual access (and alternative text) only for a book with
// pictures whose accessibility audit finds nothing blocking.
#include <gtest/gtest.h>

#include "src/export/epub/package_documents.hpp"

namespace sorvel::exporting {
namespace {

TEST(PackageAccessibility, VisualAccessFollowsTheAudit) {
  model::Book book;
  book.metadata.title = "Sea";
  const std::vector<ChapterDocument> documents;
  PackageContents contents;
  contents.documents = &documents;
  contents.images = {model::ImageAsset{"p1", "p1.png", "image/png", "A gull", std::nullopt, std::nullopt}};
  struct Case {
    const char* language;
    bool visual;
  };
  for (const Case c : {Case{"en-GB", true}, Case{"", false}, Case{"not a tag!", false}}) {
    book.metadata.language = c.language;
    const auto opf = write_package_document(book, contents);
    EXPECT_NE(opf.find("<meta property=\"schema:accessMode\">textual</meta>"), std::string::npos);
    EXPECT_EQ(opf.find("<meta property=\"schema:accessMode\">visual</meta>") != std::string::npos, c.visual) << c.language;
    EXPECT_EQ(opf.find("alternativeText") != std::string::npos, c.visual) << c.language;
  }
}

// The ISBN line follows presence: the ebook's own ISBN when the book has one, even an empty one,
// else the book's.
TEST(PackageIdentifiers, TheEbookIsbnWhenPresentElseTheBooks) {
  model::Book book;
  book.metadata.title = "Sea";
  const std::vector<ChapterDocument> documents;
  PackageContents contents;
  contents.documents = &documents;
  auto isbn_line = [&] {
    const auto opf = write_package_document(book, contents);
    const auto at = opf.find("<dc:identifier>urn:isbn:");
    return at == std::string::npos ? std::string("-") : opf.substr(at, opf.find('\n', at) - at);
  };
  EXPECT_EQ(isbn_line(), "-");
  book.metadata.isbn = "";
  EXPECT_EQ(isbn_line(), "<dc:identifier>urn:isbn:</dc:identifier>");
  book.metadata.isbn = "978-0-00-000000-2";
  book.metadata.edition_isbns.emplace();
  EXPECT_EQ(isbn_line(), "<dc:identifier>urn:isbn:978-0-00-000000-2</dc:identifier>");
  book.metadata.edition_isbns->ebook = "978&1";
  EXPECT_EQ(isbn_line(), "<dc:identifier>urn:isbn:978&amp;1</dc:identifier>");
}

}  // namespace
}  // namespace sorvel::exporting
