#include "src/fonts/catalogue/curated_fonts.hpp"

#include "json/record.hpp"

namespace sorvel::fonts {

Result<std::vector<model::CuratedFamily>> read_curated_manifest() {
  auto families = model::read_curated_families(curated_font_manifest);
  if (!families) return make_error("Invalid curated font manifest: " + families.error());
  return families;
}

Result<model::CuratedFamily> find_curated_family(std::string_view id) {
  auto families = read_curated_manifest();
  if (!families) return make_error(families.error());
  for (model::CuratedFamily& family : *families)
    if (family.id == id) return std::move(family);
  return make_error("Unknown curated font: " + std::string(id));
}

}  // namespace sorvel::fonts
