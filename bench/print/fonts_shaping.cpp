// Shaping and setting 100,000 words into pages: each word measured, lines filled greedily to
// a 110 mm measure, each line emitted as shaped text (with the fallback faces in place), a new
// page every 40 lines; and the same with the document saved. Reported per page.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "pdfwriter/pdf_document.hpp"
#include "src/fonts/faces/resources.hpp"
#include "src/fonts/pdf/emission.hpp"
#include "src/fonts/shaping/measuring.hpp"

namespace {

namespace fonts = sorvel::fonts;
namespace pw = sorvel::pdfwriter;

// Sets a fixed stream of words into a fresh PDF document on each iteration, once leaving it
// unsaved and once saving it, so the gap between the two benchmarks shows the cost of saving.
// Faces and words are built on first use and shared by both. The words come from a pool with
// ligature, kerning and accent cases.
std::vector<std::string> make_words(std::size_t count) {
  static const char* pool[] = {"the",     "quiet", "pages",  "turn",     "a",       "story",   "breathes",
                               "between", "lines", "office", "affluent", "whisper", "harbour", "lantern",
                               "café",    "naïve", "fjord",  "AVATAR",   "to",      "of",      "and"};
  std::vector<std::string> words;
  // A step of 7 through 21 words would reach only three of them; adding i / 13 shifts the pattern
  // by one every 13 words. Word 13 is (91 + 1) % 21 = 8, "lines".
  for (std::size_t i = 0; i < count; ++i) words.emplace_back(pool[(i * 7 + i / 13) % std::size(pool)]);
  return words;
}

struct Setting {
  fonts::FacePtr face;
  std::vector<fonts::FacePtr> fallbacks;
  std::vector<std::string> words = make_words(100000);
};

Setting& setting() {
  static Setting s = [] {
    Setting made;
    made.face = fonts::LoadedFace::from_bytes(fonts::builtin_face_bytes("Gelasio", fonts::FaceStyle::Regular))
                    .value();
    made.fallbacks.push_back(
        fonts::LoadedFace::from_bytes(fonts::builtin_face_bytes("Noto Sans", fonts::FaceStyle::Regular))
            .value());
    return made;
  }();
  return s;
}

// Returns the number of pages, which is the same for every call because the words and sizes are
// fixed.
std::size_t set_words(bool save) {
  Setting& s = setting();
  const float size = 10.5f, measure = 110, leading = 5;
  auto made = pw::new_pdf_document("Bench", pw::mm_to_pt(148), pw::mm_to_pt(210), "Layer 1");
  fonts::DocumentFonts document_fonts(*made.document);
  pw::PdfLayerRef layer = made.layer;
  std::size_t pages = 1, lines_on_page = 0;
  // The space is measured once, and line widths are then sums of separately measured words.
  float space = fonts::measure_shaped_text(*s.face, s.fallbacks, " ", size);
  std::string line;
  float width = 0;
  auto flush = [&] {
    // Checked before a line is emitted, so a page opens only when a line needs it and a full last
    // page leaves no blank one behind.
    if (lines_on_page == 40) {
      layer = pw::add_pdf_page(*made.document, pw::mm_to_pt(148), pw::mm_to_pt(210), "Layer 1")->layer;
      ++pages;
      lines_on_page = 0;
    }
    fonts::emit_shaped_text(document_fonts, layer, *s.face, s.fallbacks, line, size, 19,
                            195 - leading * static_cast<float>(lines_on_page++));
    line.clear();
    width = 0;
  };
  for (const std::string& word : s.words) {
    float w = fonts::measure_shaped_text(*s.face, s.fallbacks, word, size);
    // The empty-line test lets a word wider than the measure stand alone instead of flushing an
    // empty line.
    if (!line.empty() && width + space + w > measure) flush();
    // Tested again because a flush has just emptied the line, and a new line must not begin with a
    // space.
    if (!line.empty()) {
      line += ' ';
      width += space;
    }
    line += word;
    width += w;
  }
  // The last line never overflows, so it is flushed here.
  if (!line.empty()) flush();
  if (save) benchmark::DoNotOptimize(pw::save_pdf_document(*made.document));
  return pages;
}

void BM_ShapeAndEmit100kWords(benchmark::State& state) {
  std::size_t pages = 0;
  for (auto _ : state) pages = set_words(false);
  state.counters["pages"] = static_cast<double>(pages);
  // Seconds per page, shown with an SI prefix (e.g. 915u is 0.915 ms).
  state.counters["time_per_page"] =
      benchmark::Counter(static_cast<double>(pages),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ShapeAndEmit100kWords)->Unit(benchmark::kMillisecond);

void BM_ShapeEmitAndSave100kWords(benchmark::State& state) {
  std::size_t pages = 0;
  for (auto _ : state) pages = set_words(true);
  state.counters["pages"] = static_cast<double>(pages);
  // Seconds per page, shown with an SI prefix (e.g. 915u is 0.915 ms).
  state.counters["time_per_page"] =
      benchmark::Counter(static_cast<double>(pages),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ShapeEmitAndSave100kWords)->Unit(benchmark::kMillisecond);

}  // namespace
