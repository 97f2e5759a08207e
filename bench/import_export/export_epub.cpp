// The generated 100,000-word novel to EPUB beside pandoc converting the same text from Markdown
// to EPUB, in one run. Run with: build/bench/bench_export_epub (pandoc from Debian on the PATH).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "src/export/epub/epub_package.hpp"
#include "src/export/manuscript/manuscripts.hpp"
#include "tests/print/book_fixtures.hpp"

namespace {

namespace fs = std::filesystem;

// The novel and the same text as Markdown, for pandoc.
struct Novel : sorvel::test_support::NovelProject {
  fs::path markdown;
  Novel() : NovelProject("epub") {
    markdown = folder / "novel.md";
    std::ofstream(markdown) << sorvel::exporting::markdown_manuscript(book);
  }
};

Novel& novel() {
  static Novel n;
  return n;
}

void BM_SorvelNovelToEpub(benchmark::State& state) {
  auto& n = novel();
  std::size_t size = 0;
  for (auto _ : state) {
    sorvel::exporting::EpubPackageRequest request;
    request.book = &n.book;
    request.project = n.project;
    auto bytes = sorvel::exporting::build_epub_package(request);
    if (!bytes) {
      state.SkipWithError(bytes.error().c_str());
      return;
    }
    size = bytes->size();
    benchmark::DoNotOptimize(bytes->data());
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_SorvelNovelToEpub)->Unit(benchmark::kMillisecond);

void BM_PandocMarkdownToEpub(benchmark::State& state) {
  auto& n = novel();
  const std::string command = "pandoc -f markdown -t epub3 -o '" + (n.folder / "pandoc.epub").string() + "' '" +
                              n.markdown.string() + "' 2>/dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("pandoc did not convert the novel");
      return;
    }
  }
}
BENCHMARK(BM_PandocMarkdownToEpub)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
