// Contenders timed side by side in one process: each round runs every contender once, in an
// order that rotates from round to round, so a spell of machine load falls on all of them alike.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace sorvel::bench {

struct Contender {
  Contender(
      const char* n, std::function<std::size_t()> r, std::function<void()> a = [] {})
      : name(n), run(std::move(r)), after(std::move(a)) {}
  const char* name;
  std::function<std::size_t()> run;  // answers something that depends on the work
  std::function<void()> after;       // untimed, after each run
  std::vector<double> ms;
};

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Runs the group's contenders alternated for `rounds` rounds and prints the minimum and median of
// each and the ratio of its median to the first contender's, which is ours.
inline void run_group(const char* title, std::vector<Contender>& group, int rounds, std::size_t bytes) {
  using Clock = std::chrono::steady_clock;
  for (auto& c : group) {
    (void)c.run();  // warm caches and the allocator
    c.after();
  }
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
  std::printf("  %-48s %9s %9s %8s %10s\n", "", "min ms", "median ms", "MB/s", "vs ours");
  const double ours = median(group.front().ms);
  for (auto& c : group) {
    const double med = median(c.ms);
    std::printf("  %-48s %9.1f %9.1f %8.0f %9.2fx\n", c.name, *std::min_element(c.ms.begin(), c.ms.end()),
                med, static_cast<double>(bytes) / 1e3 / med, med / ours);
  }
}

inline std::string read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace sorvel::bench
