// Per-request costs of the application's own scheme: finding a key in a perfect-hash map
// the size of a full front-end build, and building a page's policy header with 148 script
// digests folded into script-src.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "src/appconfig/csp.hpp"
#include "src/appconfig/perfect_hash.hpp"

namespace {

using namespace sorvel::appconfig;

std::vector<std::string> table_keys() {
  std::vector<std::string> keys;
  for (int i = 0; i < 927; ++i)
    keys.push_back("/assets/frame-" + std::to_string(i % 14) + "-" + std::to_string(i * 7919) + ".png");
  return keys;
}

void BM_PerfectHashLookup(benchmark::State& state) {
  const std::vector<std::string> keys = table_keys();
  const PerfectHashBuild ph = build_perfect_hash(keys, 1);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(perfect_hash_slot(ph.hash_key, ph.displacements, keys.size(), keys[i]));
    i = (i + 1) % keys.size();
  }
}
BENCHMARK(BM_PerfectHashLookup);

void BM_PagePolicyHeader(benchmark::State& state) {
  std::vector<std::string> sources;
  for (int i = 0; i < 148; ++i) sources.push_back("'sha256-" + std::string(43, 'A' + i % 26) + "='");
  std::vector<CspDigest> digests;
  for (const auto& s : sources) digests.push_back({CspDigest::Kind::script, s});
  FrontEndAssets assets;
  assets.global_digests = digests;
  const std::string page = "<!doctype html><html><head><title>Sorvel</title></head><body></body></html>";
  for (auto _ : state) {
    std::string text = page;
    benchmark::DoNotOptimize(page_policy_header("/index.html", text, release_policy(), {}, assets));
  }
}
BENCHMARK(BM_PagePolicyHeader);

}  // namespace
