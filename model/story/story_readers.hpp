// The named readers of manuscript records read from a parsed value: a run (a pickup's `runs`),
// an image, and a chapter's design overrides and scene plans.
#pragma once

#include <map>
#include <string>

#include "json/value.hpp"
#include "model/story/story.hpp"

namespace sorvel::model {

// `text` required, every mark optional, other keys skipped.
Result<TextRun> read_text_run_from_value(const json::Value& value);
// `id` and `assetId` required, other keys skipped.
Result<ImageNode> read_image_node_from_value(const json::Value& value);
// Both parts kept as parsed.
Result<ChapterDesignOverrides> read_chapter_design_overrides_from_value(const json::Value& value);
// null is none, an object a map of plans.
Result<json::BoxedOptional<std::map<std::string, ScenePlan>>> read_scene_plans_from_value(
    const json::Value& value);

}  // namespace sorvel::model
