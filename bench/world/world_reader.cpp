// The World reader of the generated 10,000-entry World (every entry an article, its facts and
// related entries, about 30 MB stored), beside pandoc turning the same articles, written as
// Markdown, into one standalone HTML page, in one run; and the reader of its first 1,000 entries
// with 200 pictures (the selection names 128 of them, the most it may), its preflight and write, with the two
// rendering passes and the picture loading between them timed apart (medians over the runs). Run with:
// build/bench/bench_world_reader (pandoc from Debian on the PATH).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <vector>

#include "bench/generated_world.hpp"
#include "src/export/world_reader/reader_driver.hpp"
#include "tests/world/reader/reader_fixture.hpp"

namespace {

namespace fs = std::filesystem;
namespace wr = sorvel::exporting::world_reader;

// The generated World cut to its first `entries` entries, with what points to them, and
// `pictures` of its entries given a 320 x 240 picture of their own.
sorvel::model::World cut_world(std::size_t entries, std::size_t pictures, const fs::path& folder) {
  auto world = sorvel::bench::generated_world();
  world.entities.resize(entries);
  std::set<std::string> kept;
  for (const auto& e : world.entities) kept.insert(e.id);
  std::erase_if(world.relations,
                [&](const auto& r) { return !kept.contains(r.from) || !kept.contains(r.to); });
  for (auto& ev : world.events)
    std::erase_if(ev.entities, [&](const auto& id) { return !kept.contains(id); });
  std::erase_if(world.events, [](const auto& ev) { return ev.entities.empty(); });
  const std::size_t every = entries / pictures;
  for (std::size_t i = 0; i < entries; ++i) {
    auto& e = world.entities[i];
    e.image.clear();
    if (i % every != 0 || i / every >= pictures) continue;
    e.image = "picture-" + std::to_string(i) + ".png";
    std::ofstream(folder / e.image, std::ios::binary)
        << sorvel::test_support::png_picture(320, 240, static_cast<std::uint8_t>(i));
  }
  return world;
}

struct ReaderWorld {
  fs::path root, world_file, markdown;
  sorvel::model::World world;
  wr::Selection selection;
  wr::Labels labels = sorvel::test_support::reader_labels();

  explicit ReaderWorld(std::size_t entries = 0, std::size_t pictures = 0) {
    root = fs::temp_directory_path() / ("sorvel-bench-reader-" + std::to_string(std::random_device{}()));
    fs::create_directories(root / "world");
    world_file = root / "world.json";
    world = entries ? cut_world(entries, pictures, root / "world") : sorvel::bench::generated_world();
    std::ofstream(world_file, std::ios::binary) << sorvel::model::world_to_pretty_json(world);
    std::string text;
    for (const auto& entity : world.entities) {
      selection.entry_ids.push_back(entity.id);
      // A selection names at most 128 pictures: the first 128 of the World's pictures.
      if (!entity.image.empty() && selection.image_names.size() < 128)
        selection.image_names.push_back(entity.image);
      text += "# " + entity.name + "\n\n" + entity.summary + "\n\n" + entity.body + "\n\n";
      for (const auto& [key, value] : entity.fields) {
        labels.prompts[entity.kind][key] = key;
        text += "- **" + key + "**: " + value + "\n";
      }
      text += "\n";
    }
    markdown = root / "articles.md";
    std::ofstream(markdown, std::ios::binary) << text;
  }
  ~ReaderWorld() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

ReaderWorld& reader_world() {
  static ReaderWorld w;
  return w;
}

ReaderWorld& pictured_world() {
  static ReaderWorld w(1'000, 200);
  return w;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The stages of each run's rendering, as medians in milliseconds.
struct StageLog {
  std::vector<double> first, pictures, second;
  void add(const wr::ReaderPreflight::StageTimes& t) {
    first.push_back(t.first_pass * 1e3);
    pictures.push_back(t.pictures * 1e3);
    second.push_back(t.second_pass * 1e3);
  }
  void report(benchmark::State& state) const {
    state.counters["first_pass_ms"] = median(first);
    state.counters["pictures_ms"] = median(pictures);
    state.counters["second_pass_ms"] = median(second);
  }
};

void BM_SorvelReader1000Preflight(benchmark::State& state) {
  auto& w = pictured_world();
  StageLog stages;
  std::size_t size = 0, images = 0;
  for (auto _ : state) {
    auto preflight = wr::render_world_reader(w.world_file, w.world, std::nullopt, w.selection, w.labels);
    if (!preflight) {
      state.SkipWithError(preflight.error().c_str());
      return;
    }
    size = preflight->html.size();
    images = preflight->included_images.size();
    stages.add(preflight->stage_times);
  }
  stages.report(state);
  state.counters["html_MB"] = static_cast<double>(size) / 1e6;
  state.counters["pictures"] = static_cast<double>(images);
}

// The write renders again (its own two passes) before it writes the file atomically.
void BM_SorvelReader1000Write(benchmark::State& state) {
  auto& w = pictured_world();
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

void BM_Pandoc1000ArticlesToHtml(benchmark::State& state) {
  auto& w = pictured_world();
  const std::string command = "pandoc -f markdown -t html5 -s --metadata title=World -o '" +
                              (w.root / "pandoc.html").string() + "' '" + w.markdown.string() + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("pandoc failed");
      return;
    }
  }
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

BENCHMARK(BM_SorvelReader1000Preflight)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_SorvelReader1000Write)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_Pandoc1000ArticlesToHtml)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SorvelReaderPreflight)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SorvelReaderWrite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PandocArticlesToHtml)->Unit(benchmark::kMillisecond)->Iterations(3);
