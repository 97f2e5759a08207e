// The story-block rules on large inputs: the field checks of a suggested block at its list
// limit, and narration and text parts over every block of the fixture book.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "json/text.hpp"
#include "model/book/book.hpp"
#include "model/story/story_text.hpp"
#include "src/domain/story_blocks/field_checks.hpp"
#include "src/domain/story_blocks/narration.hpp"

namespace {

using namespace sorvel;

// A social post whose 10000 comments form one reply chain, listed from the deepest reply.
json::Value long_comment_chain() {
  std::string text = R"({"kind":"SocialPost","id":"p","runs":[],"comments":[)";
  for (int i = 0; i < 10000; ++i) {
    if (i) text += ',';
    text += R"({"id":"c)" + std::to_string(i) + R"(","text":"a reply of a few words")";
    // The parent is the next comment in the list: c0 names c1, c9998 names c9999, and c9999 has no
    // parentId and so is the root. Read in order, a reply always comes before its parent.
    if (i + 1 < 10000) text += R"(,"parentId":"c)" + std::to_string(i + 1) + "\"";
    text += '}';
  }
  return json::parse(text + "]}").value();
}

void BM_CheckCommentChain(benchmark::State& state) {
  const json::Value block = long_comment_chain();
  for (auto _ : state) benchmark::DoNotOptimize(domain::check_story_block_fields(block));
}
BENCHMARK(BM_CheckCommentChain);

// Gathers nodes in book order as pointers into `sections`, so the sections must outlive `out` and
// stay unmodified.
void collect(const std::vector<model::Section>& sections, std::vector<const model::ContentNode*>& out) {
  for (const auto& s : sections) {
    std::visit(
        [&](const auto& r) {
          using T = std::decay_t<decltype(r)>;
          // A volume is walked recursively and a part adds nothing. The choice is made at compile
          // time, so `r.nodes` is compiled only for the remaining alternatives.
          if constexpr (std::is_same_v<T, model::Volume>) {
            collect(r.sections, out);
          } else if constexpr (!std::is_same_v<T, model::Part>) {
            for (const auto& n : r.nodes) out.push_back(&n);
          }
        },
        static_cast<const std::variant<model::FrontMatterBlock, model::Chapter, model::BackMatterBlock,
                                       model::Part, model::Volume>&>(s));
  }
}

// The book is read once and kept until exit, which keeps the collected node pointers valid through
// both benchmarks.
const model::Book& fixture_book() {
  static const model::Book book = [] {
    const auto root = std::filesystem::path(__FILE__).parent_path().parent_path();
    std::ifstream in(root / "tests/fixtures/book/book.json", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    auto read = json::read_text<model::Book>(s.str());
    // Text that does not read gives an empty book instead of an error; the loops then have no
    // nodes and report zero items.
    return read ? std::move(read).value() : model::Book{};
  }();
  return book;
}

void BM_NarrateFixtureBook(benchmark::State& state) {
  std::vector<const model::ContentNode*> nodes;
  collect(fixture_book().sections, nodes);
  for (auto _ : state) {
    // A fresh builder for each iteration, so narration does not pile up from one pass to the next.
    domain::ScriptBuilder script;
    for (const auto* node : nodes) domain::story_block_narration_text(*node, script, "en");
    benchmark::DoNotOptimize(script.ssml_body().size());
  }
  // Counts blocks, not passes: 10 iterations over 200 nodes give 2000 items, so the reported rate
  // is blocks per second.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(nodes.size()));
}
BENCHMARK(BM_NarrateFixtureBook);

void BM_TextPartsOfFixtureBook(benchmark::State& state) {
  std::vector<const model::ContentNode*> nodes;
  collect(fixture_book().sections, nodes);
  for (auto _ : state) {
    std::size_t parts = 0;
    // Summing the sizes gives each call a result that is used, so the compiler cannot drop the
    // work as dead.
    for (const auto* node : nodes) parts += model::story_block_text_parts(*node, "de").size();
    benchmark::DoNotOptimize(parts);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(nodes.size()));
}
BENCHMARK(BM_TextPartsOfFixtureBook);

}  // namespace
