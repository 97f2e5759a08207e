// Reading and writing a synthetic book-like document (>= 10 MB) through the record engine:
// sections (`kind`-tagged) of blocks (`kind`-tagged) of text runs with floats and enumerations.
// Goal (issue 2): 300 MB/s each way on one core. Run: build-bench/bench/bench_json_records
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/record.hpp"
#include "json/text.hpp"

namespace sorvel::json::internal {
// Process-wide switch defined with the record engine; BM_ReadPrettyBufferedTags turns it on for
// its own run only.
extern bool g_force_buffered_tags;  // the rules' buffered path for every tagged value
}

namespace sorvel::benchrec {

// The order matters: the words given to SORVEL_JSON_ENUM_WORDS below follow it, and make_book
// casts the numbers 0 to 3 straight to this type. A new enumerator needs its word at the same
// position.
enum class Align { Left, Center, Right, Justify };
SORVEL_JSON_ENUM(Align);

struct Run {
  std::string text;
  bool bold = false;
  bool italic = false;
  float size = 12;
  double tracking = 0;
  Align align = Align::Left;
  std::optional<std::string> color;
};
SORVEL_JSON_RECORD(Run);

struct Paragraph {
  std::string id;
  std::vector<Run> runs;
  std::optional<Align> alignment;
  float indent = 0;
};
SORVEL_JSON_RECORD(Paragraph);
struct Heading {
  std::string id;
  std::uint8_t level = 1;
  std::string text;
};
SORVEL_JSON_RECORD(Heading);
// Deriving from the variant and inheriting its constructors lets make_book push a Heading or a
// Paragraph directly into a list of blocks.
struct Block : std::variant<Paragraph, Heading> {
  using variant::variant;
};
SORVEL_JSON_TAGGED(Block);

struct Chapter {
  std::string id;
  std::string title;
  std::vector<Block> nodes;
  std::uint32_t number = 0;
  double opener = 1.5;
};
SORVEL_JSON_RECORD(Chapter);
// A part is a sibling of the chapters in Book::sections and holds none of them; it merely precedes
// the chapters that belong to it.
struct Part {
  std::string id;
  std::string title;
};
SORVEL_JSON_RECORD(Part);
struct Section : std::variant<Chapter, Part> {
  using variant::variant;
};
SORVEL_JSON_TAGGED(Section);

struct Book {
  std::string id;
  std::string title;
  std::vector<Section> sections;
  std::vector<std::string> tags;
  std::string createdAt;
};
SORVEL_JSON_RECORD(Book);

namespace j = sorvel::json;
SORVEL_JSON_ENUM_WORDS(Align, "left", "center", "right", "justify");
// The two flags pair omit_false with defaulted: a flag left out on writing has to be allowed to be
// missing on reading. Most generated runs have neither flag set, so this is the common path.
SORVEL_JSON_RECORD_TABLE(Run, "Run", j::RecordOptions{}, j::field<&Run::text>("text"),
                         j::field<&Run::bold>("bold", j::defaulted, j::omit_false),
                         j::field<&Run::italic>("italic", j::defaulted, j::omit_false),
                         j::field<&Run::size>("size"), j::field<&Run::tracking>("tracking"),
                         j::field<&Run::align>("align"), j::field<&Run::color>("color"));
SORVEL_JSON_RECORD_TABLE(Paragraph, "Paragraph", j::RecordOptions{}, j::field<&Paragraph::id>("id"),
                         j::field<&Paragraph::runs>("runs"), j::field<&Paragraph::alignment>("alignment"),
                         j::field<&Paragraph::indent>("indent", j::defaulted));
SORVEL_JSON_RECORD_TABLE(Heading, "Heading", j::RecordOptions{}, j::field<&Heading::id>("id"),
                         j::field<&Heading::level>("level"), j::field<&Heading::text>("text"));
// The tag words follow the order of the variant's alternatives: "paragraph" for Paragraph,
// "heading" for Heading. Reordering one without the other would swap the two kinds.
SORVEL_JSON_TAGGED_TABLE(Block, "ContentNode", "kind", "paragraph", "heading");
SORVEL_JSON_RECORD_TABLE(Chapter, "Chapter", j::RecordOptions{}, j::field<&Chapter::id>("id"),
                         j::field<&Chapter::title>("title"), j::field<&Chapter::nodes>("nodes"),
                         j::field<&Chapter::number>("number"),
                         j::field<&Chapter::opener>("opener", j::defaulted));
SORVEL_JSON_RECORD_TABLE(Part, "Part", j::RecordOptions{}, j::field<&Part::id>("id"),
                         j::field<&Part::title>("title"));
SORVEL_JSON_TAGGED_TABLE(Section, "Section", "kind", "chapter", "Part");
SORVEL_JSON_RECORD_TABLE(Book, "Book", j::RecordOptions{}, j::field<&Book::id>("id"),
                         j::field<&Book::title>("title"), j::field<&Book::sections>("sections"),
                         j::field<&Book::tags>("tags", j::defaulted, j::omit_empty),
                         j::field<&Book::createdAt>("createdAt"));

namespace {

// Plain words are mixed with accented ones, a dash and a quoted one, so the text holds multi-byte
// characters and quotes that must be escaped. make_book draws an index below 16, so the list must
// keep at least sixteen entries.
const char* kWords[] = {"the",    "quiet", "harbour",   "lantern", "Mère", "walked", "beneath", "\"old\"",
                        "stones", "and",   "whispered", "to",      "the",  "gulls",  "—",       "again"};

// Builds whole chapters until the running count reaches min_bytes. The count is checked only
// between chapters, so the last one is always complete. The seed is fixed, which makes every call
// with the same size return the same book.
Book make_book(std::size_t min_bytes) {
  Book b;
  b.id = "book-1";
  b.title = "A Synthetic Book";
  b.tags = {"fiction", "bench"};
  b.createdAt = "2025-01-02T03:04:05+00:00";
  std::uint64_t seed = 12345;
  // A linear congruential generator whose product wraps modulo 2^64. The shift keeps the top 31
  // bits because the low bits of such a generator repeat after very short periods, which would
  // show in draws like next() % 4; it also makes every result fit an int.
  auto next = [&seed] {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(seed >> 33);
  };
  std::size_t approx = 0;
  std::uint32_t chapter = 0;
  while (approx < min_bytes) {
    // Every tenth chapter is preceded by a part: chapter index 0 brings part-0, index 20 brings
    // part-2.
    if (chapter % 10 == 0) b.sections.push_back(Part{"part-" + std::to_string(chapter / 10), "Part"});
    Chapter c;
    c.id = "ch-" + std::to_string(chapter);
    c.title = "Chapter " + std::to_string(chapter + 1);
    // The increment comes after the id and title have used the old value, so the first chapter is
    // ch-0, titled "Chapter 1", with number 1.
    c.number = ++chapter;
    // Gives 1.5 up to 3.975 in steps of 0.025.
    c.opener = 1.5 + (next() % 100) / 40.0;
    c.nodes.push_back(Heading{"h-" + c.id, 1, c.title});
    for (int p = 0; p < 40; ++p) {
      Paragraph para;
      para.id = c.id + "-p" + std::to_string(p);
      // Paragraphs 0, 3, 6 and so on to 39 get an alignment, 14 of the 40; the rest leave the
      // optional empty, so both cases are read and written.
      if (p % 3 == 0) para.alignment = static_cast<Align>(next() % 4);
      para.indent = static_cast<float>(next() % 30) / 10.0f;
      // Two to six runs per paragraph, each of three to fourteen words.
      int runs = 2 + next() % 5;
      for (int r = 0; r < runs; ++r) {
        Run run;
        int words = 3 + next() % 12;
        for (int w = 0; w < words; ++w) {
          if (w) run.text += ' ';
          run.text += kWords[next() % 16];
        }
        run.bold = next() % 5 == 0;
        run.italic = next() % 7 == 0;
        // Steps of an eighth from 9.5 to 19.375 are exact in binary and short in decimal.
        run.size = 9.5f + static_cast<float>(next() % 80) / 8.0f;
        // Dividing by 997 yields mostly long decimal fractions, the costly case for writing and
        // parsing numbers, in contrast to the sizes above.
        run.tracking = static_cast<double>(next() % 1000) / 997.0;
        run.align = static_cast<Align>(next() % 4);
        if (next() % 4 == 0) run.color = "#3a3a3a";
        para.runs.push_back(std::move(run));
        approx += 130 + run.text.size();
      }
      c.nodes.push_back(std::move(para));
    }
    b.sections.push_back(std::move(c));
  }
  return b;
}

// Built on the first call and then shared by all the benchmarks. They fetch it, or a text made
// from it, before their timed loop, so the building is not measured. The size asked for is 12 *
// 2^20 = 12,582,912.
const Book& book() {
  static const Book b = make_book(12u << 20);
  return b;
}
const std::string& pretty_text() {
  static const std::string s = json::write_pretty(book());
  return s;
}
const std::string& compact_text() {
  static const std::string s = json::write_compact(book());
  return s;
}

// Reads the text into a Book each iteration, as a project open does.
void read_book_records(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    auto r = json::read_record<Book>(text);
    // This marks the run as failed but does not leave the iteration; the remaining lines still run
    // and the loop stops afterwards.
    if (!r.ok()) state.SkipWithError(r.error().c_str());
    benchmark::DoNotOptimize(r);
    // Releasing the records is not reading: keep it out of the timing.
    state.PauseTiming();
    { auto released = std::move(r); }
    // The inner block has destroyed the records by now. Left to the end of the iteration, their
    // destructor would run with the clock going again.
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_ReadPrettyIntoRecords(benchmark::State& state) {
  const std::string& text = pretty_text();
  read_book_records(state, text);
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
// The same read with every `kind`-tagged body buffered first, as the rules describe it: the
// cost that the tag-first fast path saves.
void BM_ReadPrettyBufferedTags(benchmark::State& state) {
  const std::string& text = pretty_text();
  // The switch must go back to false after the loop, or the reading benchmarks that run later
  // would measure the buffered path as well.
  json::internal::g_force_buffered_tags = true;
  read_book_records(state, text);
  json::internal::g_force_buffered_tags = false;
}
// The same records without indentation. The rate counts the bytes of this shorter text, so compare
// times rather than MB/s with the pretty read.
void BM_ReadCompactIntoRecords(benchmark::State& state) {
  const std::string& text = compact_text();
  read_book_records(state, text);
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
// Writing into a fresh string each time: the cost a caller of write_pretty(record) sees, page
// faults of the new buffer included.
void BM_WritePretty(benchmark::State& state) {
  const Book& b = book();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string s = json::write_pretty(b);
    // Every iteration writes the same book, so the last size stands for all of them in the rate
    // below.
    bytes = s.size();
    benchmark::DoNotOptimize(s);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
void BM_WriteCompact(benchmark::State& state) {
  const Book& b = book();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string s = json::write_compact(b);
    bytes = s.size();
    benchmark::DoNotOptimize(s);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
// Writing into a buffer kept between writes: the writer alone.
void BM_WritePrettyReusedBuffer(benchmark::State& state) {
  const Book& b = book();
  std::string s;
  for (auto _ : state) {
    // Clearing keeps the capacity, so the buffer grows in the first iteration and later ones write
    // into memory already at hand. It also leaves exactly one book in s for the size used after
    // the loop.
    s.clear();
    json::write_pretty(b, s);
    benchmark::DoNotOptimize(s.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
}
void BM_WriteCompactReusedBuffer(benchmark::State& state) {
  const Book& b = book();
  std::string s;
  for (auto _ : state) {
    s.clear();
    json::write_compact(b, s);
    benchmark::DoNotOptimize(s.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
}
// Stops at the generic value tree; together with BM_ReadFromValue it splits the two-step route
// from text to records into its halves.
void BM_ParseToValue(benchmark::State& state) {
  const std::string& text = compact_text();
  for (auto _ : state) {
    auto v = json::parse(text);
    benchmark::DoNotOptimize(v);
    state.PauseTiming();
    { auto released = std::move(v); }
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
void BM_ReadFromValue(benchmark::State& state) {
  const std::string& text = compact_text();
  // Static, so the tree is parsed once and reused by all repetitions.
  static const json::Value v = json::parse(text).value();
  for (auto _ : state) {
    auto r = json::read_record<Book>(v);
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    { auto released = std::move(r); }
    state.ResumeTiming();
  }
  // No text is read here; the compact text's size is used so that the rate can be set beside
  // BM_ReadCompactIntoRecords.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// This machine is shared: repeat, and report the best run beside mean and median ("max" of a
// rate, "min" of a time).
#define SORVEL_JSON_BENCH(fn)                                                                        \
  BENCHMARK(fn)                                                                                      \
      ->Unit(benchmark::kMillisecond)                                                                \
      ->MinTime(1.0)                                                                                 \
      ->Repetitions(5)                                                                               \
      ->ComputeStatistics(                                                                           \
          "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }) \
      ->ComputeStatistics(                                                                           \
          "max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
// Benchmarks run in the order registered, so this first one also builds the book and its pretty
// text, outside its timed loop.
SORVEL_JSON_BENCH(BM_ReadPrettyIntoRecords);
SORVEL_JSON_BENCH(BM_ReadCompactIntoRecords);
SORVEL_JSON_BENCH(BM_ReadPrettyBufferedTags);
SORVEL_JSON_BENCH(BM_WritePretty);
SORVEL_JSON_BENCH(BM_WriteCompact);
SORVEL_JSON_BENCH(BM_WritePrettyReusedBuffer);
SORVEL_JSON_BENCH(BM_WriteCompactReusedBuffer);
SORVEL_JSON_BENCH(BM_ParseToValue);
SORVEL_JSON_BENCH(BM_ReadFromValue);

}  // namespace
}  // namespace sorvel::benchrec
