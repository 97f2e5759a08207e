// The content checks of a suggested paragraph (a manuscript block sent as a parsed value by the
// front end or a collaboration guest), beyond what reading it as a story block tests. Each check
// only answers; the suggested-paragraph check turns a "no" into kInvalidSuggestedParagraph. One
// pass over the input, stopping at the first failure. Lengths count UTF-16 code units; a key
// looked up on a value that is not an object counts as absent.
#pragma once

#include <cstddef>
#include <string_view>

#include "json/result.hpp"
#include "json/value.hpp"

namespace sorvel::domain {

inline constexpr const char* kInvalidSuggestedParagraph =
    "Invalid suggested paragraph formatting or content.";

// Not empty, at most 256 UTF-16 code units, no character below U+0020 (DEL is allowed). Shared
// by the suggestion store (suggestion ids) and the suggested-edit check (section, boundary and
// paragraph ids).
bool is_valid_identifier_text(std::string_view text);

// An array (empty passes) of runs, each with a string `text` and the formatting keys absent or
// of their kind; other keys are not looked at.
bool check_text_runs(const json::Value& runs);
// Passes a block without `runs`; otherwise `check_text_runs` on them.
bool check_optional_runs(const json::Value& block);
// Every item must carry `runs` that pass `check_text_runs`.
bool check_list_items(const json::Value& items);
// Every message has a string `sender`, a string `text` and a boolean `isProtagonist`.
bool check_conversation_messages(const json::Value& messages);
// Every range has unsigned integers `start` <= `end` <= `text_length`; overlap and order are free.
bool check_redacted_ranges(std::size_t text_length, const json::Value& ranges);
// A post without `comments` passes; otherwise at most 10,000 comments with unique valid ids,
// `text` of at most 20,000 code units, and `displayName`, `handle`, `timestamp` absent or texts
// within the same limit.
bool check_social_comments(const json::Value& post);
// `imageAssetId` absent or empty, or a valid identifier text.
bool check_image_asset_id(const json::Value& post);
// A heading without `runs` passes; otherwise the string texts of its runs, joined, must equal its
// string `text`.
bool check_heading_runs_text(const json::Value& heading);
// `rotation` absent or an unsigned integer below 4.
bool check_rotation(const json::Value& map);

// The checks above applied to one paragraph by its `kind`; a "no" gives
// kInvalidSuggestedParagraph.
Result<void> check_suggested_paragraph_content(const json::Value& paragraph);

}  // namespace sorvel::domain
