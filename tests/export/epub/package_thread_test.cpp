// The EPUB package is made on the thread of the export's task alone.
// Its own program: it counts the threads started (tests/support/thread_starts.cpp).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "src/archive/zip_reader.hpp"
#include "src/export/epub/epub_package.hpp"
#include "tests/support/thread_starts.hpp"

namespace sorvel::exporting {
namespace {
namespace fs = std::filesystem;

// Packages a forty-chapter book and measures the write by the difference between two readings of
// the thread counter, so threads started earlier in the process do not affect the result.
TEST(EpubPackageThreads, TheWriterStartsNoThread) {
  // The process id in the name keeps test programs running at the same time out of each other's
  // folder.
  const fs::path folder = fs::temp_directory_path() / ("sorvel-epub-threads-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  model::Book book;
  book.id = "threads";
  book.metadata.title = "Forty Tides";
  book.metadata.author_name = "A. Writer";
  book.metadata.language = "en";
  model::StyleProfile style;
  style.id = "s";
  book.style_profiles = {style};
  book.active_style_profile_id = "s";
  // Ids count from 0 and titles from 1: the last pass, n = 39, makes "c39" titled "Tide 40".
  for (int n = 0; n < 40; ++n) {
    model::Chapter chapter;
    chapter.id = "c" + std::to_string(n);
    chapter.title = "Tide " + std::to_string(n + 1);
    model::Paragraph paragraph;
    paragraph.runs = {model::TextRun{}};
    paragraph.runs[0].text = "The water came in over the stones, slow and grey, as it had the day before.";
    chapter.nodes = {paragraph, paragraph};
    book.sections.emplace_back(std::move(chapter));
  }
  EpubPackageRequest request;
  request.book = &book;
  request.project = folder;
  request.output = folder / "tides.epub";

  const long before = test_support::threads_started();
  const auto written = write_epub_package(request);
  // Read before the assertions and the zip reader, so that only the write falls between the two
  // readings.
  const long started = test_support::threads_started() - before;
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(started, 0);
  auto zip = archive::ZipArchive::open_file(request.output);
  ASSERT_TRUE(zip) << zip.error();
  // File numbers start at 0, so chapter_39 is the fortieth chapter; finding it shows the writer
  // reached the book's end.
  EXPECT_TRUE(zip->read("OEBPS/chapter_39.xhtml"));
  fs::remove_all(folder);
}

}  // namespace
}  // namespace sorvel::exporting
