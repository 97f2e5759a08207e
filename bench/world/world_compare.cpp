// The World document beside RapidJSON's DOM on the same bytes: a generated World of 10,000
// entries, 20,000 relations and 5,000 events (about 30 MB stored) is read into our records and
// parsed into a RapidJSON Document, and written pretty from our records and by RapidJSON's
// PrettyWriter from its Document. The contenders run alternated, round after round, so a change
// of machine load falls on all of them alike; the table gives the minimum and the median of each
// and the ratio of its median to ours. Peak memory is each reading alone in a fresh process
// (this program run again), its high-water mark as the kernel keeps it, less the same process
// reading the bytes only.
//
//   bench_world_compare [ROUNDS]         the tables (9 rounds by default)
//   bench_world_compare --write FILE     writes the generated World's stored text to FILE
//   bench_world_compare --peak KIND FILE reads FILE once and prints the peak resident memory in
//       KiB; KIND is `ours` (records, as a World is opened), `rapidjson` (its DOM with the UTF-8
//       check) or `bytes` (the file's bytes only)
#include <fcntl.h>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "bench/generated_world.hpp"
#include "bench/side_by_side.hpp"
#include "json/text.hpp"
#include "model/world/world_document.hpp"
#include "src/app/lifecycle/allocator_tuning.hpp"

namespace {

using namespace sorvel;
using Clock = std::chrono::steady_clock;
using bench::Contender;
using bench::generated_world;
using bench::read_file;
using bench::run_group;

constexpr unsigned kRapidValidate = rapidjson::kParseValidateEncodingFlag;

// ---------------------------------------------------------------------------------------------

// The high-water mark of this process's own memory since it started (or last exec'd): the
// kernel's ru_maxrss would also count the parent's memory at the fork.
long own_peak_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

int peak(const char* kind, const char* path) {
  const std::string text = read_file(path);
  std::size_t held = 0;
  if (std::strcmp(kind, "ours") == 0) {
    if (!json::is_valid_utf8(text)) return 1;
    auto world = model::world_from_json_text(text);
    if (!world) return 1;
    held = world->entities.size() + world->relations.size() + world->events.size();
  } else if (std::strcmp(kind, "rapidjson") == 0) {
    rapidjson::Document doc;
    doc.Parse<kRapidValidate>(text.data(), text.size());
    if (doc.HasParseError()) return 1;
    held = doc["entities"].Size() + doc["relations"].Size() + doc["events"].Size();
  } else if (std::strcmp(kind, "bytes") == 0) {
    held = text.size();
  } else {
    return 2;
  }
  std::printf("%s: peak %ld KiB (%zu)\n", kind, own_peak_kib(), held);
  return 0;
}

// This program run again as `--peak KIND FILE`; the peak resident KiB it prints, or -1.
long child_peak_kib(const char* self, const char* kind, const char* path) {
  int out[2];
  if (::pipe(out) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    ::execl(self, self, "--peak", kind, path, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string printed;
  char buffer[256];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
    printed.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  const std::size_t at = printed.find("peak ");
  return at == std::string::npos ? -1 : std::atol(printed.c_str() + at + 5);
}

void report_peaks(const char* self, const std::string& text) {
  char path[] = "/tmp/sorvel-world-bench-XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0) return;
  ::close(fd);
  std::ofstream(path, std::ios::binary) << text;
  constexpr int kRuns = 3;
  const char* kinds[] = {"bytes", "ours", "rapidjson"};
  long best[3] = {-1, -1, -1};
  for (int r = 0; r < kRuns; ++r) {
    for (int k = 0; k < 3; ++k) {
      const long kib = child_peak_kib(self, kinds[k], path);
      if (kib >= 0 && (best[k] < 0 || kib < best[k])) best[k] = kib;
    }
  }
  ::unlink(path);
  std::printf("\nPeak resident memory, each reading alone in a fresh process (least of %d runs)\n", kRuns);
  std::printf("  %-48s %10s %14s %10s\n", "", "peak KiB", "above bytes", "vs ours");
  const long base = best[0];
  const long ours = best[1] - base;
  const char* names[] = {"the bytes only", "ours: UTF-8 check + records", "RapidJSON DOM, UTF-8 check"};
  for (int k = 0; k < 3; ++k) {
    const long above = best[k] - base;
    std::printf("  %-48s %10ld %14ld", names[k], best[k], above);
    if (k > 0 && ours > 0) std::printf(" %9.2fx", static_cast<double>(above) / static_cast<double>(ours));
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  // As the program itself runs: every contender works under the same allocator settings.
  app::tune_allocator();
  if (argc == 3 && std::strcmp(argv[1], "--write") == 0) {
    std::ofstream(argv[2], std::ios::binary) << model::world_to_pretty_json(generated_world());
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "--peak") == 0) return peak(argv[2], argv[3]);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;

  const model::World world = generated_world();
  const std::string text = model::world_to_pretty_json(world);
  if (auto check = model::world_from_json_text(text); !check || !(*check == world)) {
    std::fprintf(stderr, "the generated World does not read back: %s\n",
                 check ? "a different record" : check.error().c_str());
    return 1;
  }
  std::printf("Generated World: %zu entries, %zu relations, %zu events, %.1f MB stored\n",
              world.entities.size(), world.relations.size(), world.events.size(),
              static_cast<double>(text.size()) / 1e6);

  // A World being opened hands its record on and takes it apart off the answer's path.
  std::optional<model::World> kept;
  std::vector<Contender> readers{
      {"ours: UTF-8 check + records",
       [&] {
         if (!json::is_valid_utf8(text)) return std::size_t{0};
         return model::world_from_json_text(text)->entities.size();
       }},
      {"ours: UTF-8 check + records, kept",
       [&] {
         if (!json::is_valid_utf8(text)) return std::size_t{0};
         kept = std::move(*model::world_from_json_text(text));
         return kept->entities.size();
       },
       [&] { kept.reset(); }},
      {"ours: records (no UTF-8 check)", [&] { return model::world_from_json_text(text)->entities.size(); }},
      {"ours: value tree, then records (argument road)",
       [&] { return model::deserialize_world_value(json::parse(text).value())->entities.size(); }},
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
  };

  rapidjson::Document rapid_doc;
  rapid_doc.Parse<kRapidValidate>(text.data(), text.size());
  std::vector<Contender> writers{
      {"ours: records, pretty", [&] { return model::world_to_pretty_json(world).size(); }},
      {"ours: records, pretty, reserved (as saved)",
       [&] {
         std::string out;
         out.reserve(text.size() + text.size() / 4);
         model::world_to_json_writer_2(world, out);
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
  };

  run_group("Reading the stored World", readers, rounds, text.size());
  run_group("Writing the World, pretty (as stored)", writers, rounds, text.size());
  report_peaks("/proc/self/exe", text);
  return 0;
}
