// The rewrite of one XML file of a book (package document, XHTML, SVG, NCX): every reference
// attribute and every piece of CSS goes through the reference rewrite, manifest items of files
// left out disappear, and anything whose references could change at reading time (scripts,
// animation, base URLs, responsive image sets) is refused. Text, comments and declarations come
// out as they came in; start tags are written anew.
#pragma once

#include <string>
#include <string_view>

#include "json/result.hpp"
#include "src/export/shrink/css_references.hpp"

namespace sorvel::exporting::shrink {

Result<std::string> rewrite_markup_references(RewriteContext& context, std::string_view base_path,
                                              std::string_view document, bool is_package);

// The image media type a file name implies ("image/jpeg" for anything unknown).
std::string media_type_for_name(std::string_view name);

}  // namespace sorvel::exporting::shrink
