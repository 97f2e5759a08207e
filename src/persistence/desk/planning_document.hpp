// The shape and limits of a book's planning record ("planning.json"): planning pages, outline
// layouts of the book's Parts with their note cards, revision tasks and goals, chapter briefs.
// The record is kept as a generic JSON document; members not named here are allowed anywhere
// and kept as they are. Lengths count UTF-16 code units, as the editor that wrote them does.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "json/value.hpp"

namespace sorvel::persistence {

// Nothing when the document keeps every rule; else the message of the first rule it breaks.
std::optional<std::string> validate_planning_document(const json::Value& document);

// True when one of `keys` is missing from `brief`, is not a string, or is longer than 20,000
// UTF-16 code units; the keys are looked at in the order given.
bool chapter_brief_texts_invalid(const json::Object& brief, std::initializer_list<std::string_view> keys);

// {"pages": [], "revision": 0, "version": 1}: what a book without a planning file reads as.
json::Value empty_planning_document();

}  // namespace sorvel::persistence
