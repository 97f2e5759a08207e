// Our reader and writers side by side with RapidJSON, simdjson and nlohmann-json on the same
// large book (the stored text, about 21.7 MB). The contenders run alternated, round after
// round, so a change of machine load falls on all of them alike; the table gives the minimum
// and the median of each and the ratio of its median to ours.
//
//   bench_json_compare [ROUNDS]        the table (9 rounds by default)
//   bench_json_compare --write FILE    writes the book's stored text to FILE
//   bench_json_compare --peak KIND FILE
//       reads FILE once and prints the peak resident memory in KiB; KIND is `ours` (records,
//       as a project is opened) or `rapidjson` (its DOM with the UTF-8 check)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <simdjson.h>
#include <string>
#include <vector>

#include "bench/large_book.hpp"
#include "json/record.hpp"
#include "json/text.hpp"
#include "src/app/allocator_tuning.hpp"

namespace {

using namespace sorvel;
using Clock = std::chrono::steady_clock;

constexpr unsigned kRapidValidate = rapidjson::kParseValidateEncodingFlag;

struct Contender {
  const char* name;
  std::function<std::size_t()> run;  // answers something that depends on the work
  std::function<void()> after = [] {};  // untimed, after each run
  std::vector<double> ms;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Runs each group's contenders alternated for `rounds` rounds; the first of a group is ours.
void run_group(const char* title, std::vector<Contender>& group, int rounds, std::size_t bytes) {
  for (auto& c : group) (void)c.run();  // warm caches and the allocator
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t k = 0; k < group.size(); ++k) {
      auto& c = group[(k + static_cast<std::size_t>(r)) % group.size()];
      const auto start = Clock::now();
      volatile std::size_t sink = c.run();
      (void)sink;
      c.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      c.after();
    }
  }
  std::printf("\n%s (%d rounds, %.1f MB)\n", title, rounds, static_cast<double>(bytes) / 1e6);
  std::printf("  %-44s %9s %9s %8s %12s\n", "", "min ms", "median ms", "MB/s", "vs ours");
  const double ours = median(group.front().ms);
  for (auto& c : group) {
    const double med = median(c.ms);
    std::printf("  %-44s %9.1f %9.1f %8.0f %11.2fx\n", c.name, *std::min_element(c.ms.begin(), c.ms.end()), med,
                static_cast<double>(bytes) / 1e3 / med, med / ours);
  }
}

std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

long peak_kib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

int peak(const char* kind, const char* path) {
  const std::string text = read_file(path);
  std::size_t held = 0;
  if (std::strcmp(kind, "ours") == 0) {
    if (!json::is_valid_utf8(text)) return 1;
    auto book = json::read_text<model::Book>(text);
    if (!book) return 1;
    held = book->sections.size();
  } else if (std::strcmp(kind, "rapidjson") == 0) {
    rapidjson::Document doc;
    doc.Parse<kRapidValidate>(text.data(), text.size());
    if (doc.HasParseError()) return 1;
    held = doc.MemberCount();
  } else {
    return 2;
  }
  std::printf("%s: peak %ld KiB (%zu)\n", kind, peak_kib(), held);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // As the program itself runs: every contender works under the same allocator settings.
  app::tune_allocator();
  if (argc == 3 && std::strcmp(argv[1], "--write") == 0) {
    std::ofstream(argv[2], std::ios::binary) << model::write_book(bench::large_book());
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "--peak") == 0) return peak(argv[2], argv[3]);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;

  const model::Book book = bench::large_book();
  const std::string text = model::write_book(book);
  const simdjson::padded_string padded(text);

  // A project being opened hands its records on and takes them apart off the answer's path.
  std::optional<model::Book> kept;
  std::vector<Contender> readers{
      {"ours: UTF-8 check + records",
       [&] {
         if (!json::is_valid_utf8(text)) return std::size_t{0};
         return json::read_text<model::Book>(text)->sections.size();
       }},
      {"ours: UTF-8 check + records, kept", [&] {
         if (!json::is_valid_utf8(text)) return std::size_t{0};
         kept = std::move(*json::read_text<model::Book>(text));
         return kept->sections.size();
       },
       [&] { kept.reset(); }},
      {"ours: records (no UTF-8 check)", [&] { return json::read_text<model::Book>(text)->sections.size(); }},
      {"ours: value tree", [&] { return json::parse(text)->size(); }},
      {"RapidJSON DOM, UTF-8 check",
       [&] {
         rapidjson::Document doc;
         doc.Parse<kRapidValidate>(text.data(), text.size());
         return static_cast<std::size_t>(doc.MemberCount());
       }},
      {"RapidJSON DOM (default, no UTF-8 check)",
       [&] {
         rapidjson::Document doc;
         doc.Parse(text.data(), text.size());
         return static_cast<std::size_t>(doc.MemberCount());
       }},
      {"simdjson DOM (checks UTF-8)",
       [&] {
         simdjson::dom::parser parser;
         simdjson::dom::element doc = parser.parse(padded);
         return static_cast<std::size_t>(doc.get_object().size());
       }},
      {"nlohmann-json (checks UTF-8)", [&] { return nlohmann::json::parse(text).size(); }},
  };

  rapidjson::Document rapid_doc;
  rapid_doc.Parse<kRapidValidate>(text.data(), text.size());
  const nlohmann::json nlohmann_doc = nlohmann::json::parse(text);
  simdjson::dom::parser simd_parser;
  const simdjson::dom::element simd_doc = simd_parser.parse(padded);

  std::vector<Contender> pretty_writers{
      {"ours: records, pretty", [&] { return model::write_book(book).size(); }},
      {"ours: records, pretty, reserved (as saved)",
       [&] {
         std::string out;
         out.reserve(text.size() + text.size() / 4);
         json::write_pretty(book, out);
         return out.size();
       }},
      {"RapidJSON PrettyWriter (2 spaces)",
       [&] {
         rapidjson::StringBuffer buffer;
         rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
         writer.SetIndent(' ', 2);
         rapid_doc.Accept(writer);
         return buffer.GetSize();
       }},
      {"nlohmann-json dump(2)", [&] { return nlohmann_doc.dump(2).size(); }},
  };
  std::vector<Contender> compact_writers{
      {"ours: records, compact", [&] { return json::write_compact(book).size(); }},
      {"ours: records, compact, reserved (as answered)",
       [&] {
         std::string out;
         out.reserve(text.size());
         json::write_compact(book, out);
         return out.size();
       }},
      {"RapidJSON Writer",
       [&] {
         rapidjson::StringBuffer buffer;
         rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
         rapid_doc.Accept(writer);
         return buffer.GetSize();
       }},
      {"simdjson to_string (minify)", [&] { return simdjson::to_string(simd_doc).size(); }},
      {"nlohmann-json dump()", [&] { return nlohmann_doc.dump().size(); }},
  };

  run_group("Reading the stored book", readers, rounds, text.size());
  run_group("Writing the book, pretty (as stored)", pretty_writers, rounds, text.size());
  run_group("Writing the book, compact (as answered)", compact_writers, rounds, text.size());
  return 0;
}
