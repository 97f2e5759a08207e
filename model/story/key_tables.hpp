// Key lookups of the outline, manuscript and story-block records.
#pragma once

#include <cstddef>
#include <string_view>

#include "json/field_identifiers.hpp"

namespace sorvel::model {

// The number of the record's field for a key, matched byte for byte, in declaration order; any
// other key gives the record's field count and is skipped with its value by every reader.
std::size_t part_field_from_key(std::string_view key);
std::size_t volume_field_from_key(std::string_view key);
std::size_t chapter_field_from_key(std::string_view key);
std::size_t scene_plan_field_from_key(std::string_view key);
std::size_t heading_field_from_key(std::string_view key);
std::size_t paragraph_field_from_key(std::string_view key);
std::size_t text_run_field_from_key(std::string_view key);
std::size_t image_node_field_from_key(std::string_view key);
std::size_t map_node_field_from_key(std::string_view key);
std::size_t scene_break_field_from_key(std::string_view key);
std::size_t verse_block_field_from_key(std::string_view key);
std::size_t song_block_field_from_key(std::string_view key);
std::size_t endnote_node_field_from_key(std::string_view key);
std::size_t letter_block_field_from_key(std::string_view key);
std::size_t pro_type_rule_field_from_key(std::string_view key);
std::size_t story_figure_field_from_key(std::string_view key);
std::size_t text_conversation_field_from_key(std::string_view key);
std::size_t text_message_field_from_key(std::string_view key);
std::size_t written_note_field_from_key(std::string_view key);
std::size_t diary_entry_block_field_from_key(std::string_view key);
std::size_t social_post_block_field_from_key(std::string_view key);
std::size_t social_post_comment_field_from_key(std::string_view key);
std::size_t excerpt_block_field_from_key(std::string_view key);
std::size_t timeline_block_field_from_key(std::string_view key);
std::size_t timeline_entry_field_from_key(std::string_view key);
std::size_t news_article_block_field_from_key(std::string_view key);
std::size_t story_document_block_field_from_key(std::string_view key);
std::size_t story_document_entry_field_from_key(std::string_view key);
std::size_t letter_thread_entry_field_from_key(std::string_view key);
std::size_t front_matter_block_field_from_key(std::string_view key);
std::size_t back_matter_block_field_from_key(std::string_view key);
std::size_t paragraph_layout_field_from_key(std::string_view key);
std::size_t story_block_presentation_field_from_key(std::string_view key);
std::size_t print_page_text_field_from_key(std::string_view key);
std::size_t print_page_image_field_from_key(std::string_view key);
std::size_t print_page_source_field_from_key(std::string_view key);


// The variant number of a block's, a section's or a page object's `kind` read from a parsed value,
// which it takes over: a string naming the variant byte for byte; a number is the wrong type there.
Result<std::size_t> content_node_kind_from_value(json::Value&& tag);
Result<std::size_t> section_kind_from_value(json::Value&& tag);
Result<std::size_t> print_page_object_kind_from_value(json::Value&& tag);

}  // namespace sorvel::model
