// The readers of the records inside a story block's buffered content (a figure, a run, a look, a
// timeline's entry): each takes the value over, an object by its keys and an array by position,
// and reads the same record straight from the text of a tagged body. The blocks' tables read
// these fields through them.
#pragma once

#include "json/named_readers.hpp"
#include "json/value.hpp"
#include "model/story/story.hpp"

namespace sorvel::model {

Result<StoryFigure> read_story_figure(json::Value&& content);
Result<StoryFigure> read_story_figure(json::TextPosition& at);
Result<TextRun> read_text_run_from_content(json::Value&& content);
Result<TextRun> read_text_run_from_content(json::TextPosition& at);
Result<StoryBlockPresentation> read_story_block_presentation_from_content(json::Value&& content);
Result<StoryBlockPresentation> read_story_block_presentation_from_content(json::TextPosition& at);
Result<TimelineEntry> read_timeline_entry(json::Value&& content);
Result<TimelineEntry> read_timeline_entry(json::TextPosition& at);

}  // namespace sorvel::model
