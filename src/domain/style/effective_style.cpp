/*
 * Lays chapter designs over a book's style profile and chapters. effective_chapter_style does the
 * work for one chapter: it turns chapter and profile into JSON values, merges the design's patch
 * and then the chapter's overrides into them, and reads the results back as records. The other
 * functions walk sections, volumes and box-set books, and either collect the resulting styles by
 * chapter id or write the resulting chapters into a copy of the book.
 */
#include "src/domain/style/effective_style.hpp"

#include "json/record.hpp"
#include "model/style/readers/design_readers.hpp"
#include "src/domain/style/chapter_design.hpp"

namespace sorvel::domain {

// The profile keys a design may change; merge_design_patch ignores anything else found in a patch.
const std::vector<std::string_view> kDesignStyleKeys = {
    "typography",          "headingRules",          "chapterTitleFontFamily", "chapterNumberFontFamily",
    "chapterTitleColor",   "chapterNumberColor",    "chapterNumberAlign",     "chapterNumberFormat",
    "chapterHeadingLayout", "chapterOpenerSinkLines", "chapterOpenerSinkBodyOnly", "chapterOpenerGapEm",
    "headerImageGapEm",    "chapterOrnamentColor",  "chapterOrnamentScale",   "showChapterPov",
    "dropCap",             "firstParagraphStyle"};

const std::vector<std::string_view> kDesignChapterKeys = {
    "headerImageAssetId",      "headerImagePlacement",   "headerImageWidthPct",       "openerBackgroundAssetId",
    "openerBackgroundOpacity", "openerBackgroundDisabled", "openerBackgroundPlacement", "ornamentOverrideId",
    "ornamentOverrideAssetId", "ornamentDisabled",        "dropCapDisabled",           "firstLineIndentDisabled"};

// Typography keys that a design also carries over to the e-book typography.
const std::vector<std::string_view> kEbookTypographyKeys = {
    "bodyFontFamily",     "headingFontFamily",  "baseFontSizePt",
    "lineHeightMultiplier", "paragraphSpacingEm", "firstLineIndentEm", "dropFirstLineIndentAfterHeading"};

namespace {

// The member of an object value, added as null when absent.
json::Value& member(json::Value& object, std::string_view key) { return object.as_object()[key]; }

// Merges by level and replaces a matching rule whole, not field by field. Stored levels 1 and 2
// patched with 2 and 3 give 1, the new 2, and 3 at the end. A rule without a level matches a
// stored one without a level. When the profile has no rules array, the patch's rules are dropped.
void merge_heading_rules(json::Value& target, const json::Value& patch) {
  if (!target.is_array() || !patch.is_array()) return;
  json::Array& rules = target.as_array();
  for (const json::Value& rule : patch.as_array()) {
    // Number kinds count: a level written 2.0 does not match a stored 2.
    const json::Value level = rule.is_object() && rule.find("level") ? *rule.find("level") : json::Value();
    bool replaced = false;
    for (json::Value& existing : rules) {
      const json::Value* own = existing.is_object() ? existing.find("level") : nullptr;
      if ((own ? *own : json::Value()) == level) {
        existing = rule;
        replaced = true;
        break;
      }
    }
    if (!replaced) rules.push_back(rule);
  }
}

// Unlike heading rules, typography is merged key by key, and a null in the patch leaves the old
// value standing. The listed keys then overwrite the e-book typography as well, but only where the
// profile already has one as an object.
void merge_typography(json::Value& profile, json::Value& target, const json::Value& patch) {
  if (!patch.is_object()) return;
  // `target` is itself a member of `profile`, so it is finished with before member() may add a key
  // to that same object.
  if (target.is_object())
    for (const auto& [key, value] : patch.as_object())
      if (!value.is_null()) target.as_object().insert_or_assign(key, value);
  json::Value& ebook = member(profile, "ebookTypography");
  if (!ebook.is_object()) return;
  for (std::string_view key : kEbookTypographyKeys)
    if (const json::Value* value = patch.find(key); value && !value->is_null())
      ebook.as_object().insert_or_assign(std::string(key), *value);
}

}  // namespace

// Null and absent both mean that the patch has no say, so a patch cannot clear a setting. Apart
// from heading rules and typography, a value replaces the old one whole, with nothing kept from
// inside it.
void merge_design_patch(json::Value& target, const json::Value* patch, std::span<const std::string_view> keys) {
  if (patch == nullptr || !patch->is_object() || patch->as_object().empty() || !target.is_object()) return;
  for (std::string_view key : keys) {
    const json::Value* value = patch->find(key);
    if (value == nullptr || value->is_null()) continue;
    json::Value& slot = member(target, key);
    if (key == "headingRules")
      merge_heading_rules(slot, *value);
    else if (key == "typography")
      merge_typography(target, slot, *value);
    else
      slot = *value;
  }
}

std::optional<EffectiveChapter> effective_chapter_style(const model::Book& book, const model::Chapter& chapter,
                                                        const model::StyleProfile& style) {
  const model::ChapterDesign* design = chapter_design_for(chapter.chapter_design_id, chapter.pov, chapter.pov_id,
                                                          book.chapter_design_povs, book.chapter_designs);
  // Order decides who wins: the design comes first and the chapter's overrides second, so an
  // override beats the design on the same key.
  std::vector<const model::ChapterDesignOverrides*> patches;
  if (design != nullptr) patches.push_back(&design->overrides);
  if (chapter.chapter_design_overrides) patches.push_back(&*chapter.chapter_design_overrides);
  // No result means that no design applies, and the callers leave such a chapter as it is.
  if (patches.empty()) return std::nullopt;

  // Kept unpatched so that it can be laid on top again after the loop. With headerImageWidthPct 60
  // from the design, 80 from the overrides and 40 in the chapter, the result is 40; if the chapter
  // leaves it unset, 80 stays.
  const json::Value own_chapter = model::write_chapter(chapter);
  json::Value chapter_value = own_chapter;
  json::Value profile_value = json::to_value(style);
  if (!chapter_value.is_object() || !profile_value.is_object()) return std::nullopt;

  const auto part = [](const std::optional<json::Value>& v) { return v ? &*v : nullptr; };
  for (const model::ChapterDesignOverrides* patch : patches) {
    // Each merge is tried on a copy and adopted only if it still reads as a valid record. A patch
    // with an unreadable style part therefore loses that part whole, while its chapter part and
    // the other patch still count.
    json::Value profile_copy = profile_value;
    merge_design_patch(profile_copy, part(patch->style), kDesignStyleKeys);
    if (model::read_style_profile_object(profile_copy)) profile_value = std::move(profile_copy);
    json::Value chapter_copy = chapter_value;
    merge_design_patch(chapter_copy, part(patch->chapter), kDesignChapterKeys);
    if (model::read_chapter_object(chapter_copy)) chapter_value = std::move(chapter_copy);
  }
  // The chapter's own settings win over whatever a design or override filled in.
  merge_design_patch(chapter_value, &own_chapter, kDesignChapterKeys);

  auto effective = model::read_chapter_object(chapter_value);
  auto profile = model::read_style_profile_object(profile_value);
  if (!effective || !profile) return std::nullopt;
  return EffectiveChapter{std::move(*effective), std::move(*profile)};
}

// Adds entries only for chapters that a design or override touches, so a missing id means the
// book's style holds. Volumes are searched to any depth, and of two chapters with the same id the
// later one wins.
void effective_styles_by_chapter(const model::Book& book, const std::vector<model::Section>& sections,
                                 const model::StyleProfile& style,
                                 std::map<std::string, model::StyleProfile>& by_chapter) {
  for (const model::Section& section : sections) {
    if (const auto* chapter = std::get_if<model::Chapter>(&section)) {
      if (auto effective = effective_chapter_style(book, *chapter, style))
        by_chapter.insert_or_assign(chapter->id, std::move(effective->style));
    } else if (const auto* volume = std::get_if<model::Volume>(&section)) {
      effective_styles_by_chapter(book, volume->sections, style, by_chapter);
    }
  }
}

// Looks for overrides alone, not for a chapter that merely names a design; that is enough because
// it is asked only when the book has no designs.
bool chapter_has_design_overrides(const model::Section& section) {
  if (const auto* chapter = std::get_if<model::Chapter>(&section)) return bool(chapter->chapter_design_overrides);
  if (const auto* volume = std::get_if<model::Volume>(&section))
    for (const model::Section& inner : volume->sections)
      if (chapter_has_design_overrides(inner)) return true;
  return false;
}

// Rewrites chapters in place and reports whether any was replaced. `book` is consulted only for
// its designs and point-of-view entries, so `sections` can belong to a copy or to a box-set book.
bool apply_chapter_designs(const model::Book& book, std::vector<model::Section>& sections,
                           const model::StyleProfile& style) {
  bool replaced = false;
  for (model::Section& section : sections) {
    if (auto* chapter = std::get_if<model::Chapter>(&section)) {
      if (auto effective = effective_chapter_style(book, *chapter, style)) {
        *chapter = std::move(effective->chapter);
        replaced = true;
      }
    } else if (auto* volume = std::get_if<model::Volume>(&section)) {
      // The call stands before `|| replaced` on purpose: the other way round, a first hit would
      // short-circuit and leave later volumes unprocessed.
      replaced = apply_chapter_designs(book, volume->sections, style) || replaced;
    }
  }
  return replaced;
}

std::optional<model::Book> book_with_chapter_designs(const model::Book& book, const model::StyleProfile& style) {
  // Spares the copy of the whole book when nothing can change: without designs, only a chapter's
  // own overrides have an effect, and box-set books are searched for them too.
  if (book.chapter_designs.empty()) {
    const auto any_overrides = [](const std::vector<model::Section>& sections) {
      for (const model::Section& s : sections)
        if (chapter_has_design_overrides(s)) return true;
      return false;
    };
    bool found = any_overrides(book.sections);
    if (!found && book.box_set_books)
      for (const model::BoxSetBook& member : *book.box_set_books) found = found || any_overrides(member.sections);
    if (!found) return std::nullopt;
  }
  model::Book copy = book;
  bool replaced = apply_chapter_designs(book, copy.sections, style);
  if (copy.box_set_books)
    for (model::BoxSetBook& member : *copy.box_set_books)
      replaced = apply_chapter_designs(book, member.sections, style) || replaced;
  // A book may hold designs that no chapter takes; the copy is then dropped, and the empty result
  // tells the caller to go on with the original.
  if (!replaced) return std::nullopt;
  return copy;
}

}  // namespace sorvel::domain
