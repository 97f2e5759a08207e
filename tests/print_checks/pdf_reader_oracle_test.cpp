// The PDF reader on files that no one here wrote (LibreOffice, Ghostscript, cairo through
// rsvg-convert), judged by poppler's pdfinfo, and on damaged and hostile files, which must be
// refused with a sentence rather than crash or hang.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "src/domain/print_checks/pdf_reading/pdf_reader.hpp"
#include "src/domain/print_checks/pdf_reading/pdf_title_fixup.hpp"
#include "src/domain/qpdf_module/qpdf_functions.hpp"
#include "tests/support/files.hpp"

namespace sorvel::domain {
namespace {

namespace fs = std::filesystem;

// Runs PDFs through the reader and holds the answers against poppler's pdfinfo or against an exact
// refusal sentence. The fixture gives each test a scratch folder named by process id, made before
// the test and deleted after it. A test fills the folder with files from outside programs, or
// builds small PDFs as strings, then passes the bytes to the facts reader, the root-only page
// counter or the title fix-up. Results carry either a value or an error text, so a check that the
// result holds comes before its value is used.
class PdfReaderOracle : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("sorvel-pdf-reader-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The stream is a temporary that closes at the end of its statement, so the bytes are on disk
  // before the path is handed back and an outside program can open the file at once.
  fs::path write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return dir_ / name;
  }
  // Returns the shell's status, 0 on success; a program that is not installed gives a nonzero
  // status and so fails the caller's assertion.
  int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

  // pdfinfo's "Pages:" line, or -1.
  int poppler_pages(const fs::path& pdf) {
    std::string out = (dir_ / "pdfinfo.txt").string();
    int status = std::system(("pdfinfo '" + pdf.string() + "' > '" + out + "' 2>/dev/null").c_str());
    // A file pdfinfo refuses gives -1, which equals no real page count, so a reader that accepts
    // such a file fails the comparison.
    if (status != 0) return -1;
    std::string text = test_support::slurp(out);
    auto at = text.find("Pages:");
    // The 6 skips the letters of "Pages:", and atoi passes over the padding after it: "Pages:
    // 3" gives 3.
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 6);
  }

  fs::path dir_;
};

TEST_F(PdfReaderOracle, CountsPagesOfOutsideMakersAsPopplerDoes) {
  write("doc.txt", "First page of an outside document.\n");
  // soffice writes doc.pdf into its working folder, hence the cd; HOME points at the scratch
  // folder so that its profile lands there and not in the user's own.
  ASSERT_EQ(run("cd '" + dir_.string() + "' && HOME='" + dir_.string() +
                "' soffice --headless --convert-to pdf doc.txt"),
            0);
  // Each showpage ends a page and clears the current point, so every page needs its own moveto,
  // while the font set once stays in force.
  ASSERT_EQ(run("gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -o '" + (dir_ / "gs.pdf").string() +
                "' -c '/Helvetica findfont 12 scalefont setfont 72 720 moveto (one) show showpage "
                "72 720 moveto (two) show showpage 72 720 moveto (three) show showpage'"),
            0);
  write("pic.svg",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\"><text x=\"5\" "
        "y=\"50\">cairo</text></svg>");
  ASSERT_EQ(run("rsvg-convert -f pdf -o '" + (dir_ / "cairo.pdf").string() + "' '" +
                (dir_ / "pic.svg").string() + "'"),
            0);
  for (const char* name : {"doc.pdf", "gs.pdf", "cairo.pdf"}) {
    SCOPED_TRACE(name);
    auto bytes = test_support::slurp(dir_ / name);
    // Stops on a maker that left no output, so that this is not mistaken for a fault of the
    // reader.
    ASSERT_FALSE(bytes.empty());
    auto facts = read_pdf_facts(bytes, name);
    ASSERT_TRUE(facts) << facts.error();
    // The count is cast to int because the pdfinfo side can be -1.
    EXPECT_EQ(static_cast<int>(facts->page_count), poppler_pages(dir_ / name));
    ASSERT_FALSE(facts->pages.empty());
    EXPECT_GT(facts->pages[0].media.width(), 0);
  }
  // The known count of three pages is checked as well, so that agreement with pdfinfo is not the
  // only evidence.
  EXPECT_EQ(read_pdf_facts(test_support::slurp(dir_ / "gs.pdf"), "gs.pdf")->page_count, 3u);
}

