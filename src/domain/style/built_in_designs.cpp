/*
 * Turns JSON bytes linked into the program into design records, and picks one out by its key.
 * Nothing is kept between calls, so each lookup by key parses the whole list again.
 */
#include "src/domain/style/built_in_designs.hpp"

#include <cstddef>
#include <string>

namespace sorvel::domain {

extern const unsigned char built_in_designs_json[];
extern const std::size_t built_in_designs_json_size;

Result<std::vector<model::BuiltInDesign>> built_in_designs() {
  std::string_view text(reinterpret_cast<const char*>(built_in_designs_json), built_in_designs_json_size);
  auto designs = json::read_record<std::vector<model::BuiltInDesign>>(text);
  if (!designs) return make_error("The built-in designs are damaged: " + designs.error());
  return designs;
}

Result<model::BuiltInDesign> find_built_in_design(std::string_view key) {
  auto designs = built_in_designs();
  if (!designs) return make_error(designs.error());
  // The list belongs to this call, so the match can be moved out of it; of two equal keys the
  // first wins.
  for (model::BuiltInDesign& design : *designs)
    if (design.key == key) return std::move(design);
  return make_error("There is no built-in design called \"" + std::string(key) + "\".");
}

}  // namespace sorvel::domain
