// The check of a World's writing-link settings, and the reader of its `writingLinks` list that
// runs it after the records are read.
#pragma once

#include <string_view>
#include <vector>

#include "json/record.hpp"
#include "json/result.hpp"
#include "json/value.hpp"
#include "model/world/world.hpp"

namespace sorvel::model {

inline constexpr std::string_view kWritingLinkBookRefused =
    "Writing link preferences need a unique owning book ID.";
inline constexpr std::string_view kWritingLinkRuleRefused =
    "Writing link rules need unique IDs, a phrase, an entity and a valid scope.";

// Record by record, each finished before the next: a non-blank `bookId` unlike every earlier
// one, then its rules: a non-blank `id` unique across all books, a non-blank `phrase` and
// `entityId`, and a `sectionId` that is absent or non-blank. Identities compared as stored.
Result<void> check_writing_links(const std::vector<WorldLinkPreferences>& links);

// The World's `writingLinks`: an array of preferences (reading errors pass on unchanged), then
// checked whole. From JSON text (a, b), from a parsed value handed over (c), borrowed (d), and
// borrowed with the skipped keys reported (e).
Result<std::vector<WorldLinkPreferences>> read_writing_links_a(json::TextCursor& text);
Result<std::vector<WorldLinkPreferences>> read_writing_links_b(json::TextCursor& text);
Result<std::vector<WorldLinkPreferences>> read_writing_links_c(json::Value&& value);
Result<std::vector<WorldLinkPreferences>> read_writing_links_d(const json::Value& value);
Result<std::vector<WorldLinkPreferences>> read_writing_links_e(const json::Value& value,
                                                               json::UnknownKeySink& unknown_keys);

}  // namespace sorvel::model