TEST_F(PdfReaderOracle, RefusesDamagedAndHostileFiles) {
  ASSERT_EQ(run("gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -o '" + (dir_ / "gs.pdf").string() +
                "' -c '72 720 moveto showpage'"),
            0);
  const std::string good = test_support::slurp(dir_ / "gs.pdf");
  // A well-formed tree that holds no page. These handmade files carry no cross-reference table, so
  // their objects can only be found by scanning the text.
  const std::string no_pages =
      "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[]/Count 0>>endobj\n"
      "trailer<</Root 1 0 R>>\n%%EOF\n";
  // The root lists itself as its only kid; a walk that did not remember the nodes it had visited
  // would never end.
  const std::string page_loop =
      "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[2 0 R]/Count "
      "1>>endobj\n"
      "trailer<</Root 1 0 R>>\n%%EOF\n";
  // 200000 arrays opened and none closed: a parser that recursed once per bracket without a bound
  // could run out of stack.
  const std::string deep_nesting =
      "%PDF-1.4\n1 0 obj" + std::string(200000, '[') + "\nendobj\ntrailer<</Root 1 0 R>>\n";
  struct Bad {
    const char* name;
    std::string bytes;
  };
  const Bad cases[] = {{"empty", ""},
                       {"not a PDF", "This is a plain text file, not a PDF.\n"},
                       {"header only", "%PDF-1.7\n"},
                       {"no pages", no_pages},
                       {"page tree loop", page_loop},
                       {"deep nesting", deep_nesting},
                       {"garbage after header", "%PDF-1.4\n" + std::string(4096, '\xff')}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto facts = read_pdf_facts(c.bytes, "bad.pdf");
    // The streamed count is evaluated only when the assertion fails, which is just when there is a
    // value to print.
    ASSERT_FALSE(facts) << facts->page_count;
    // rfind with position 0 can match only at the start, so this is a prefix test. Either sentence
    // will do here; the check after the loop ties the pageless file to its own.
    EXPECT_TRUE(facts.error().rfind("The PDF could not be read", 0) == 0 || facts.error() == kPdfNoPages)
        << facts.error();
  }
  EXPECT_EQ(read_pdf_facts(no_pages, "bad.pdf").error(), kPdfNoPages);

  // A truncated file is either rebuilt by qpdf to what poppler also sees, or refused.
  auto half = write("half.pdf", good.substr(0, good.size() / 2));
  auto truncated = read_pdf_facts(test_support::slurp(half), "half.pdf");
  // Both outcomes pass, but an accepted half must match pdfinfo, whose own refusal counts as -1
  // and fails the test.
  if (truncated) {
    EXPECT_EQ(static_cast<int>(truncated->page_count), poppler_pages(half));
  }

  PdfReadLimits small;
  // The same bytes serve as the good file, so the limit alone causes the refusal; the case needs a
  // gs.pdf of more than 1000 bytes.
  small.max_bytes = 1000;
  auto large = read_pdf_facts(good, "gs.pdf", small);
  ASSERT_FALSE(large);
  EXPECT_NE(large.error().find("too large"), std::string::npos);
}

