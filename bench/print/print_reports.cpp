// The print-risk report and the page score beside the composition they watch, on the generated
// 100,000-word novel: the composition alone, the composition with both recorders installed and
// the reports built, and the scoring alone over samples shaped like the novel's lines (twelve
// thousand lines on four hundred pages), so the checking's own share can be read off.
#include <benchmark/benchmark.h>

#include <random>

#include "src/export/print/driver/pdf_export.hpp"
#include "src/domain/print_checks/recorders/page_score_recorder.hpp"
#include "src/domain/print_checks/recorders/print_risk_recorder.hpp"
#include "src/domain/print_checks/risk/print_risk_report.hpp"
#include "src/domain/print_checks/score/page_score.hpp"
#include "tests/print/book_fixtures.hpp"

namespace {

namespace d = sorvel::domain;

// The project is built on the first call and then shared by the benchmarks that compose it. They
// call this before their loops, so building it is not timed.
sorvel::test_support::NovelProject& novel() {
  static sorvel::test_support::NovelProject n("reports");
  return n;
}

// The baseline for the next benchmark: both go through the same composing call, so the difference
// between their times is the cost of the recorders and the reports.
void BM_NovelComposition(benchmark::State& state) {
  auto& n = novel();
  for (auto _ : state) {
    auto run = sorvel::print::collect_cover_risks({n.book, n.project});
    if (!run) return state.SkipWithError(run.error().c_str());
    benchmark::DoNotOptimize(run->bytes.data());
  }
}
BENCHMARK(BM_NovelComposition)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_NovelPrintRiskAndPageScore(benchmark::State& state) {
  auto& n = novel();
  const auto& settings = n.book.export_settings.print.page_settings;
  for (auto _ : state) {
    // Both recorders have to be in place before the composition starts, since they gather their
    // samples while it runs.
    auto risks = d::begin_print_risk_measurement();
    d::install_page_score_collector(std::make_shared<d::PageScoreCollector>());
    auto run = sorvel::print::collect_cover_risks({n.book, n.project});
    // Both collectors are taken before the result is checked, so the error return comes after them
    // too.
    auto measured = d::take_print_risk_collector();
    auto samples = d::take_page_score_collector();
    if (!run) return state.SkipWithError(run.error().c_str());
    // The fields are filled by position: page count, trim width, trim height, inside margin,
    // outside margin.
    d::PrintRiskBook facts{static_cast<std::uint32_t>(run->pages.size()), settings.trim_width_in,
                           settings.trim_height_in, settings.margin_inside_in, settings.margin_outside_in};
    auto report = d::evaluate_print_risks({}, facts, *measured, {});
    auto score = d::score_page_samples(*samples);
    benchmark::DoNotOptimize(report.pages.data());
    benchmark::DoNotOptimize(score.findings.data());
  }
}
BENCHMARK(BM_NovelPrintRiskAndPageScore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Lines like a typeset novel's: justified paragraphs of eight lines, some hyphenated, 30 a page.
d::PageScoreCollector novel_like_samples() {
  std::mt19937 random(7);
  std::normal_distribution<float> stretch(0.1f, 0.3f);
  std::uniform_real_distribution<float> where(0, 100);
  d::PageScoreCollector samples;
  for (std::uint32_t i = 0; i < 12000; ++i) {
    d::LineSample line;
    line.page = i / 30 + 1;
    line.folio = std::to_string(line.page);
    // Eight does not divide thirty, so paragraphs run across page ends: page 1 stops at index 5
    // and page 2 opens with index 6.
    line.line_index = static_cast<std::uint16_t>(i % 8);
    line.line_count = 8;
    line.justified = line.line_index != 7;
    line.ratio = stretch(random);
    line.space_width = 1.3f;
    line.measure = 100;
    // A paragraph's last line gets a random length, the others nearly fill the measure of 100.
    line.content_width = line.line_index == 7 ? where(random) : 98;
    line.word_count = 12;
    // Baselines fall from 200 to 55 in steps of 5, then start again on the next page.
    line.y = 200 - 5.f * static_cast<float>(i % 30);
    // Hyphens come in pairs of neighbouring lines, such as 0 and 1, then 9 and 10, so the scoring
    // meets consecutive hyphenated lines.
    line.ends_with_hyphen = i % 9 == 0 || i % 9 == 1;
    // Twelve words leave eleven gaps. The last line of a paragraph is not justified and gets none.
    for (int g = 0; g < 11 && line.justified; ++g) line.gap_centres.push_back(where(random));
    d::record_line_sample(samples, std::move(line));
  }
  return samples;
}

void BM_PageScoreOfNovelLikeSamples(benchmark::State& state) {
  const auto samples = novel_like_samples();
  for (auto _ : state) {
    auto score = d::score_page_samples(samples);
    benchmark::DoNotOptimize(score.findings.data());
  }
  state.counters["lines"] = static_cast<double>(samples.lines.size());
}
BENCHMARK(BM_PageScoreOfNovelLikeSamples)->Unit(benchmark::kMillisecond);

// The 1,500 paragraphs fall four to a page, on pages 1 to 375. Every third one records 1 line out
// of its 8, the others all 8. Recording is done before the loop, so only the evaluation is timed.
void BM_PrintRiskOfNovelLikeFragments(benchmark::State& state) {
  d::PrintRiskCollector measured;
  for (std::uint32_t p = 0; p < 1500; ++p) d::record_paragraph_lines(measured, p / 4 + 1, 8, {p % 3 == 0 ? 1u : 8u});
  d::PrintRiskThresholds figures;
  figures.min_hairline_pt = 0.5;
  figures.min_image_dpi = 300;
  figures.max_ink_coverage = 2.4;
  for (auto _ : state) {
    auto report = d::evaluate_print_risks(figures, {400, 6, 9, 0.5, 0.5}, measured, {});
    benchmark::DoNotOptimize(report.pages.data());
  }
}
BENCHMARK(BM_PrintRiskOfNovelLikeFragments)->Unit(benchmark::kMillisecond);

}  // namespace
