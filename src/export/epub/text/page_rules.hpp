// Fixed rules of the EPUB style sheet for whole pages: the contents page and indents, the layout
// treatments of special sections, lists and note lists, and the generated pages (also-by, part and
// volume title pages).
#pragma once

#include <string>

namespace sorvel::exporting {

std::string page_and_navigation_rules();
std::string layout_treatment_rules();
std::string list_and_generated_page_rules();

}  // namespace sorvel::exporting
