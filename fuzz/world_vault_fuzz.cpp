// libFuzzer target for the Obsidian vault reader: the input is a vault's notes and pictures (see
// world_notes.hpp), read as notes, then planned against a small World. What the vault reader
// hands on must be safe relative paths under the import's limits, and an importable plan must
// leave a World that reads.
#include "fuzz/world_notes.hpp"
#include "model/world/world_document.hpp"
#include "src/persistence/world_markdown/import_plan.hpp"
#include "src/persistence/world_markdown/outside/obsidian_vault.hpp"

using namespace sorvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const json::Value world = *json::parse(fuzzing::kFuzzWorld);
  auto notes = persistence::vault_notes_from_files(fuzzing::input_files(data, size), {".obsidian"});
  if (!notes) return 0;
  for (const auto& [path, bytes] : notes->sources.files) {
    if (!persistence::is_safe_relative_source_path(path)) fuzzing::fail_with("the vault hands on an unsafe path", path);
  }
  (void)json::write_compact(persistence::vault_notes_report_json(notes->report));
  auto plan = persistence::plan_markdown_import(world, notes->sources, {}, "vault");
  if (plan && plan->can_import) {
    auto read = model::deserialize_world_value_ref(plan->planned_world);
    if (!read) fuzzing::fail_with("an importable vault leaves a World that does not read", read.error());
  }
  return 0;
}
