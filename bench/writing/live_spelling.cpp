// Live spelling of a 5,000-word chapter (50 paragraphs of 100 words, one word in twenty
// misspelt), as the editor sends it: one `check_live_spelling` batch after the first call built
// the window's session. Beside it, the peer: the same words given one by one to Hunspell itself
// (the library the checker stands on), so the cost of the word splitting, normalisation and
// UTF-16 offsets shows as the difference. English (en_US) and the embedded Romanian dictionary.
#include "src/spelling/live_spelling.hpp"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <hunspell/hunspell.hxx>
#include <string>
#include <vector>

namespace {

using namespace sorvel;

// `count` words spread over the word list (its stems, without affix flags), letters only.
std::vector<std::string> dictionary_words(const char* dic, std::size_t count) {
  std::ifstream in(dic);
  std::string line;
  std::getline(in, line);
  std::vector<std::string> all;
  while (std::getline(in, line)) {
    auto word = line.substr(0, line.find_first_of("/\t "));
    if (!word.empty() && word.find_first_of("0123456789.'-") == std::string::npos) all.push_back(word);
  }
  std::vector<std::string> words;
  std::size_t step = std::max<std::size_t>(1, all.size() / count);
  for (std::size_t i = 0; words.size() < count && !all.empty(); i += step)
    words.push_back(all[i % all.size()]);
  return words;
}

struct Chapter {
  std::vector<std::string> paragraphs;
  std::vector<std::string> words;
};

Chapter chapter_of(const char* dic) {
  Chapter c;
  auto words = dictionary_words(dic, 5000);
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i % 20 == 7) words[i] += "qx";  // a misspelling
    if (i % 100 == 0) c.paragraphs.emplace_back();
    c.paragraphs.back() += (c.paragraphs.back().empty() ? "" : " ") + words[i];
  }
  c.words = std::move(words);
  return c;
}

void live_batch(benchmark::State& state, const char* language, const char* dic) {
  ::setenv("DICPATH", "/usr/share/hunspell", 1);
  auto chapter = chapter_of(dic);
  auto status = spelling::set_user_dictionary_words("bench", language, {});
  if (!status) return state.SkipWithError(status.error().c_str());
  std::string tag = status->text;
  (void)spelling::check_spelling_batch("bench", chapter.paragraphs, tag);  // the first call
  std::size_t marked = 0;
  for (auto _ : state) {
    auto batch = spelling::check_spelling_batch("bench", chapter.paragraphs, tag);
    marked = 0;
    for (const auto& ranges : *batch) marked += ranges.size();
    benchmark::DoNotOptimize(marked);
  }
  state.counters["words"] = static_cast<double>(chapter.words.size());
  state.counters["marked"] = static_cast<double>(marked);
}

void hunspell_peer(benchmark::State& state, const char* aff, const char* dic) {
  auto chapter = chapter_of(dic);
  Hunspell hunspell(aff, dic);
  std::size_t marked = 0;
  for (auto _ : state) {
    marked = 0;
    for (const auto& word : chapter.words) marked += hunspell.spell(word) ? 0 : 1;
    benchmark::DoNotOptimize(marked);
  }
  state.counters["words"] = static_cast<double>(chapter.words.size());
  state.counters["marked"] = static_cast<double>(marked);
}

void BM_LiveSpellingEnglish(benchmark::State& s) { live_batch(s, "en-US", "/usr/share/hunspell/en_US.dic"); }
void BM_HunspellEnglish(benchmark::State& s) {
  hunspell_peer(s, "/usr/share/hunspell/en_US.aff", "/usr/share/hunspell/en_US.dic");
}
void BM_LiveSpellingRomanian(benchmark::State& s) { live_batch(s, "ro", "/usr/share/hunspell/ro_RO.dic"); }
void BM_HunspellRomanian(benchmark::State& s) {
  hunspell_peer(s, "/usr/share/hunspell/ro_RO.aff", "/usr/share/hunspell/ro_RO.dic");
}

BENCHMARK(BM_LiveSpellingEnglish)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HunspellEnglish)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveSpellingRomanian)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HunspellRomanian)->Unit(benchmark::kMillisecond);

}  // namespace
