// Breaking the paragraphs of a 100,000-word novel into justified lines at a 4.25-inch measure
// with English hyphenation: the whole book per iteration, on one core.
#include <benchmark/benchmark.h>

#include <random>

#include "src/domain/layout/breaking/paragraph.hpp"

namespace {

using namespace sorvel::domain;

// Proportional widths of a book face at 1 pt, in em, by ASCII letter class: a table by byte,
// as a font's advance table is, so the measurer costs what a cached one would.
class ProportionalMeasurer : public TextMeasurer {
 public:
  // Every one of the 256 entries is filled, so a byte of any value can be looked up without a
  // range check. The order of the tests matters: M and W are caught by the wide class before the
  // capitals' range, giving 0.78 rather than 0.68. Digits, the remaining lowercase letters and
  // bytes above 127 fall through to 0.5.
  ProportionalMeasurer() {
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
    // loop.
    for (int c = 0; c < 256; ++c) {
      if (c == ' ')
        em_[c] = 0.25f;
      else if (c == 'm' || c == 'w' || c == 'M' || c == 'W')
        em_[c] = 0.78f;
      else if (c == 'i' || c == 'l' || c == 'j' || c == 't' || c == 'f' || c == '.' || c == ',')
        em_[c] = 0.28f;
      else if (c >= 'A' && c <= 'Z')
        em_[c] = 0.68f;
      else
        em_[c] = 0.5f;
    }
  }
  // Sums the advances in em, then scales once by the size and converts points to millimetres. The
  // slot and the style byte are ignored, so a word measures the same in any face. At 11 pt "the"
  // is 0.28 + 0.5 + 0.5 = 1.28 em, or 14.08 points before the conversion.
  float text_width(const TextSlot&, std::string_view text, std::uint8_t, float size_pt) const override {
    float em = 0;
    // The cast keeps bytes above 127 from becoming negative indices where char is signed. A
    // character of several UTF-8 bytes counts 0.5 em for each byte.
    for (char c : text) em += em_[static_cast<unsigned char>(c)];
    return em * size_pt * mm_per_point;
  }
  bool has_loaded_font(const TextSlot&) const override { return true; }

 private:
  float em_[256];
};

// Each paragraph is a vector holding a single run. The last one takes what is left: 100,000 words
// at 90 give 1,111 full paragraphs and one of 10 words. per_paragraph must be above zero, or the
// outer loop would not advance.
std::vector<std::vector<sorvel::model::TextRun>> novel(std::size_t words, std::size_t per_paragraph) {
  // Words are drawn with equal chance, so the mix of short and long ones here sets how often a
  // line end meets a word worth hyphenating. Adding, removing or moving an entry changes the
  // generated text and with it the line count.
  const std::vector<std::string> vocabulary{"the",
                                            "of",
                                            "and",
                                            "a",
                                            "to",
                                            "in",
                                            "was",
                                            "her",
                                            "that",
                                            "she",
                                            "with",
                                            "had",
                                            "his",
                                            "it",
                                            "for",
                                            "as",
                                            "at",
                                            "he",
                                            "not",
                                            "on",
                                            "but",
                                            "be",
                                            "by",
                                            "from",
                                            "they",
                                            "were",
                                            "said",
                                            "would",
                                            "could",
                                            "there",
                                            "window",
                                            "morning",
                                            "remembered",
                                            "conversation",
                                            "extraordinary",
                                            "nevertheless",
                                            "understanding",
                                            "particularly",
                                            "circumstances",
                                            "imagination",
                                            "disappointment",
                                            "afterwards",
                                            "beautiful",
                                            "question,",
                                            "together.",
                                            "characteristic",
                                            "independent",
                                            "consideration",
                                            "possibility",
                                            "immediately",
                                            "little",
                                            "garden",
                                            "Elizabeth",
                                            "herself",
                                            "something",
                                            "everything",
                                            "perhaps",
                                            "moment",
                                            "through",
                                            "without",
                                            "believe",
                                            "another",
                                            "certainly",
                                            "attention",
                                            "happiness",
                                            "acquaintance",
                                            "recollection",
                                            "unfortunate"};
  // The fixed seed gives the same text on each run, so timings and line counts can be compared.
  std::mt19937 random(2026);
  std::vector<std::vector<sorvel::model::TextRun>> paragraphs;
  for (std::size_t i = 0; i < words; i += per_paragraph) {
    sorvel::model::TextRun run;
    for (std::size_t k = 0; k < per_paragraph && i + k < words; ++k) {
      if (k) run.text += ' ';
      // The remainder is taken directly because the standard fixes the output of mt19937 but not
      // that of its distributions, so the text does not depend on the library.
      run.text += vocabulary[random() % vocabulary.size()];
    }
    paragraphs.push_back({run});
  }
  return paragraphs;
}

// Text, measurer and hyphenator are made before the loop, which leaves only the line breaking in
// the measured time.
void BM_BreakNovel(benchmark::State& state) {
  auto paragraphs = novel(100'000, 90);
  ProportionalMeasurer measurer;
  auto hyphenator = hyphenator_for_language("en-US");
  ParagraphBreakRequest request;
  request.size = 11;
  // The measure is in millimetres, as text_width answers: 4.25 × 25.4 = 107.95.
  request.measure = 4.25f * 25.4f;
  request.first_line_indent = 5;
  request.justify = true;
  std::size_t lines = 0;
  for (auto _ : state) {
    // Starting again from zero makes the counter report the lines of one book rather than a sum
    // over the iterations.
    lines = 0;
    for (const auto& runs : paragraphs)
      lines += break_paragraph_lines({measurer, hyphenator}, runs, request).size();
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["paragraphs"] = static_cast<double>(paragraphs.size());
}
BENCHMARK(BM_BreakNovel)->Unit(benchmark::kMillisecond);

// Times one long word alone, with the hyphenator already built, to show the cost of hyphenation
// apart from line breaking.
void BM_HyphenateWord(benchmark::State& state) {
  auto hyphenator = hyphenator_for_language("en-US");
  for (auto _ : state) benchmark::DoNotOptimize(hyphenate_word(hyphenator, "characteristically"));
}
BENCHMARK(BM_HyphenateWord);

}  // namespace
