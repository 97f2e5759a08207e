// Experimental branches of the large book (a book.json of about 20 MB with its World): making a
// branch, and comparing it after 1% of the book's blocks changed in the branch and another 1%
// in the canon. Goal: the comparison under one second.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench/large_book.hpp"
#include "json/text.hpp"
#include "src/persistence/branches/acceptance/branch_comparison.hpp"
#include "src/persistence/branches/branch_owners.hpp"
#include "src/persistence/branches/lifecycle/branch_creation.hpp"
#include "src/persistence/branches/lifecycle/branch_loading.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_folders.hpp"

namespace {

namespace fs = std::filesystem;
namespace p = sorvel::persistence;
using namespace sorvel;

// A temporary home for the run's projects (about 60 MB each), removed when the program ends.
struct BenchRoot {
  fs::path path;
  BenchRoot() {
    std::string pattern = (fs::temp_directory_path() / "sorvel-bench-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
    ::setenv("HOME", path.c_str(), 1);
  }
  ~BenchRoot() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

fs::path bench_root() {
  static const BenchRoot root;
  return root.path;
}

// Each setup gets a folder of its own, so that repetitions (--benchmark_repetitions) set up again.
Result<fs::path> large_project(const std::string& name) {
  static int setups = 0;
  const fs::path parent = bench_root() / (name + "-" + std::to_string(++setups));
  fs::create_directories(parent);
  model::Book book = bench::large_book();
  auto created = p::create_project_folder(parent, "Large", book, false);
  if (!created) return make_error(created.error_text());
  const fs::path folder = created->folder;
  (void)p::write_file_atomically(folder / "world.json", R"({"id":"world-1","name":"Marches","entities":[]})");
  // The repeated outline gets ids of its own: the comparison matches sections by id.
  auto value = json::parse(*p::read_file(folder / "book.json", p::FileKind::Book));
  std::size_t copy = 0;
  for (auto& section : value->as_object()["sections"].as_array()) {
    auto& members = section.as_object();
    members.insert_or_assign("id", json::Value(members["id"].as_string() + "-" + std::to_string(copy++)));
  }
  (void)p::write_file_atomically(folder / "book.json", json::write_pretty(*value));
  // A branch is made only when every picture the book names is there.
  for (const auto& asset : book.assets) (void)p::write_file_atomically(folder / "assets" / asset.filename, "picture");
  return folder;
}

Result<model::CreatedBranch> make_branch(const fs::path& book) {
  auto source = p::resolve_branch_owners(book.string(), bench_root() / ".sorvel/series.json");
  if (!source) return std::move(source).take_error();
  auto storage = p::branch_storage_dir(source->project_path, true);
  if (!storage) return std::move(storage).take_error();
  return p::create_branch({source->project_path, source->world_file, *storage, "Bench", source->book_sha256,
                           source->world_sha256, source->series_id});
}

// Marks every hundredth block from `offset` on, and answers how many blocks there are.
std::size_t change_blocks(const fs::path& book_file, std::size_t offset) {
  auto value = json::parse(*p::read_file(book_file, p::FileKind::Book));
  std::size_t index = 0;
  for (auto& section : value->as_object()["sections"].as_array()) {
    json::Value* nodes = section.is_object() ? section.as_object().find("nodes") : nullptr;
    if (!nodes || !nodes->is_array()) continue;
    for (auto& node : nodes->as_array()) {
      if (index++ % 100 == offset && node.is_object()) node.as_object().insert_or_assign("benchEdit", json::Value(index));
    }
  }
  (void)p::write_file_atomically(book_file, json::write_pretty(*value));
  return index;
}

void BM_BranchCreate20MB(benchmark::State& state) {
  auto project = large_project("create");
  if (!project) {
    state.SkipWithError(project.error().c_str());
    return;
  }
  const fs::path book = *project;
  state.counters["bookMB"] = static_cast<double>(fs::file_size(book / "book.json")) / (1024 * 1024);
  for (auto _ : state) {
    auto created = make_branch(book);
    if (!created) state.SkipWithError(created.error().c_str());
  }
}
BENCHMARK(BM_BranchCreate20MB)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BranchCompare20MB(benchmark::State& state) {
  auto project = large_project("compare");
  if (!project) {
    state.SkipWithError(project.error().c_str());
    return;
  }
  const fs::path book = *project;
  auto created = make_branch(book);
  if (!created) {
    state.SkipWithError(created.error().c_str());
    return;
  }
  const std::size_t blocks = change_blocks(fs::path(created->project_path) / "book.json", 0);
  change_blocks(book / "book.json", 50);
  state.counters["blocks"] = static_cast<double>(blocks);
  // With 0 the spent books are freed outside the measured time, as the command frees them on a
  // thread of its own after it has answered; with 1 inside it, as one thread would.
  const bool free_inside = state.range(0) != 0;
  std::size_t changes = 0;
  for (auto _ : state) {
    // As the compare command does it: load, owners and comparison under one hold of the lock.
    p::SpentParts spent;
    auto comparison = p::compare_branch_with_owners(created->project_path, bench_root() / ".sorvel/series.json", &spent);
    if (!comparison) {
      state.SkipWithError(comparison.error().c_str());
      break;
    }
    changes = comparison->changes.size();
    if (!free_inside) state.PauseTiming();
    spent.clear();
    if (!free_inside) state.ResumeTiming();
  }
  state.counters["changes"] = static_cast<double>(changes);
}
BENCHMARK(BM_BranchCompare20MB)->Unit(benchmark::kMillisecond)->Iterations(5)->Arg(0)->Arg(1);

}  // namespace

namespace {

// Loading the branch alone (the first step of every branch command): hashes and identities.
void BM_BranchLoad20MB(benchmark::State& state) {
  auto project = large_project("load");
  if (!project) {
    state.SkipWithError(project.error().c_str());
    return;
  }
  auto created = make_branch(*project);
  if (!created) {
    state.SkipWithError(created.error().c_str());
    return;
  }
  for (auto _ : state) {
    auto loaded = p::load_branch_snapshot(created->project_path);
    if (!loaded) state.SkipWithError(loaded.error().c_str());
  }
}
BENCHMARK(BM_BranchLoad20MB)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
