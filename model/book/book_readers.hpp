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
// Each record from JSON text where the reader stands; on success the reader stands behind it.
Result<BookGoal> read_book_goal(json::TextPosition& at);
Result<ImageAsset> read_image_asset(json::TextPosition& at);
// Its `sections` each through `read_section` on the same reader.
Result<BoxSetBook> read_box_set_book(json::TextPosition& at);
Result<BookBlockIdentity> read_book_block_identity(json::TextPosition& at);
// An identity from a parsed value left as it was, and from one handed over.
Result<BookBlockIdentity> read_book_block_identity_from_value(const json::Value& value);
Result<BookBlockIdentity> read_book_block_identity_from_value_2(json::Value&& value);
// The save guard's views of a stored book: a section reads its `sections` with itself.
Result<StoredMusicSection> read_stored_music_section(json::TextPosition& at);
// A stored box-set book reduced to its outline: its `sections` alone.
Result<StoredMusicBook> read_stored_music_book(json::TextPosition& at);
Result<Metadata> read_stored_metadata(json::TextPosition& at);
// A book from a parsed object left as it was, from one handed over, and from its positional
// form; `deserialize_book_value` chooses between the first and the last.
Result<Book> read_book_from_value(const json::Value& object);
Result<Book> read_book_from_value_2(json::Value&& object);
Result<Book> visit_book(const json::Value& elements);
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
