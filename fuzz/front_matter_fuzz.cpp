// libFuzzer target for the YAML front matter reader (libyaml under our rules: named properties,
// 16 levels, 128 KiB, no aliases). A note that reads splits into properties that write as JSON
// and read back the same, and a body that is the note's own tail.
#include "fuzz/world_notes.hpp"
#include "src/persistence/world_markdown/front_matter.hpp"

using namespace sorvel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!json::is_valid_utf8(text)) return 0;
  auto split = persistence::split_note_front_matter(text);
  if (!split) return 0;
  if (!text.ends_with(split->body)) fuzzing::fail_with("the body is not the note's tail", split->body);
  const std::string written = json::write_compact(json::Value(split->properties));
  auto reread = json::parse(written);
  if (!reread || json::write_compact(*reread) != written)
    fuzzing::fail_with("front matter properties do not read back", written);
  return 0;
}
