// The print composition of a generated 100,000-word novel beside LuaLaTeX setting the same text
// (the book class at the same trim, in the same body face, size, leading and first-line indent),
// in one run: pages a second for both, and the line quality of both as the count of justified
// lines whose word spaces stretch beyond 1.5 times their natural width. LuaTeX reports those as
// underfull paragraph lines at \hbadness=100 (badness 100 is a stretch of the whole interword
// stretch, half a space, in its fonts). The lines it cannot set within its tolerance run past the
// measure instead and are counted apart; a second LuaLaTeX run keeps every line within the
// measure, as ours are, with \emergencystretch=3em, and counts its loose lines then. The boxes
// TeX reports for running heads are not paragraph lines and are not counted. Of the loose lines,
// those whose spaces pass twice their width (TeX: badness past 800) are counted again, so that
// fewer loose lines bought with much looser ones show.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>

#include "bench/novel_peers.hpp"
#include "src/export/print/driver/pdf_export.hpp"
#include "tests/print/book_fixtures.hpp"

namespace {

namespace fs = std::filesystem;

sorvel::test_support::NovelProject& novel() {
  static sorvel::test_support::NovelProject n("print");
  return n;
}

void BM_SorvelNovelToPdf(benchmark::State& state) {
  auto& n = novel();
  std::size_t pages = 0;
  std::size_t passes = 0;
  sorvel::print::LineStatistics lines;
  for (auto _ : state) {
    auto result = sorvel::print::run_pdf_export({n.book, n.project});
    if (!result) {
      state.SkipWithError(result.error().c_str());
      return;
    }
    pages = result->pages.size();
    passes = result->passes;
    lines = result->statistics;
    benchmark::DoNotOptimize(result->bytes.data());
  }
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(pages) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["passes"] = static_cast<double>(passes);
  state.counters["justified_lines"] = static_cast<double>(lines.justified_lines);
  state.counters["loose_lines"] = static_cast<double>(lines.loose_lines);
  state.counters["very_loose_lines"] = static_cast<double>(lines.very_loose_lines);
}
BENCHMARK(BM_SorvelNovelToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

std::string run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, got);
  ::pclose(pipe);
  return out;
}

struct TexLines {
  int loose = 0;
  int very_loose = 0;  // badness past 800: spaces beyond twice their width
  int overfull = 0;
};

// Only the lines of paragraphs: TeX also reports the boxes of its running heads.
TexLines tex_paragraph_lines(const fs::path& log_path) {
  TexLines lines;
  std::ifstream log(log_path);
  for (std::string line; std::getline(log, line);) {
    if (line.find(") in paragraph at lines") == std::string::npos) continue;
    if (line.rfind("Underfull \\hbox (badness ", 0) == 0) {
      ++lines.loose;
      if (std::stoi(line.substr(std::strlen("Underfull \\hbox (badness "))) > 800) ++lines.very_loose;
    }
    if (line.rfind("Overfull \\hbox", 0) == 0) ++lines.overfull;
  }
  return lines;
}

// within_measure: 1 lets TeX stretch further rather than run a line past the measure.
void BM_LuaLatexNovelToPdf(benchmark::State& state) {
  auto& n = novel();
  const bool within_measure = state.range(0) != 0;
  const std::string name = within_measure ? "novel-within" : "novel";
  fs::path tex = n.folder / (name + ".tex");
  std::ofstream(tex) << sorvel::bench::novel_latex(n.book, within_measure);
  int pages = 0;
  for (auto _ : state) {
    run("cd '" + n.folder.string() + "' && lualatex -interaction=batchmode " + name + ".tex > /dev/null 2>&1");
  }
  std::smatch m;
  std::string info = run("pdfinfo '" + (n.folder / (name + ".pdf")).string() + "'");
  if (std::regex_search(info, m, std::regex(R"(Pages:\s+(\d+))"))) pages = std::stoi(m[1]);
  const TexLines lines = tex_paragraph_lines(n.folder / (name + ".log"));
  if (pages == 0) state.SkipWithError("lualatex made no PDF");
  state.counters["pages"] = pages;
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(pages) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["loose_lines"] = lines.loose;
  state.counters["very_loose_lines"] = lines.very_loose;
  state.counters["overfull_lines"] = lines.overfull;
}
BENCHMARK(BM_LuaLatexNovelToPdf)
    ->ArgName("within_measure")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