// The export's read-back takes the count from the page tree's root alone: it must agree with
// poppler on real files, nested trees included, and refuse a root that cannot hold what it counts.
TEST_F(PdfReaderOracle, PageCountFromTheTreeRootAgreesWithPopplerAndRefusesBrokenRoots) {
  auto qpdf = qpdf_functions();
  ASSERT_TRUE(qpdf) << qpdf.error();
  // Dereferences the loaded functions on each call, so it may be used only after the assertion
  // above has passed.
  const auto count = [&](const std::string& bytes) { return (*qpdf)->read_pdf_page_count(bytes, "t.pdf", {}); };
  ASSERT_EQ(run("gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -o '" + (dir_ / "gs.pdf").string() +
                "' -c '72 720 moveto showpage showpage showpage'"),
            0);
  // qpdf's own output of the same pages, with object streams (as the export's file has them).
  ASSERT_EQ(run("qpdf --object-streams=generate '" + (dir_ / "gs.pdf").string() + "' '" +
                (dir_ / "packed.pdf").string() + "'"),
            0);
  // The root has two kids but three pages: node 3 holds pages 4 and 6, and page 5 hangs directly
  // from the root. Counting the root's kids would give 2, while its Count says 3.
  const std::string nested =
      "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R 5 0 R]/Count "
      "3>>endobj\n3 0 obj<</Type/Pages/Parent 2 0 R/Kids[4 0 R 6 0 R]/Count 2>>endobj\n4 0 obj<</Type/Page/Parent "
      "3 0 R/MediaBox[0 0 10 10]>>endobj\n5 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]>>endobj\n6 0 "
      "obj<</Type/Page/Parent 3 0 R/MediaBox[0 0 10 10]>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n";
  for (const std::string name : {"gs.pdf", "packed.pdf", "nested.pdf"}) {
    SCOPED_TRACE(name);
    // Only the nested file is written here; the other two already lie in the folder from the
    // commands above.
    if (name == "nested.pdf") write(name, nested);
    auto pages = count(test_support::slurp(dir_ / name));
    ASSERT_TRUE(pages) << pages.error();
    EXPECT_EQ(static_cast<int>(*pages), poppler_pages(dir_ / name));
    EXPECT_EQ(*pages, 3u);
  }

  // Puts the given text in as object 2, where the catalog looks for the page tree, with one page
  // as object 3 for the roots to list.
  const auto tree = [](const std::string& root) {
    return "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj" + root +
           "endobj\n3 0 obj<</Type/Page/Parent 2 0 R>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n";
  };
  struct Bad {
    const char* name;
    std::string bytes;
  };
  // Each root breaks one rule: Count is missing or is the string (1), four pages are claimed with
  // no kids, two kids are listed for one page, the root lists itself, or a kid is written in place
  // where the format wants a reference.
  const Bad cases[] = {{"empty", ""},
                       {"not a PDF", "This is a plain text file, not a PDF.\n"},
                       {"no page tree", tree("<</Type/Catalog>>")},
                       {"no count", tree("<</Type/Pages/Kids[3 0 R]>>")},
                       {"count not a number", tree("<</Type/Pages/Kids[3 0 R]/Count(1)>>")},
                       {"no kids", tree("<</Type/Pages/Kids[]/Count 4>>")},
                       {"more kids than pages", tree("<</Type/Pages/Kids[3 0 R 3 0 R]/Count 1>>")},
                       {"itself a kid", tree("<</Type/Pages/Kids[2 0 R]/Count 1>>")},
                       {"direct kid", tree("<</Type/Pages/Kids[<</Type/Page>>]/Count 1>>")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto pages = count(c.bytes);
    ASSERT_FALSE(pages) << *pages;
    EXPECT_EQ(pages.error().rfind("The PDF could not be read", 0), 0u) << pages.error();
  }
  // An empty Kids with Count 0 agrees with itself, so it gets the no-pages sentence; the same Kids
  // with Count 4 above is a broken root.
  EXPECT_EQ(count(tree("<</Type/Pages/Kids[]/Count 0>>")).error(), kPdfNoPages);
  PdfReadLimits small;
  small.max_bytes = 100;
  auto large = (*qpdf)->read_pdf_page_count(test_support::slurp(dir_ / "gs.pdf"), "gs.pdf", small);
  ASSERT_FALSE(large);
  EXPECT_NE(large.error().find("too large"), std::string::npos);
}

TEST_F(PdfReaderOracle, TitleFixUpRewritesOnlyWhatNeedsIt) {
  // Expected bytes: the mark FE FF, then 00 41 for A, then a surrogate pair. 1D11E less 10000 is
  // D11E; its upper bits 34 give D834 and its low ten bits 11E give DD1E. The length 8 is spelled
  // out because the zero byte would otherwise end the literal.
  EXPECT_EQ(utf16be_text_string("A\U0001D11E"), std::string("\xfe\xff\x00\x41\xd8\x34\xdd\x1e", 8));
  // The writer's own PDF text string: a cut sequence is one U+FFFD, not a byte passed through.
  EXPECT_EQ(utf16be_text_string("a\xC3"), std::string("\xfe\xff\x00\x61\xff\xfd", 6));
  ASSERT_EQ(run("gs -q -dNOPAUSE -dBATCH -sDEVICE=pdfwrite -o '" + (dir_ / "gs.pdf").string() +
                "' -c '[ /Title (Plain) /Author (Ann) /DOCINFO pdfmark showpage'"),
            0);
  const std::string plain = test_support::slurp(dir_ / "gs.pdf");
  model::Book book;
  book.metadata.author_name = "Ann";
  // Title and author both match what the file already holds, so the answer must be the same bytes.
  auto same = fix_pdf_title_author(book, plain, "Plain");
  ASSERT_TRUE(same);
  EXPECT_EQ(*same, plain);  // not saved again

  book.metadata.author_name = "Zo\u00eb";
  auto fixed = fix_pdf_title_author(book, plain, "Plain");
  ASSERT_TRUE(fixed) << fixed.error();
  auto facts = read_pdf_facts(*fixed, "fixed.pdf");
  ASSERT_TRUE(facts) << facts.error();
  EXPECT_EQ(facts->title, "Plain");
  EXPECT_EQ(facts->author, "Zo\u00eb");
  EXPECT_NE(fixed->find("/Title (Plain)"), std::string::npos);  // only the author was rewritten

  // A companion book's branch mark has its ASCII title written as a text string all the same.
  book.metadata.author_name = "Ann";
  // With the author back to Ann, the companion record is the only difference from the call that
  // returned the file unchanged, so any rewriting comes from it.
  book.metadata.world_companion = model::CompanionRecord{};
  book.metadata.world_companion->branch_label = "Teal: North";
  auto marked = fix_pdf_title_author(book, plain, "Plain");
  ASSERT_TRUE(marked) << marked.error();
  // The literal form must be gone while the decoded title below is still Plain: the same text,
  // stored another way.
  EXPECT_EQ(marked->find("/Title (Plain)"), std::string::npos);
  facts = read_pdf_facts(*marked, "marked.pdf");
  ASSERT_TRUE(facts) << facts.error();
  EXPECT_EQ(facts->title, "Plain");
  book.metadata.world_companion.reset();

  // Here /Info is a dictionary written inside the trailer instead of a reference to an object.
  const std::string direct_info =
      "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[3 0 R]/Count "
      "1>>endobj\n"
      "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]>>endobj\ntrailer<</Root 1 0 "
      "R/Info<</Title(x)>>>>\n%%EOF\n";
  auto direct = fix_pdf_title_author(book, direct_info, "Caf\u00e9");
  ASSERT_FALSE(direct);
  EXPECT_EQ(direct.error(), "The PDF's /Info entry: expected Reference, found Dictionary.");
  std::string integer_info = direct_info;
  // The 18 is the length of the text searched for, so the whole entry is swapped for a reference
  // to object 4.
  integer_info.replace(integer_info.find("/Info<</Title(x)>>"), 18, "/Info 4 0 R");
  // Replacing zero characters inserts: object 4, a bare integer, goes in ahead of the trailer.
  // With no offset table in the file, moving the later bytes upsets nothing.
  integer_info.replace(integer_info.find("trailer"), 0, "4 0 obj 12 endobj\n");
  auto integer = fix_pdf_title_author(book, integer_info, "Caf\u00e9");
  ASSERT_FALSE(integer);
  EXPECT_EQ(integer.error(), "The PDF's /Info object: expected Dictionary, found Integer.");
  EXPECT_FALSE(fix_pdf_title_author(book, "not a pdf", "Caf\u00e9"));
}

}  // namespace
}  // namespace sorvel::domain
