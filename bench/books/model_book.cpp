// Reading and writing a large book.json: the fixture book with its chapters repeated to about
// 20 MB, read from text and written back in the stored (pretty) form.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "json/record.hpp"
#include "model/book/book.hpp"

namespace {

using sorvel::model::Book;

const std::string& large_book_text() {
  static const std::string text = [] {
    // The fixture beside the sources: bench/../tests/fixtures/book/book.json.
    const auto root = std::filesystem::path(__FILE__).parent_path().parent_path();
    std::ifstream in(root / "tests/fixtures/book/book.json", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    auto book = sorvel::json::read_text<Book>(s.str());
    if (!book) return std::string();
    // The outline is nearly all of the book, so its copies grow the text about linearly.
    const auto sections = book->sections;
    const std::size_t copies = 20u * 1024 * 1024 / sorvel::json::write_pretty(*book).size() + 1;
    for (std::size_t i = 1; i < copies; ++i) {
      book->sections.insert(book->sections.end(), sections.begin(), sections.end());
    }
    return sorvel::json::write_pretty(*book);
  }();
  return text;
}

void BM_ReadBook(benchmark::State& state) {
  const std::string& text = large_book_text();
  for (auto _ : state) {
    auto book = sorvel::json::read_text<Book>(text);
    if (!book) state.SkipWithError(book.error().c_str());
    benchmark::DoNotOptimize(book);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadBook)->Unit(benchmark::kMillisecond);

void BM_WriteBook(benchmark::State& state) {
  const std::string& text = large_book_text();
  auto book = sorvel::json::read_text<Book>(text);
  if (!book) {
    state.SkipWithError(book.error().c_str());
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out = sorvel::json::write_pretty(*book);
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_WriteBook)->Unit(benchmark::kMillisecond);

}  // namespace
