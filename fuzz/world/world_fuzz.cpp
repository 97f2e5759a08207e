// libFuzzer target for every reader of a World from one input: the JSON text, the parsed value
// borrowed and owned, the command argument (reader D), the identity inventory with its unknown
// keys (reader E), the tracked walk and the strict portable reading. An input that opens with
// "[" takes the positional form on the text and value roads alike. Beside "no crash, no leak, no
// undefined behaviour", the readers must agree with one another, and whatever reads must write
// back, in each form, to what reads again the same. Seeded with the World fixtures.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/records/record_checks.hpp"
#include "json/text.hpp"
#include "model/world/reading/world_value_report.hpp"
#include "model/world/world_document.hpp"

namespace {

using namespace sorvel;
using fuzzing::fail;
using fuzzing::outcome;
using fuzzing::repeats_a_key;
using model::World;

void check_pointers(const std::vector<std::string>& pointers) {
  for (std::size_t i = 0; i < pointers.size(); ++i) {
    const std::string& p = pointers[i];
    if (p.empty() || p.front() != '/') fail("an unknown key's pointer does not start with /", p, "");
    if (i > 0 && !(pointers[i - 1] < p))
      fail("unknown key pointers not sorted and unique", pointers[i - 1], p);
  }
}

void check_value_roads(std::string_view in, const json::Value& value, const std::string& text_outcome) {
  const std::string borrowed = outcome(model::deserialize_world_value_ref(value));

  json::Value copy = value;
  const std::string owned = outcome(model::deserialize_world_value(std::move(copy)));
  if (owned != borrowed) fail("owned and borrowed values read differently", borrowed, owned);

  json::Object args;
  args.insert_or_assign("world", value);
  const json::Value args_value(std::move(args));
  const std::string argument = outcome(model::world_command_argument(args_value, "world"));
  if (argument != borrowed) fail("the command argument reads differently", borrowed, argument);

  json::UnknownKeyPointers unknown;
  const std::string tracked = outcome(model::deserialize_world_value_e(value, unknown));
  if (tracked != borrowed) fail("the tracked reading reads differently", borrowed, tracked);
  check_pointers(unknown.pointers());

  // Text and value roads accept the same Worlds and read them to the same record (their refusals
  // differ only in the position the text road adds). A text that repeats a key is the exception:
  // the text road may refuse it (at the repeat or in the first value), a parsed value keeps the
  // last value (json::ReadOptions).
  const bool text_ok = text_outcome.rfind("ok: ", 0) == 0;
  const bool value_ok = borrowed.rfind("ok: ", 0) == 0;
  const bool repeated_key = !text_ok && repeats_a_key(in);
  if ((text_ok != value_ok && !(repeated_key && value_ok)) || (text_ok && text_outcome != borrowed))
    fail("text and value roads disagree", text_outcome, borrowed);

  auto strictly_parsed = json::read_strict_json(in);
  auto strict = strictly_parsed ? model::read_world_value(*strictly_parsed)
                                : Result<model::WorldValueReport>(make_error("not strict JSON"));
  if (strict.ok()) {
    if ("ok: " + json::write_compact(strict.value().world) != borrowed)
      fail("the strict reading reads differently", borrowed, outcome(Result<World>(strict.value().world)));
    const auto& named = strict.value().unrepresented;
    for (const std::string& p : unknown.pointers()) {
      if (p != "/experimentalBranch" && !std::binary_search(named.begin(), named.end(), p))
        fail("the strict reading leaves out a path the tracked reading names", p, "");
    }
  }
}

void check_writers(const World& world, const std::string& text_outcome) {
  std::string pretty, compact;
  model::world_to_json_writer_2(world, pretty);
  model::world_to_json_writer(world, compact);
  if (pretty != model::world_to_pretty_json(world)) fail("the two pretty writers differ", pretty, "");
  for (const std::string* written : {&pretty, &compact}) {
    const std::string again = outcome(model::world_from_json_text(*written));
    if (again != text_outcome) fail("a written World does not read back", text_outcome, again);
  }
  const std::string from_value = outcome(model::deserialize_world_value(model::write_world(world)));
  if (from_value != text_outcome) fail("the value form does not read back", text_outcome, from_value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  auto parsed = json::parse(in);
  fuzzing::check_record<World>(in, parsed);

  auto text = model::world_from_json_text(in);
  const std::string text_outcome = outcome(text);
  if (text.ok()) check_writers(text.value(), text_outcome);
  if (parsed.ok()) check_value_roads(in, parsed.value(), text_outcome);
  return 0;
}
