// libFuzzer target for the two YAML property readers (libyaml under our rules). The Markdown
// import's front matter (named properties, 16 levels, 128 KiB, no aliases): a note that reads
// splits into properties that write as JSON and read back the same, and a body that is the
// note's own tail. A vault note's properties block: it fails only on its three limits, and what
// it maps (aliases, tags, one review row per key) is UTF-8 that writes as JSON.
#include "fuzz/world/world_notes.hpp"
#include "src/persistence/world/markdown/front_matter.hpp"
#include "src/persistence/world/markdown/vault/note_properties.hpp"

using namespace sorvel;

namespace {

void check_vault_properties(std::string_view text) {
  auto properties = persistence::read_note_properties("Notes/Ann.md", text);
  if (!properties) {
    const std::string& error = properties.error();
    if (error != persistence::kPropertiesTooLarge && error != persistence::kPropertiesTooManyEvents &&
        error != persistence::kPropertiesTooDeep)
      fuzzing::fail_with("the properties block fails with an unexpected message", error);
    return;
  }
  for (const auto* texts : {&properties->aliases, &properties->tags})
    for (const auto& text : *texts)
      if (!json::is_valid_utf8(text)) fuzzing::fail_with("a mapped property is not UTF-8", text);
  json::Array rows;
  for (const auto& row : properties->rows) {
    if (row.note != "Notes/Ann.md") fuzzing::fail_with("a review row names another note", row.note);
    rows.push_back(json::to_value(row));
  }
  const std::string written = json::write_compact(json::Value(std::move(rows)));
  if (!json::parse(written)) fuzzing::fail_with("the review rows do not write as JSON", written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!json::is_valid_utf8(text)) return 0;
  check_vault_properties(text);
  auto split = persistence::split_note_front_matter(text);
  if (!split) return 0;
  if (!text.ends_with(split->body)) fuzzing::fail_with("the body is not the note's tail", split->body);
  const std::string written = json::write_compact(json::Value(split->properties));
  auto reread = json::parse(written);
  if (!reread || json::write_compact(*reread) != written)
    fuzzing::fail_with("front matter properties do not read back", written);
  return 0;
}
