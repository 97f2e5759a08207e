// The writing page of the generated 500-page novel after an edit: the layout of the previous
// revision is warm (kept, its page facts handed to the new composition), a word of a chapter's
// paragraph changes, and the page holding the caret is typeset, drawn and measured. Beside it,
// the same page asked again of the same revision (the layout kept) and the composition alone.
#include <benchmark/benchmark.h>

#include "src/commands/writing/pages/page_jobs.hpp"
#include "tests/print/book_fixtures.hpp"

namespace {

using sorvel::commands::Caret;

sorvel::test_support::NovelProject& novel() {
  static sorvel::test_support::NovelProject n("writing-page");
  return n;
}

// A paragraph in the middle of the book, the caret in it.
std::pair<std::size_t, std::size_t> edited_place(const sorvel::model::Book& book) {
  const std::size_t section = book.sections.size() / 2;
  const auto& chapter = std::get<sorvel::model::Chapter>(book.sections[section]);
  for (std::size_t i = 0; i < chapter.nodes.size(); ++i)
    if (std::holds_alternative<sorvel::model::Paragraph>(chapter.nodes[i])) return {section, i};
  return {section, 0};
}

sorvel::model::Paragraph& paragraph_at(sorvel::model::Book& book, std::pair<std::size_t, std::size_t> at) {
  return std::get<sorvel::model::Paragraph>(
      std::get<sorvel::model::Chapter>(book.sections[at.first]).nodes[at.second]);
}

auto token() { return std::make_shared<std::atomic<bool>>(false); }

void BM_WritingPageAfterAnEdit(benchmark::State& state) {
  auto& n = novel();
  auto book = n.book;
  const auto at = edited_place(book);
  const Caret caret{paragraph_at(book, at).id, 5};
  int revision = 0;
  auto first = sorvel::commands::writing_page_job(
      n.project.string(), std::make_shared<const sorvel::model::Book>(book), "r0", 1, caret, token());
  if (!first) {
    state.SkipWithError(first.error().c_str());
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto& runs = paragraph_at(book, at).runs;
    runs.front().text.insert(0, revision % 2 ? "Then " : "And ");
    auto edited = std::make_shared<const sorvel::model::Book>(book);
    const std::string name = "r" + std::to_string(++revision);
    state.ResumeTiming();
    auto page = sorvel::commands::writing_page_job(n.project.string(), edited, name, 1, caret, token());
    if (!page) {
      state.SkipWithError(page.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(page->data());
  }
}
BENCHMARK(BM_WritingPageAfterAnEdit)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

void BM_WritingPageOfAKeptLayout(benchmark::State& state) {
  auto& n = novel();
  auto book = std::make_shared<const sorvel::model::Book>(n.book);
  const Caret caret{paragraph_at(n.book, edited_place(n.book)).id, 5};
  for (auto _ : state) {
    auto page = sorvel::commands::writing_page_job(n.project.string(), book, "kept", 1, caret, token());
    if (!page) {
      state.SkipWithError(page.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(page->data());
  }
}
BENCHMARK(BM_WritingPageOfAKeptLayout)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace
