// The readers that the walk of a parsed World hands each of its keys to (`read_world_from_value`,
// world_document.hpp). Each takes the member's value and its path; those that read records also
// take the walk's set of skipped keys, to which they report every key a record does not know.
// Each reads as every other road reads its key and runs the same checks.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"
#include "json/value_path.hpp"
#include "model/world/world_document.hpp"

namespace sorvel::model {

// `worldBuilding` (never null: the walk takes null as none); nothing inside it is reported.
Result<WorldBuilding> check_world_building_object(const json::Value& value, const json::ValuePath& path);
// `schemaVersion`: null is none; a whole number of 32 bits from 1 to 37.
Result<std::optional<std::uint32_t>> check_world_schema_version(const json::Value& value);
Result<std::optional<WorldTheme>> read_world_theme(const json::Value& value, const json::ValuePath& path,
                                                   json::UnknownKeySink& unsupported_field_paths);
Result<std::vector<WikiPageLayout>> read_wiki_layouts_e(const json::Value& value, const json::ValuePath& path,
                                                        json::UnknownKeySink& unsupported_field_paths);
Result<std::vector<WorldAssistanceDecision>> read_assistance_decisions(
    const json::Value& value, const json::ValuePath& path, json::UnknownKeySink& unsupported_field_paths);
Result<std::optional<WorldKnowledge>> read_world_knowledge_e(const json::Value& value,
                                                             const json::ValuePath& path,
                                                             json::UnknownKeySink& unsupported_field_paths);
Result<std::vector<WorldPropertyTemplate>> read_property_templates_e(
    const json::Value& value, const json::ValuePath& path, json::UnknownKeySink& unsupported_field_paths);
// The list read and checked by the writing links' own tracked reader, keys reported under `path`.
Result<std::vector<WorldLinkPreferences>> read_writing_links_e(const json::Value& value,
                                                               const json::ValuePath& path,
                                                               json::UnknownKeySink& unsupported_field_paths);
Result<std::optional<SeriesBible>> read_series_bible_e(const json::Value& value, const json::ValuePath& path,
                                                       json::UnknownKeySink& unsupported_field_paths);

}  // namespace sorvel::model
