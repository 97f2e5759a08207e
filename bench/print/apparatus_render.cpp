// Rendering the apparatus of a large scholarly book into its export copy: 2,000 sources, 10,000
// citation runs over 40 chapters and 3,000 index marks, in the note style (numbered footnotes) and
// a parenthetical style; the bibliography alone; the apparatus checks over the same book.
#include <benchmark/benchmark.h>

#include <string>

#include "model/apparatus/apparatus.hpp"
#include "model/book/book.hpp"
#include "src/domain/apparatus/apparatus_checks.hpp"
#include "src/domain/apparatus/apparatus_render.hpp"

namespace {

using namespace sorvel;

// Builds a synthetic scholarly book and a matching apparatus, then times rendering the back
// matter, building the bibliography and running the checks. The two halves are joined only by
// generated ids: a run's citation or index reference, such as "c12" or "m12", must equal the id of
// an entry in the apparatus. Both builders therefore count from zero with the same prefixes and
// share these constants. All inputs are built before the timed loops.
constexpr int kSources = 2000;
// Equals 40 chapters of 250 paragraphs, so each paragraph carries exactly one citation.
constexpr int kCitations = 10000;
constexpr int kChapters = 40;
constexpr int kMarks = 3000;

model::ApparatusFile large_apparatus(model::CitationStyle style) {
  model::ApparatusFile a;
  a.style = style;
  for (int i = 0; i < kSources; ++i) {
    model::Source s;
    s.id = "s" + std::to_string(i);
    s.kind = i % 3 == 0 ? model::SourceKind::ArticleJournal : model::SourceKind::Book;
    s.title = "A study of harbours and tides, volume " + std::to_string(i);
    // Family names repeat every 397 sources while years repeat every 120, so sources 0 and 397
    // share both authors but date from 1900 and 1937.
    s.authors = {{std::string("Family") + std::to_string(i % 397), std::string("Given Name"), std::nullopt},
                 {std::string("Second"), std::string("Author"), std::nullopt}};
    s.container_title = "Journal of Coastal Things";
    s.publisher = "Harbour Press";
    s.place = "Bristol";
    s.issued_year = 1900 + i % 120;
    s.volume = std::to_string(i % 50);
    s.pages = "1-20";
    a.sources.push_back(std::move(s));
  }
  // The sources are cited in rotation, five times each: citation 2000 returns to "s0", now with
  // "201" where citation 0 had "1".
  for (int i = 0; i < kCitations; ++i)
    a.citations.push_back({"c" + std::to_string(i), "s" + std::to_string(i % kSources), std::to_string(i % 300 + 1),
                           std::nullopt, std::nullopt, std::nullopt, false});
  for (int i = 0; i < kMarks; ++i) {
    model::IndexMark m;
    m.id = "m" + std::to_string(i);
    // 700 terms share the 3,000 marks, four or five each, so entries have to be merged.
    m.entry = "Term " + std::to_string(i % 700);
    // As 700 divides by both 5 and 7, a term's marks agree: all five of "Term 0" have "aspect 0",
    // and none of "Term 1" has a subentry.
    if (i % 5 == 0) m.subentry = "aspect " + std::to_string(i % 7);
    a.index_marks.push_back(std::move(m));
  }
  return a;
}

model::Book large_book() {
  model::Book book;
  book.metadata.language = "en";
  // These counters run on across chapters, so no reference is used twice.
  int citation = 0, mark = 0;
  for (int c = 0; c < kChapters; ++c) {
    model::Chapter chapter;
    chapter.id = "ch" + std::to_string(c);
    chapter.title = "Chapter " + std::to_string(c);
    for (int p = 0; p < 250; ++p) {
      model::Paragraph paragraph;
      paragraph.id = chapter.id + "-p" + std::to_string(p);
      model::TextRun words;
      words.text = "Some words of the paragraph before the citation. ";
      paragraph.runs.push_back(words);
      if (citation < kCitations) {
        model::TextRun cite;
        cite.text = "[cite]";
        cite.citation_ref = "c" + std::to_string(citation++);
        paragraph.runs.push_back(cite);
      }
      // Every third paragraph gives 84 marks a chapter, or 3,360 in all, so the limit is reached
      // in the 36th chapter and later ones have none.
      if (mark < kMarks && p % 3 == 0) {
        model::TextRun marked;
        marked.text = "marked";
        marked.index_ref = "m" + std::to_string(mark++);
        paragraph.runs.push_back(marked);
      }
      chapter.nodes.emplace_back(std::move(paragraph));
    }
    book.sections.emplace_back(std::move(chapter));
  }
  return book;
}

void BM_ApplyApparatus(benchmark::State& state, model::CitationStyle style) {
  const model::Book book = large_book();
  const model::ApparatusFile apparatus = large_apparatus(style);
  for (auto _ : state) {
    // The book is const and the result is a separate value, so each iteration starts from the same
    // unrendered book.
    auto rendered = domain::apparatus::append_apparatus_back_matter(book, apparatus, std::nullopt);
    // A failed render counts as 0 sections here and does not stop the benchmark.
    benchmark::DoNotOptimize(rendered ? rendered->sections.size() : 0);
  }
}
BENCHMARK_CAPTURE(BM_ApplyApparatus, chicago_note, model::CitationStyle::ChicagoNote)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ApplyApparatus, apa, model::CitationStyle::Apa)->Unit(benchmark::kMillisecond);

void BM_Bibliography(benchmark::State& state) {
  const model::ApparatusFile apparatus = large_apparatus(model::CitationStyle::ChicagoNote);
  const auto& terms = domain::references::localized_citation_terms("en");
  for (auto _ : state) benchmark::DoNotOptimize(domain::apparatus::build_bibliography_entries(apparatus, terms));
}
BENCHMARK(BM_Bibliography)->Unit(benchmark::kMillisecond);

// Checks the book as built, before any back matter is appended.
void BM_CheckApparatus(benchmark::State& state) {
  const model::Book book = large_book();
  const model::ApparatusFile apparatus = large_apparatus(model::CitationStyle::Apa);
  for (auto _ : state) benchmark::DoNotOptimize(domain::apparatus::check_apparatus(book, apparatus));
}
BENCHMARK(BM_CheckApparatus)->Unit(benchmark::kMillisecond);

}  // namespace
