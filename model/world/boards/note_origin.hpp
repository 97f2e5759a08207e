// Where a note on a World board was captured: the book and section it came from, the section's
// title then, the surface it was taken from and when. Every key may be left out (empty text),
// none takes null, and an empty text is not written, so an origin of five empty texts is `{}`
// (and is still an origin, unlike none). The positional form holds zero to five texts. Unknown
// keys are skipped; the table lives in note_origin.cpp.
#pragma once

#include <string>
#include <string_view>

#include "json/record.hpp"
#include "json/result.hpp"

namespace sorvel::model {

struct WorldNoteOrigin {
  std::string book_id;
  std::string section_id;
  std::string section_title;
  std::string surface;
  std::string captured_at;
  bool operator==(const WorldNoteOrigin&) const = default;
};
SORVEL_JSON_RECORD(WorldNoteOrigin);

// The field of an origin a key names, matched exactly, or json::kNoField for a key that is
// skipped; it never fails. The origin's readers match their keys with it.
Result<std::size_t> world_note_origin_field_from_key(std::string_view key);

}  // namespace sorvel::model
