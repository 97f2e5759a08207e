// What a screen reader would announce for one XHTML document of an ebook: headings with their
// level, paragraphs, links, pictures with or without a text alternative, lists, tables,
// quotations, note references and changes of language. The walk is a single forgiving pass over
// the tags (not an XML parser), so a damaged document still gives a script.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/reading/screen_reader.hpp"

namespace sorvel::exporting {

using model::AccessibilityMetadata;
using model::SpokenItem;
using model::SpokenItemKind;

// The kind's name in the answer ("unlabelledImage").
std::string_view spoken_item_kind_name(SpokenItemKind kind);

// Only &lt; &gt; &quot; &#39; &apos; and, last, &amp; (so "&amp;lt;" gives "&lt;").
std::string decode_basic_entities(std::string_view text);
// Entities decoded, every run of Unicode white space one blank, none at either end.
std::string normalize_spoken_text(std::string_view text);
// "h1" … "h6" give 1 … 6.
std::optional<std::uint32_t> heading_level_of_tag(std::string_view name);

// The announcements of one document in reading order; `book_language` is the language that
// needs no announcement.
std::vector<SpokenItem> read_spoken_items(std::string_view xhtml, std::string_view book_language);

// Every value of the elements carrying property="NAME" that a "</meta>" closes, trimmed, with
// entities and markup kept as written.
std::vector<std::string> collect_meta_property_values(std::string_view package, std::string_view property);
AccessibilityMetadata read_accessibility_metadata(std::string_view package);

// {"announcements":[…],"metadata":{…}}
std::string screen_reader_script_json(const std::vector<SpokenItem>& items, const AccessibilityMetadata& metadata);

}  // namespace sorvel::exporting
