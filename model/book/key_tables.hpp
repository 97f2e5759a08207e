// Key lookups of the book-level, export and design records.
#pragma once

#include <cstddef>
#include <string_view>

#include "json/field_identifiers.hpp"

namespace sorvel::model {

// The number of the record's field for a key, matched byte for byte, in declaration order; any
// other key gives the record's field count and is skipped with its value by every reader.
std::size_t book_metadata_field_from_key(std::string_view key);
std::size_t book_goal_field_from_key(std::string_view key);
std::size_t box_set_book_field_from_key(std::string_view key);
std::size_t toc_settings_field_from_key(std::string_view key);
std::size_t book_block_identity_field_from_key(std::string_view key);
std::size_t terminology_settings_field_from_key(std::string_view key);
std::size_t writing_companion_preferences_field_from_key(std::string_view key);
std::size_t companion_pickup_field_from_key(std::string_view key);
std::size_t image_asset_field_from_key(std::string_view key);
std::size_t export_settings_field_from_key(std::string_view key);
std::size_t print_export_settings_field_from_key(std::string_view key);
std::size_t epub_export_settings_field_from_key(std::string_view key);
std::size_t page_settings_field_from_key(std::string_view key);
std::size_t print_artwork_layer_field_from_key(std::string_view key);
std::size_t print_artwork_scope_field_from_key(std::string_view key);
std::size_t print_flipbook_animation_field_from_key(std::string_view key);
std::size_t typography_settings_field_from_key(std::string_view key);
std::size_t ebook_typography_override_field_from_key(std::string_view key);
std::size_t heading_style_rule_field_from_key(std::string_view key);
std::size_t drop_cap_settings_field_from_key(std::string_view key);
std::size_t page_decoration_field_from_key(std::string_view key);
std::size_t page_furniture_style_field_from_key(std::string_view key);
std::size_t block_style_rules_field_from_key(std::string_view key);
std::size_t edition_record_input_field_from_key(std::string_view key);


// The variant number of an export target ("kindle" 0 … "generic" 3) or a companion character
// ("goose" 0 … "cat" 5) read from a parsed value: the word, and the value that stood beside it
// in a one-key object (null for the word form), which must be null.
Result<std::size_t> epub_target_from_value(std::string_view name, const json::Value* beside);
Result<std::size_t> companion_character_from_value(std::string_view name, const json::Value* beside);

}  // namespace sorvel::model
