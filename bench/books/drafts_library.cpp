// A draft switch of a large book (a book.json of about 20 MB against a second draft of the same
// size), and a load of the library index over 200 books of 1,000 entries each.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "model/book/book.hpp"
#include "src/commands/projects/project.hpp"
#include "src/persistence/drafts/draft_operations.hpp"
#include "src/persistence/library/library_index_file.hpp"
#include "src/persistence/library/library_index_operations.hpp"
#include "src/persistence/projects/project_folders.hpp"

namespace {

namespace fs = std::filesystem;
using namespace sorvel;

// Measures switching a project between two drafts and loading a library index of 200,000 entries.
// Both benchmarks keep their data under one temporary folder, made on first use, which also
// becomes HOME. Each prepares its projects before its timed loop and reports a failed switch or
// load through SkipWithError.
fs::path bench_root() {
  static const fs::path root = [] {
    std::string pattern = (fs::temp_directory_path() / "sorvel-bench-XXXXXX").string();
    // mkdtemp returns pattern's own buffer with the X's filled in; the path copies it, so the name
    // outlives pattern.
    fs::path made(::mkdtemp(pattern.data()));
    ::setenv("HOME", made.c_str(), 1);
    return made;
  }();
  return root;
}

// The sample book with its outline repeated until the stored file passes 20 MB.
model::Book large_book() {
  auto book = model::deserialize_book(commands::sample_book_text());
  // A copy, because the list being grown cannot also supply the range for its own insert: growth
  // would invalidate the iterators.
  const auto sections = book->sections;
  // Measuring means writing out the whole book, so 50 copies go in between two measurements and
  // the result may pass 20,971,520 bytes by up to one such batch. The sample's outline must not be
  // empty, or the text would never grow and the loop never end.
  while (model::write_book(*book).size() < 20u * 1024 * 1024) {
    for (int i = 0; i < 50; ++i) book->sections.insert(book->sections.end(), sections.begin(), sections.end());
  }
  return std::move(*book);
}

void BM_DraftSwitch20MB(benchmark::State& state) {
  auto created = persistence::create_project_folder(bench_root(), "Large", large_book(), false);
  const fs::path folder = created->folder;
  auto made = persistence::create_draft(folder, std::string("Second"));
  const std::string second = made->active_draft_id;
  state.counters["bookMB"] = static_cast<double>(fs::file_size(folder / "book.json")) / (1024 * 1024);
  // The new draft's id was read from active_draft_id, so the second draft is the open one here and
  // the first switch must go to draft-1 to change anything.
  bool to_first = true;
  for (auto _ : state) {
    auto opened = persistence::switch_draft(folder, to_first ? "draft-1" : second);
    if (!opened) state.SkipWithError(opened.error().c_str());
    to_first = !to_first;
  }
  fs::remove_all(folder);
}
// An even count gives both directions an equal share: 5 switches to draft-1 and 5 to the second
// draft.
BENCHMARK(BM_DraftSwitch20MB)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LibraryIndexLoad200Books(benchmark::State& state) {
  const fs::path data = bench_root() / "data", registry = bench_root() / ".sorvel" / "series.json";
  model::Book book;
  book.id = "b";
  book.metadata.title = "Book";
  book.metadata.language = "en";
  // The index as 200 puts would leave it, written at once.
  model::LibraryIndex stored;
  for (int b = 0; b < 200; ++b) {
    // The folders are really created, so the paths in the entries name existing projects.
    auto created = persistence::create_project_folder(bench_root() / "shelf", "Book " + std::to_string(b), book, false);
    const std::string project = created->folder.string();
    for (int e = 0; e < 1000; ++e) {
      // The reference holds only until the next emplace_back, which may move the entries, so it is
      // taken anew in each turn.
      model::IndexEntry& entry = stored.entries.emplace_back();
      entry.project_id = entry.project_path = project;
      entry.book_title = "Book";
      entry.kind = "section";
      entry.target_id = "s" + std::to_string(e);
      entry.target_label = "Chapter " + std::to_string(e);
      entry.text = "A searchable paragraph of the book, number " + std::to_string(e) + ", of some forty words.";
      entry.language = "en";
    }
  }
  (void)persistence::write_library_index(data, stored);
  for (auto _ : state) {
    auto index = persistence::load_library_index(data, registry);
    // 200 books of 1,000 entries make 200,000. The check keeps a load that lost entries from
    // passing as a fast one.
    if (!index || index->entries.size() != 200'000) state.SkipWithError("the index did not load whole");
  }
  state.counters["indexMB"] = static_cast<double>(fs::file_size(data / "library_index.json")) / (1024 * 1024);
}
BENCHMARK(BM_LibraryIndexLoad200Books)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
