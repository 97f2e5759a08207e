// Importing a 100,000-word DOCX manuscript, beside pandoc reading the same file (DOCX to EPUB,
// and DOCX to its own document model as JSON), in one run. The manuscript is written by pandoc
// from Markdown made here: 40 chapters of 2,500 words with italics, footnotes and lists. Needs
// pandoc on PATH (Debian's package); without it only our import runs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "src/import/docx_importer/docx_importer.hpp"

namespace {

namespace fs = std::filesystem;

// Generates one Markdown novel, has pandoc turn it into DOCX, and times our importer and two
// pandoc conversions on that same file. The folder and the manuscript are function-local statics,
// so they are made on first use and shared by all three benchmarks. Each benchmark asks for the
// manuscript before its loop, which keeps generation out of the measured time.
const fs::path& work_folder() {
  static const fs::path folder = [] {
    const auto path = fs::temp_directory_path() / ("sorvel-bench-import-" + std::to_string(::getpid()));
    fs::create_directories(path / "stage");
    return path;
  }();
  return folder;
}

bool have_pandoc() { return std::system("command -v pandoc > /dev/null 2>&1") == 0; }

// Returns the path whether or not the DOCX was written, so callers must check that the file
// exists.
const fs::path& manuscript() {
  static const fs::path docx = [] {
    const char* words[] = {"the",   "night", "was",  "long", "and",     "quiet", "until", "rain",
                           "began", "over",  "hill", "town", "lantern", "river", "mist",  "home"};
    std::string text;
    std::size_t count = 0;
    for (int chapter = 1; chapter <= 40; ++chapter) {
      text += "# Chapter " + std::to_string(chapter) + "\n\n";
      for (int paragraph = 0; paragraph < 25; ++paragraph) {
        for (int word = 0; word < 100; ++word, ++count) {
          // The count runs on across paragraphs, so they start on different words: the second
          // begins at 700 % 16 = 12, "lantern".
          const char* w = words[(count * 7 + word) % 16];
          // Italicises words 3, 20, 37, 54, 71 and 88 of each paragraph.
          text += word % 17 == 3 ? std::string("*") + w + "*" : std::string(w);
          text += word == 99 ? ".\n\n" : " ";
        }
        if (paragraph == 12) text += "- a list item\n- another item\n\n";
        // The text ends in a full stop and two newlines here, so stepping back three characters
        // puts the footnote reference before the full stop.
        if (paragraph == 20) text.insert(text.size() - 3, "[^c" + std::to_string(chapter) + "]");
      }
      text += "[^c" + std::to_string(chapter) + "]: A note to chapter " + std::to_string(chapter) + ".\n\n";
    }
    const auto md = work_folder() / "novel.md";
    // The temporary stream closes at the end of this statement, so the Markdown is complete on
    // disk before pandoc reads it.
    std::ofstream(md) << text;
    const auto out = work_folder() / "novel.docx";
    if (have_pandoc()) std::system(("pandoc -o '" + out.string() + "' '" + md.string() + "'").c_str());
    return out;
  }();
  return docx;
}

void ImportDocx100kWords(benchmark::State& state) {
  if (!fs::exists(manuscript())) return state.SkipWithError("pandoc is needed to write the manuscript");
  for (auto _ : state) {
    auto book = sorvel::importers::import_docx(manuscript(), work_folder() / "stage",
                                               sorvel::importers::ChapterSplit::Automatic, nullptr);
    benchmark::DoNotOptimize(book);
  }
}
BENCHMARK(ImportDocx100kWords)->Unit(benchmark::kMillisecond)->UseRealTime();

void PandocDocxToEpub(benchmark::State& state) {
  if (!have_pandoc() || !fs::exists(manuscript())) return state.SkipWithError("pandoc is not installed");
  const std::string command =
      "pandoc -o '" + (work_folder() / "novel.epub").string() + "' '" + manuscript().string() + "'";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}
// Pandoc works in a child process, whose time this process's CPU clock would miss; hence
// wall-clock time.
BENCHMARK(PandocDocxToEpub)->Unit(benchmark::kMillisecond)->UseRealTime();

void PandocDocxToJson(benchmark::State& state) {
  if (!have_pandoc() || !fs::exists(manuscript())) return state.SkipWithError("pandoc is not installed");
  const std::string command = "pandoc -t json -o /dev/null '" + manuscript().string() + "'";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}
BENCHMARK(PandocDocxToJson)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
