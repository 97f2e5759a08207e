// The print composition of a generated 100,000-word novel beside LuaLaTeX setting the same text
// (the book class at the same trim, in the same body face), in one run: pages a second for both, and the line quality
// of both as the count of justified lines whose word spaces stretch beyond 1.5 times their
// natural width (LuaTeX: its underfull-box reports at \hbadness=100, badness 100 being a stretch
// of the whole interword stretch, half a space, in its fonts; the lines it could not set within
// its tolerance are overfull instead, and counted apart).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "src/domain/print/driver/pdf_export.hpp"
#include "src/fonts/faces/resources.hpp"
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

// The body set in the novel's own face (Gelasio, through luaotfload, which gives its spaces a
// half of their width to stretch and a third to shrink), so that both typesetters fill the same
// measure with the same letters; TeX's own Computer Modern sets more words to the line.
std::string book_face_preamble() {
  auto face = sorvel::fonts::resolve_builtin_font_path("resources/fonts/builtin/Gelasio-Regular.ttf");
  if (!face) return "";
  return "\\DeclareFontFamily{TU}{bookface}{}\n\\DeclareFontShape{TU}{bookface}{m}{n}{<-> \"[" + face->string() +
         "]\"}{}\n\\renewcommand\\rmdefault{bookface}\n\\renewcommand\\encodingdefault{TU}\n";
}

void BM_LuaLatexNovelToPdf(benchmark::State& state) {
  auto& n = novel();
  const auto& page = n.book.export_settings.print.page_settings;
  fs::path tex = n.folder / "novel.tex";
  {
    std::ofstream out(tex);
    out << "\\documentclass[11pt]{book}\n"
        << "\\usepackage[paperwidth=" << page.trim_width_in << "in,paperheight=" << page.trim_height_in
        << "in,top=" << page.margin_top_in << "in,bottom=" << page.margin_bottom_in
        << "in,inner=" << page.margin_inside_in << "in,outer=" << page.margin_outside_in << "in]{geometry}\n"
        << book_face_preamble() << "\\hbadness=100\n\\begin{document}\n"
        << sorvel::test_support::novel_plain_text(n.book) << "\\end{document}\n";
  }
  int pages = 0;
  int loose = 0;
  int overfull = 0;
  for (auto _ : state) {
    run("cd '" + n.folder.string() + "' && lualatex -interaction=batchmode novel.tex > /dev/null 2>&1");
  }
  std::smatch m;
  std::string info = run("pdfinfo '" + (n.folder / "novel.pdf").string() + "'");
  if (std::regex_search(info, m, std::regex(R"(Pages:\s+(\d+))"))) pages = std::stoi(m[1]);
  std::ifstream log(n.folder / "novel.log");
  for (std::string line; std::getline(log, line);) {
    if (line.rfind("Underfull \\hbox", 0) == 0) ++loose;
    if (line.rfind("Overfull \\hbox", 0) == 0) ++overfull;
  }
  if (pages == 0) state.SkipWithError("lualatex made no PDF");
  state.counters["pages"] = pages;
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(pages) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["loose_lines"] = loose;
  // Lines TeX could not set within its tolerance stick out past the measure instead of counting
  // as loose.
  state.counters["overfull_lines"] = overfull;
}
BENCHMARK(BM_LuaLatexNovelToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
