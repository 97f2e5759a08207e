// libFuzzer target for the World's Markdown import: the input is a folder of notes (see
// world_notes.hpp) planned against a small World. Beside "no crash, no leak, no undefined
// behaviour", the plan must be the same when made twice, a plan that may be imported must leave a
// World that reads, and every note must survive the export's link rewriting.
#include "fuzz/world/world_notes.hpp"
#include "model/world/world_document.hpp"
#include "src/persistence/world/markdown/import/import_plan.hpp"
#include "src/persistence/world/markdown/links/markdown_links.hpp"

using namespace sorvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const json::Value world = *json::parse(fuzzing::kFuzzWorld);
  domain::MarkdownSourceFiles sources;
  for (auto& [path, bytes] : fuzzing::input_files(data, size)) {
    if (json::is_valid_utf8(bytes)) {
      (void)persistence::rewrite_links_for_export(bytes, {{"ann", "Ann"}, {"harbor", "places/Harbor"}});
    }
    if (!domain::add_import_input(sources, path, bytes)) return 0;
  }
  auto plan = persistence::plan_markdown_import(world, sources, {}, "fuzz");
  if (!plan) return 0;
  const std::string first = json::write_compact(persistence::markdown_import_plan_json(*plan));
  auto again = persistence::plan_markdown_import(world, sources, {}, "fuzz");
  if (!again) fuzzing::fail_with("a plan made twice failed the second time", again.error());
  if (json::write_compact(persistence::markdown_import_plan_json(*again)) != first)
    fuzzing::fail_with("a plan made twice differs", first);
  if (plan->can_import) {
    auto read = model::deserialize_world_value_ref(plan->planned_world);
    if (!read) fuzzing::fail_with("an importable plan leaves a World that does not read", read.error());
  }
  return 0;
}
