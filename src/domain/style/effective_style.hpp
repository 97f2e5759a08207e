// A chapter's effective style: its design (chosen by id or by point of view) and its own
// overrides laid over the style profile in force and over the chapter's opener, header-image,
// ornament and indent fields. Nothing here reports errors: a patch that does not read back is
// dropped, and a chapter that cannot be resolved keeps the profile in force.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "json/value.hpp"
#include "model/book/book.hpp"

namespace sorvel::domain {

// The profile keys a design may set, the chapter keys it may set, and the typography keys that
// also reach an existing ebook typography override.
extern const std::vector<std::string_view> kDesignStyleKeys;
extern const std::vector<std::string_view> kDesignChapterKeys;
extern const std::vector<std::string_view> kEbookTypographyKeys;

// Lays `patch` over `target` for `keys`: absent, non-object or empty patches change nothing;
// null members are skipped; heading rules merge by `level`, typography member by member (and into
// an existing `ebookTypography`), every other key is replaced whole.
void merge_design_patch(json::Value& target, const json::Value* patch, std::span<const std::string_view> keys);

struct EffectiveChapter {
  model::Chapter chapter;
  model::StyleProfile style;
};

// Nothing when neither a design nor the chapter's own overrides apply, or when the result does
// not read back.
std::optional<EffectiveChapter> effective_chapter_style(const model::Book& book, const model::Chapter& chapter,
                                                        const model::StyleProfile& style);

// The effective profiles of the chapters among `sections` (volumes entered), by chapter id.
void effective_styles_by_chapter(const model::Book& book, const std::vector<model::Section>& sections,
                                 const model::StyleProfile& style,
                                 std::map<std::string, model::StyleProfile>& by_chapter);

// A chapter with overrides, or a volume holding one at any depth.
bool chapter_has_design_overrides(const model::Section& section);

// Replaces, in place, every chapter of `sections` that has an effective style by its effective
// chapter; designs are taken from `book`. True when any chapter was replaced.
bool apply_chapter_designs(const model::Book& book, std::vector<model::Section>& sections,
                           const model::StyleProfile& style);

// A copy of the book with every designed chapter replaced, or nothing when no chapter changes.
std::optional<model::Book> book_with_chapter_designs(const model::Book& book, const model::StyleProfile& style);

}  // namespace sorvel::domain
