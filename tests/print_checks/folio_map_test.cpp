// The folio map's two passes, with a stand-in typesetter: a book with index folios is set a
// second time with the first pass's contents folios, index folios and pages; the page count comes
// from that pass and the maps from the first.
#include <gtest/gtest.h>

#include <vector>

#include "model/book/book.hpp"
#include "src/domain/print_checks/metrics/page_metrics.hpp"
#include "src/domain/print_checks/sheet/print_sheet.hpp"

namespace sorvel::domain {
namespace {

TEST(FolioMap, TheSecondPassTakesTheFirstPassContentsAndIndex) {
  std::vector<EarlierFolios> calls;
  std::vector<ExportMark> marks;
  int mark_reads = 0;
  set_export_mark_reader([&](const std::filesystem::path&) -> ExportMark {
    return "https://verify.example/" + std::to_string(++mark_reads);
  });
  set_book_typesetter([&](const model::Book&, const std::filesystem::path&, const EarlierFolios& earlier,
                          const ExportMark& mark) {
    calls.push_back(earlier);
    marks.push_back(mark);
    TypesetSummary run;
    run.page_count = calls.size() == 1 ? 10 : 11;
    run.contents_folios = {{"s1", calls.size() == 1 ? "1" : "2"}};
    run.section_pages = {{"s1", 1}};
    run.index_folios = {{"index-mark:a", "7"}};
    run.index_pages = {{"index-mark:a", 7}};
    return Result<TypesetSummary>(run);
  });
  auto map = build_folio_map(model::Book{}, "/nowhere");
  ASSERT_TRUE(map) << map.error();
  ASSERT_EQ(calls.size(), 2u);
  // The authorship mark is read once and both passes print the same one; so for the metrics.
  EXPECT_EQ(mark_reads, 1);
  EXPECT_EQ(marks, (std::vector<ExportMark>(2, "https://verify.example/1")));
  marks.clear();
  ASSERT_TRUE(measure_page_metrics(model::Book{}, "/nowhere"));
  EXPECT_EQ(mark_reads, 2);
  EXPECT_EQ(marks, (std::vector<ExportMark>(2, "https://verify.example/2")));
  set_book_typesetter(nullptr);
  set_export_mark_reader(nullptr);
  EXPECT_FALSE(calls[0].index || calls[0].contents_folios);
  ASSERT_TRUE(calls[1].index);
  EXPECT_EQ(calls[1].index->first, (std::map<std::string, std::string>{{"index-mark:a", "7"}}));
  EXPECT_EQ(calls[1].index->second, (std::map<std::string, std::uint32_t>{{"index-mark:a", 7}}));
  ASSERT_TRUE(calls[1].contents_folios);
  EXPECT_EQ(*calls[1].contents_folios, (std::map<std::string, std::string>{{"s1", "1"}}));
  EXPECT_EQ(write_folio_map_json(*map),
            R"({"pageCount":11,"contentsFolios":{"s1":"1"},"sectionPages":{"s1":1},)"
            R"("indexFolios":{"index-mark:a":"7"},"indexPages":{"index-mark:a":7}})");
}

// The metrics' second pass is given the index alone, never the contents folios, and its failure
// is the answer; margins are reported as stored.
TEST(PageMetrics, TheSecondPassTakesTheIndexOnlyAndItsFailureIsTheAnswer) {
  std::vector<EarlierFolios> calls;
  bool fail_second = false;
  set_book_typesetter([&](const model::Book&, const std::filesystem::path&, const EarlierFolios& earlier,
                          const ExportMark&) -> Result<TypesetSummary> {
    calls.push_back(earlier);
    if (calls.size() == 2 && fail_second) return make_error("second pass failed");
    TypesetSummary run;
    run.page_count = calls.size() == 1 ? 10 : 12;
    run.large_print = calls.size() == 2;
    run.contents_folios = {{"s1", "1"}};
    run.index_folios = {{"index-mark:a", "7"}};
    run.index_pages = {{"index-mark:a", 7}};
    return run;
  });
  model::Book book;
  book.export_settings.print.page_settings.margin_inside_in = 0.3125f;
  auto metrics = measure_page_metrics(book, "/nowhere");
  ASSERT_TRUE(metrics) << metrics.error();
  EXPECT_EQ(metrics->page_count, 12u);
  EXPECT_TRUE(metrics->large_print);
  EXPECT_EQ(metrics->margins_in.inside, 0.3125f);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(calls[1].index);
  EXPECT_FALSE(calls[1].contents_folios);
  calls.clear();
  fail_second = true;
  EXPECT_EQ(measure_page_metrics(book, "/nowhere").error(), "second pass failed");
  calls.clear();
  EXPECT_EQ(build_folio_map(book, "/nowhere").error(), "second pass failed");
  set_book_typesetter(nullptr);
}

// The live sheet measures the book it is given and reads its binding and bleed from it.
TEST(LivePrintSpec, MeasuresTheOpenBookAndReadsItsBinding) {
  set_book_typesetter(
      [](const model::Book&, const std::filesystem::path&, const EarlierFolios&, const ExportMark&) {
        TypesetSummary run;
        run.page_count = 200;
        return Result<TypesetSummary>(run);
      });
  model::Book book;
  book.export_settings.print.binding = "hardback";
  book.export_settings.print.page_settings.trim_width_in = 6;
  book.export_settings.print.page_settings.trim_height_in = 9;
  auto live = live_print_spec_for(book, "/nowhere", PaperType::cream, PrintChannel::kdp, std::nullopt);
  set_book_typesetter(nullptr);
  ASSERT_TRUE(live) << live.error();
  EXPECT_EQ(live->page_count, 200u);
  ASSERT_TRUE(live->report);
  EXPECT_EQ(live->report->cover.binding, "hardback");
  EXPECT_TRUE(live->report->cover.case_wrap);
  auto unmeasured = live_print_spec_for(book, "/nowhere", PaperType::cream, PrintChannel::kdp, std::nullopt);
  ASSERT_FALSE(unmeasured);
  EXPECT_EQ(unmeasured.error(), "The print composition is not available in this build.");
}

}  // namespace
}  // namespace sorvel::domain
