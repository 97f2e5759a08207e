// The plain text entities a drawing's internal DTD subset declares, as Illustrator writes them
// for its namespaces ("<!ENTITY ns_svg "http://www.w3.org/2000/svg">").
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace sorvel::domain {

// Each general entity whose value is a short literal holding no reference and no markup; external
// and parameter entities, and any past the first 64, are left out. Nothing without a subset.
std::unordered_map<std::string, std::string> internal_text_entities(std::string_view bytes);

}  // namespace sorvel::domain
