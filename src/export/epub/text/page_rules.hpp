// The fixed rules of the EPUB style sheet, the same for every book: the page and navigation
// rules, the layout treatments of special sections, and the rules of the classes that the block
// markup, the inline text, the also-by page and the title pages write.
#pragma once

#include <string>

namespace sorvel::exporting {

// Indents, the contents page's links, the first paragraph and the section header.
std::string page_and_navigation_rules();
// Centred, title-page, upper and page-foot sections; scene breaks; underline and strikethrough.
std::string layout_treatment_rules();
// From links and note references to the part and volume title pages, in the sheet's order.
std::string block_class_rules();

}  // namespace sorvel::exporting
