// The named readers of the book's export settings and their print side from a parsed value: the
// keyed readers that leave the value as it was, the consuming readers of the page and the bleed,
// and the consuming entries through which a tree handed over reaches them. The tables in
// style.cpp and book.cpp read their fields through them.
#pragma once

#include "json/value.hpp"
#include "model/style/export_settings.hpp"
#include "model/style/feature_records.hpp"

namespace sorvel::model {

// The keyed forms, from a parsed object left as it was; anything else is the record's wrong type.
Result<ExportSettings> read_export_settings_from_value_2(const json::Value& object);
Result<PrintExportSettings> read_print_export_settings_from_value(const json::Value& object);
Result<PrintFlipbookAnimation> read_print_flipbook_animation_from_value(const json::Value& object);
Result<ImportedCommentMessage> read_imported_comment_message_from_value(const json::Value& object);

// The keyed forms of the page and the bleed, from a parsed object handed over.
Result<PageSettings> take_page_settings_from_value(json::Value&& object);
Result<BleedSettings> take_bleed_settings_from_value(json::Value&& object);

// The entries of a record given as a parsed value: an object to its keyed reader, an array to
// its positional form, anything else the record's wrong type. The `take_` entries take the value
// over and release it also when they refuse it.
Result<ExportSettings> take_export_settings_value(json::Value&& value);
Result<PrintExportSettings> take_print_export_settings_value(json::Value&& value);
Result<PageSettings> take_page_settings_value(json::Value&& value);
Result<BleedSettings> take_bleed_settings_value(json::Value&& value);
Result<PrintFlipbookAnimation> read_print_flipbook_animation_value(const json::Value& value);
Result<ImportedCommentMessage> read_imported_comment_message_value(const json::Value& value);

}  // namespace sorvel::model
