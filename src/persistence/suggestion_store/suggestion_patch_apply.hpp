// The change of one suggested edit checked and applied to the book as a JSON value: the run of
// paragraphs it replaces must still stand, unchanged, between the same neighbours.
#pragma once

#include <string>
#include <string_view>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/feature/writing/suggestion_patch.hpp"

namespace sorvel::persistence {

// One suggested paragraph: the story-block field check, its reading as a manuscript block and
// the content checks of its kind.
Result<void> validate_suggested_node(const json::Value& paragraph);

Result<void> validate_suggestion_patch(const model::SuggestionPatch& patch);

// Same section, same boundaries and the same paragraphs before and after, value by value.
bool suggestion_patch_equal(const model::SuggestionPatch& a, const model::SuggestionPatch& b);

// A suggestion the store keeps, owning everything it holds.
model::Suggestion copy_suggestion(const model::Suggestion& suggestion);

// The object's `id` when it is a stable identity; else the refusal of unstable identities.
Result<std::string> stable_id_of(const json::Value& object);

// Whether a section of that id stands at any depth of the sections array.
bool section_exists(const json::Value& sections, std::string_view id);

// The `nodes` array of the first section of that id (depth first, in array order); none when no
// section matches or it has no `nodes` array.
const json::Value* find_section_nodes(const json::Value& sections, std::string_view id);

// Section and paragraph ids valid and unique across the whole book (box-set books included).
Result<void> check_manuscript_identities(const json::Value& book);

// The new book value; the stored one is not touched.
Result<json::Value> apply_suggestion_patch(const json::Value& book, const model::SuggestionPatch& patch);

}  // namespace sorvel::persistence
