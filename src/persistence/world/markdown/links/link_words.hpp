// Which links of a note brought back keep their entry's id as their words. The export writes a
// bare link "[[id]]" with the id as its words, as it writes "[[id|id]]", so only the entry's
// stored text tells the two apart.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace sorvel::persistence {

// The entry id a link's target names, or nothing.
using LinkTargetId = std::function<std::optional<std::string>(std::string_view target)>;

// The starts, in `note`, of the links whose words are their entry's id and whose stored link was
// written with those words. Each such link of the note is paired with a stored link to the same
// entry with the id as its words, by the text right beside it (back to the link before and on to
// the link after, at most 32 bytes each way): first as a diff of the two texts' link sequences
// keeps them in step, then where both sides read the same, then where one side does, each stored
// link taken once, in text order. A link left unpaired keeps the words
// it is written with when the stored text links its entry bare nowhere, or when every stored link
// to it left untaken has the words; otherwise it comes back bare.
std::set<std::size_t> links_keeping_id_words(std::string_view stored, std::string_view note,
                                             const LinkTargetId& id_of);

}  // namespace sorvel::persistence
