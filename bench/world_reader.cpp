// The World reader of the generated 10,000-entry World (every entry an article, its facts and
// related entries, about 30 MB stored), beside pandoc turning the same articles, written as
// Markdown, into one standalone HTML page, in one run. Run with: build/bench/bench_world_reader
// (pandoc from Debian on the PATH).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "bench/generated_world.hpp"
#include "src/export/world_reader/reader_driver.hpp"
#include "tests/world_reader/reader_fixture.hpp"

namespace {

namespace fs = std::filesystem;
namespace wr = sorvel::exporting::world_reader;

// Times three ways of getting one generated World to HTML: rendering it in memory, writing the
// reader file, and running pandoc as a child process. The benchmarks share a single fixture, which
// puts the World on disk as JSON and as Markdown and keeps the in-memory copy, selection and
// labels beside it. They treat it as read-only and add only their own output files to its folder.
// The write benchmark needs one render first, since writing takes the revision which that render
// returned.
struct ReaderWorld {
  fs::path root, world_file, markdown;
  sorvel::model::World world;
  wr::Selection selection;
  wr::Labels labels = sorvel::test_support::reader_labels();

  ReaderWorld() {
    root = fs::temp_directory_path() / ("sorvel-bench-reader-" + std::to_string(std::random_device{}()));
    fs::create_directories(root / "world");
    world_file = root / "world.json";
    world = sorvel::bench::generated_world();
    // The temporary stream closes at the end of this statement, so the JSON is complete on disk
    // before a benchmark passes its path on.
    std::ofstream(world_file, std::ios::binary) << sorvel::model::world_to_pretty_json(world);
    std::string text;
    for (const auto& entity : world.entities) {
      selection.entry_ids.push_back(entity.id);
      text += "# " + entity.name + "\n\n" + entity.summary + "\n\n" + entity.body + "\n\n";
      for (const auto& [key, value] : entity.fields) {
        // Each field key serves as its own prompt, grouped by kind; a key met again in another
        // entry of that kind just stores the same text.
        labels.prompts[entity.kind][key] = key;
        text += "- **" + key + "**: " + value + "\n";
      }
      text += "\n";
    }
    markdown = root / "articles.md";
    std::ofstream(markdown, std::ios::binary) << text;
  }
  ~ReaderWorld() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

ReaderWorld& reader_world() {
  // Built on the first call, which each benchmark makes before its timed loop, and destroyed at
  // normal exit, which removes the folder.
  static ReaderWorld w;
  return w;
}

void BM_SorvelReaderPreflight(benchmark::State& state) {
  auto& w = reader_world();
  std::size_t size = 0;
  for (auto _ : state) {
    auto preflight = wr::render_world_reader(w.world_file, w.world, std::nullopt, w.selection, w.labels);
    if (!preflight) {
      state.SkipWithError(preflight.error().c_str());
      return;
    }
    size = preflight->html.size();
    benchmark::DoNotOptimize(size);
  }
  state.counters["html_MB"] = static_cast<double>(size) / 1e6;
}

void BM_SorvelReaderWrite(benchmark::State& state) {
  auto& w = reader_world();
  // Rendered once outside the timed loop; its revision holds for all iterations because the World
  // does not change between them.
  auto preflight = wr::render_world_reader(w.world_file, w.world, std::nullopt, w.selection, w.labels);
  if (!preflight) {
    state.SkipWithError(preflight.error().c_str());
    return;
  }
  const fs::path out = w.root / "reader.html";
  for (auto _ : state) {
    auto written = wr::write_reader_file(w.world_file, w.world, std::nullopt, w.selection, w.labels,
                                         preflight->revision, out);
    if (!written) {
      state.SkipWithError(written.error().c_str());
      return;
    }
  }
}

void BM_PandocArticlesToHtml(benchmark::State& state) {
  auto& w = reader_world();
  // The single quotes keep a path with spaces as one shell argument. The time measured includes
  // starting the shell and pandoc.
  const std::string command = "pandoc -f markdown -t html5 -s --metadata title=World -o '" +
                              (w.root / "pandoc.html").string() + "' '" + w.markdown.string() + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("pandoc failed");
      return;
    }
  }
}

}  // namespace

BENCHMARK(BM_SorvelReaderPreflight)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SorvelReaderWrite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PandocArticlesToHtml)->Unit(benchmark::kMillisecond)->Iterations(3);
