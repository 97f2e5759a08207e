// Prepare plus apply of an entry merge in a World of 10,000 entries shared by three books, each
// book's manuscript linking to the merged entry; the merge is undone between rounds so every
// round sees the same files. Run: cmake -DSORVEL_BENCH=ON, then bench_entry_merge.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "json/text.hpp"
#include "model/book/book.hpp"
#include "src/persistence/projects/project_folders.hpp"
#include "src/persistence/world/entry_changes/world_merge_store.hpp"
#include "src/persistence/world/owners/world_owner_reading.hpp"

namespace fs = std::filesystem;
namespace p = sorvel::persistence;

namespace {

// The temporary stream closes at the end of the statement, so the text is on disk before the next
// step reads the file.
void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// 10,000 entries in chains of parents, 20,000 relations and a Wiki link in every tenth body.
std::string generated_world() {
  // The JSON is joined as text, and a comma goes before each element except the first. The ids and
  // names need no escaping because they are made of fixed words and numbers.
  std::string out = R"({"schemaVersion":37,"id":"w","name":"Big","createdAt":"2026-01-02T03:04:05Z",)"
                    R"("updatedAt":"2026-01-02T03:04:05Z","entities":[)";
  for (int i = 0; i < 10'000; ++i) {
    out += std::string(i ? "," : "") + R"({"id":"e)" + std::to_string(i) +
           R"(","kind":"person","name":"Person )" + std::to_string(i) + R"(","body":")" +
           (i % 10 == 0 ? "Meets [[e1|One]]." : "Plain.") + "\"";
    // Chains are five entries long: e0 has no parent, e1 to e4 each name the one before, and e5
    // starts anew. So e1 is the parent of e2, and the merge below joins a parent and its child.
    if (i % 5) out += R"(,"parentId":"e)" + std::to_string(i - 1) + "\"";
    out += "}";
  }
  out += R"(],"relations":[)";
  // Relations i and i + 10,000 have the same two ends and differ only in id: r0 and r10000 both
  // run from e0 to e3. Four of them touch e1: r1 and r10001 leave it, r5714 and r15714 arrive.
  for (int i = 0; i < 20'000; ++i)
    out += std::string(i ? "," : "") + R"({"id":"r)" + std::to_string(i) + R"(","from":"e)" +
           std::to_string(i % 10'000) + R"(","to":"e)" + std::to_string((i * 7 + 3) % 10'000) +
           R"(","kind":"knows"})";
  return out + "]}";
}

std::string book_text(int n) {
  // Each of the 200 paragraphs carries one reference to e1, so the three books hold 600 between
  // them.
  std::string nodes;
  for (int i = 0; i < 200; ++i)
    nodes += std::string(i ? "," : "") + R"({"kind":"paragraph","id":"p)" + std::to_string(i) +
             R"(","runs":[{"text":"One","worldRef":"e1"},{"text":" and a long stretch of plain words."}]})";
  return R"({"id":"book-)" + std::to_string(n) + R"(","metadata":{"title":"Book )" + std::to_string(n) +
         R"(","authorName":"","language":"en-GB"},"sections":[{"kind":"chapter","id":"c1","title":"One","labels":[],"nodes":[)" +
         nodes +
         R"(]}],"activeStyleProfileId":"","styleProfiles":[],)"
         R"("exportSettings":{"epub":{"includeTableOfContents":true},"print":{"pageSettings":{"trimWidthIn":5.5,)"
         R"("trimHeightIn":8.5,"marginTopIn":0.875,"marginBottomIn":0.875,"marginInsideIn":0.875,)"
         R"("marginOutsideIn":0.625},"includePageNumbers":true,"pageNumberPosition":"bottom_center",)"
         R"("includeRunningHeaders":false}},"assets":[],"createdAt":"","updatedAt":""})";
}

void merge_in_a_large_world(benchmark::State& state) {
  // The process id keeps runs at the same time in separate folders.
  const fs::path root = fs::temp_directory_path() / ("sorvel-bench-merge-" + std::to_string(::getpid()));
  // HOME points into the scratch folder from here on, so paths derived from it stay away from the
  // user's own projects.
  fs::create_directories(root / "home/.sorvel");
  ::setenv("HOME", (root / "home").c_str(), 1);
  const fs::path world_folder = root / "Big.sorvelworld";
  fs::create_directories(world_folder);
  write(world_folder / "world.json", generated_world());
  std::string members;
  for (int i = 0; i < 3; ++i) {
    auto book = sorvel::model::deserialize_book(book_text(i));
    if (!book) {
      state.SkipWithError(book.error().c_str());
      return;
    }
    auto created = p::create_project_folder(root, "Book " + std::to_string(i), *book, false);
    if (!created.ok()) {
      state.SkipWithError(created.error_text().c_str());
      return;
    }
    // The folder path is written through the JSON writer, which quotes it and escapes what needs
    // escaping.
    members += std::string(i ? "," : "") + R"({"projectPath":)" +
               sorvel::json::write_compact(sorvel::json::Value(created->folder.string())) +
               R"(,"position":)" + std::to_string(i) + "}";
  }
  const fs::path registry = root / "home/.sorvel/series.json";
  // The registry ties the three books to the World. It is written last because it holds the folder
  // paths that creating the projects returned.
  write(registry, R"([{"id":"s","name":"Big","books":[)" + members + R"(],"worldPath":)" +
                      sorvel::json::write_compact(sorvel::json::Value(world_folder.string())) + "}]");
  const fs::path world_file = world_folder / "world.json";
  // The map names, by field path, which of the two entries supplies the value.
  const sorvel::model::EntryMergeRequest request{
      "e1", "e2", {{"/entry/name", "target"}, {"/entry/parentId", "source"}}};
  for (auto _ : state) {
    // The World is read again in each round, inside the timed part, because the previous round's
    // merge and undo have rewritten its state.
    auto inspection = p::read_world_with_owner(world_file, registry);
    const std::string source = *p::inspection_revision(*inspection);
    auto review = p::prepare_entry_merge(world_file, registry, source, request, "2026-03-01T09:00:00Z");
    if (!review) {
      state.SkipWithError(review.error().c_str());
      break;
    }
    // Applying takes the revision found in the review, together with the same source revision,
    // request and timestamp that were given to the preparation, so the two calls describe one
    // merge.
    const std::string revision = (*sorvel::json::parse(*review))["revision"].as_string();
    auto applied = p::apply_entry_merge(world_file, registry, source, request, "2026-03-01T09:00:00Z",
                                        revision, std::nullopt);
    if (!applied) {
      state.SkipWithError(applied.error().c_str());
      break;
    }
    // The undo is left out of the time. It needs the receipt id that applying returned, and
    // without it the next round would start from a World already merged.
    state.PauseTiming();
    const std::string id = (*sorvel::json::parse(*applied))["receiptId"].as_string();
    auto undone = p::undo_entry_change(p::kEntryMergeHistory, world_file, registry, id, std::nullopt);
    if (!undone) state.SkipWithError(undone.error().c_str());
    state.ResumeTiming();
  }
  // A break out of the loop also arrives here, so a failed round still removes its files.
  fs::remove_all(root);
}
BENCHMARK(merge_in_a_large_world)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
