// A story block in its styled presentation (documents, conversations, notes, social posts,
// letters, diaries, timelines, news articles): its palette, typeface and measures, its parts
// turned into rows one item at a time, and the rows placed on cards page by page.
#pragma once

#include <deque>
#include <string>

#include "json/result.hpp"
#include "model/story/story.hpp"
#include "model/story/story_text.hpp"
#include "src/export/print/driver/composition.hpp"

namespace sorvel::print {

// The first meta part whose text reads exactly as the post's counts line becomes the counts,
// under a divider; nothing changes when none does.
void mark_social_counts(std::deque<model::StoryTextPart>& items, const std::string& counts);

// A parallel timeline's parts: its title, then its entries regrouped by lane (lanes in the order
// of their first entry), two lanes to a "parallel" part, each followed by the entries' pictures.
std::deque<model::StoryTextPart> parallel_timeline_items(const model::TimelineBlock& timeline);

// An error only for a picture the book may not print (a name outside its assets).
Result<void> draw_styled_story_block(Composition& composition, const model::ContentNode& block);

}  // namespace sorvel::print
