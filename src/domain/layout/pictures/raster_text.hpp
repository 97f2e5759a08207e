// The text a raster picture may carry beside its pixels (a JPEG's comments, a PNG's text
// chunks): nothing draws it, and it may hold markup a reading system would run if it ever read
// the file as a page.
#pragma once

#include <string>
#include <string_view>

namespace sorvel::domain {

// The picture without its JPEG COM segments or PNG tEXt, iTXt and zTXt chunks; a picture of any
// other kind, or one whose structure cannot be walked, as it is.
std::string raster_without_text(std::string_view picture);

}  // namespace sorvel::domain
