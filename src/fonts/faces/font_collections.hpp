// One face of a TrueType collection ("ttcf") as a font file of its own, for the places that take
// a single face (web pages, EPUB packages).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorvel::fonts {

// The face's tables under a rebuilt table directory; nothing when the data is short, the index
// is not below the face count, the face has 0 or more than 512 tables, or a table lies outside
// the data.
std::optional<std::string> extract_collection_face(std::string_view collection, unsigned index);

}  // namespace sorvel::fonts
