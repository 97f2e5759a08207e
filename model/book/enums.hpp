// The enumerations of the book, its side files and the commands, each stored as one word per
// value. Enumerators stand in declared order; that order is the order in which an error for an
// unknown word lists the words. The words themselves are in enums.cpp, one table each.
#pragma once

#include <cstdint>

#include "json/record.hpp"

namespace sorvel::model {

// `TextAlignment`, `ListeningCueMode` and `PlaylistLayout` belong to the story blocks and are
// declared in model/story/story.hpp; `EpubTarget` and `ReleaseFormat` belong to the export
// settings and options of the style family (model/style/), which the book model builds on.
enum class BoxSetNumbering : std::uint8_t { per_book, continuous };
SORVEL_JSON_ENUM(BoxSetNumbering);
enum class StyleSheetSource : std::uint8_t { ai, author };
SORVEL_JSON_ENUM(StyleSheetSource);
enum class PaperType : std::uint8_t { white, cream, groundwood, premium_color };
SORVEL_JSON_ENUM(PaperType);
enum class PrintChannel : std::uint8_t { kdp, ingramspark };
SORVEL_JSON_ENUM(PrintChannel);
enum class ReimportFormat : std::uint8_t { docx, markdown, rtf, odt, txt };
SORVEL_JSON_ENUM(ReimportFormat);
enum class PrintBinding : std::uint8_t { paperback, hardback };
SORVEL_JSON_ENUM(PrintBinding);
enum class ReimportChapterStatus : std::uint8_t { matched, new_ };
SORVEL_JSON_ENUM(ReimportChapterStatus);
enum class PrintRiskVerdict : std::uint8_t { clear, findings };
SORVEL_JSON_ENUM(PrintRiskVerdict);
enum class CheckNotRunReason : std::uint8_t { no_published_figure };
SORVEL_JSON_ENUM(CheckNotRunReason);
enum class FindingSeverity : std::uint8_t { error, warning };
SORVEL_JSON_ENUM(FindingSeverity);
enum class ShelfState : std::uint8_t { current, stale, draft, unreadable };
SORVEL_JSON_ENUM(ShelfState);
enum class CompanionCharacter : std::uint8_t { goose, dragon, unicorn, bookworm, penguin, cat };
SORVEL_JSON_ENUM(CompanionCharacter);

// An enumeration whose own name is too general for this namespace.
namespace portable {
enum class Format : std::uint8_t { markdown, rtf };
SORVEL_JSON_ENUM(Format);
}  // namespace portable

}  // namespace sorvel::model
