// zlib (Flate) compression of stream data.
#pragma once

#include <string>
#include <string_view>

namespace sorvel::pdfwriter {

std::string flate_compress(std::string_view data);

}  // namespace sorvel::pdfwriter
