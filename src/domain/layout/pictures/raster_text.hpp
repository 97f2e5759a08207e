// The text a raster picture may carry beside its pixels (a JPEG's comments and XMP, a PNG's
// text chunks, a GIF's comments and XMP): nothing draws it, and it may hold markup a reading system would run
// if it ever read the file as a page.
#pragma once

#include <string>
#include <string_view>

namespace sorvel::domain {

// The picture without its JPEG COM and XMP segments, PNG tEXt, iTXt and zTXt chunks, or GIF
// comment and XMP extensions; a picture of any other kind, or one whose structure cannot be
// walked, as it is.
std::string raster_without_text(std::string_view picture);

}  // namespace sorvel::domain
