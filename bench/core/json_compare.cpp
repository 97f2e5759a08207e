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
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <simdjson.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "bench/large_book.hpp"
#include "bench/side_by_side.hpp"
#include "json/record.hpp"
#include "json/text.hpp"
#include "src/app/lifecycle/allocator_tuning.hpp"

namespace {

using namespace sorvel;
using Clock = std::chrono::steady_clock;
using bench::Contender;
using bench::read_file;
using bench::run_group;

constexpr unsigned kRapidValidate = rapidjson::kParseValidateEncodingFlag;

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
      {"ours: UTF-8 check + records, kept",
       [&] {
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
