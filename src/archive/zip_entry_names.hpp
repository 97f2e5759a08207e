// The names of ZIP entries: how stored bytes become text, and how an entry is found by its text.
// Every reader of packages from outside finds entries this one way.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "json/result.hpp"
#include "src/archive/zip_reader.hpp"

namespace sorvel::archive {

inline constexpr const char* kInvalidEntryName = "ZIP entry name is not valid UTF-8";

// UTF-8 when the language-encoding flag (bit 11) is set or every byte is below 0x80, and then
// it must be valid; code page 437 otherwise.
Result<std::string> decode_zip_entry_name(const ZipEntry& entry);

// The entry whose decoded name equals `name` byte for byte. The reader's name index is asked
// first and its hit compared; a pure-ASCII name it does not hold is not there at all. Otherwise
// the other entries are compared in directory order, and a name that cannot be decoded ends the
// search with that error. Not found: "entry not found in ZIP: NAME".
Result<std::size_t> find_zip_entry(const ZipArchive& archive, std::string_view name);

}  // namespace sorvel::archive
