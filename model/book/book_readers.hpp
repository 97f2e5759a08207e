// The named readers of the book's records read from a parsed value; the book's table reads its
// `goals`, `blockIdentities`, `chapterDesignPovs`, `terminology`, `assets` and `writingCompanion`
// through them.
#pragma once

#include <optional>
#include <vector>

#include "json/named_readers.hpp"
#include "json/value.hpp"
#include "model/book/book.hpp"
#include "model/book/image_asset.hpp"

namespace sorvel::model {

Result<BookGoal> read_book_goal_from_value(const json::Value& value);
Result<BookBlockIdentity> read_book_block_identity_from_value_2(const json::Value& value);
// An absent label takes its English word.
Result<TerminologySettings> read_terminology_settings_from_value_2(const json::Value& value);
Result<ChapterDesignPov> read_chapter_design_pov_from_value(const json::Value& value);
// `id`, `filename`, `mimeType` required; also a companion's images.
Result<ImageAsset> read_image_asset_from_value_2(const json::Value& value);
// The writing companion's preferences from a parsed object.
Result<WritingCompanionPreferences> read_writing_companion_preferences_from_value(const json::Value& object);

// Fields that may be null, from JSON text where the value stands (null after blanks is none):
// the metadata's `sprayedEdges` and the book's box-set fields; `boxSetNumbering` from a parsed
// value too (a word, or an object whose one key is the word).
Result<std::optional<SprayedEdges>> read_optional_sprayed_edges(json::TextPosition& at);
Result<BoxSetBook> read_box_set_book(json::TextPosition& at);
Result<std::optional<std::vector<BoxSetBook>>> read_optional_box_set_books(json::TextPosition& at);
Result<BoxSetNumbering> read_box_set_numbering(json::TextPosition& at);
Result<std::optional<BoxSetNumbering>> read_optional_box_set_numbering(json::TextPosition& at);
Result<std::optional<BoxSetNumbering>> read_optional_box_set_numbering_from_value(const json::Value& value);

}  // namespace sorvel::model
