// Which chapter design a chapter takes, and which store an "Also by" title links to. Templates
// over the holder records (`ChapterDesignPov` with `id`, `name`, `design_id`; `StoreLink` with
// `platform`, `url`) so the book model's records are used as they are.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/style/export_settings.hpp"
#include "model/style/style_profile.hpp"

namespace sorvel::domain {

// A point-of-view name as chapters and entries are compared: white space trimmed from both
// ends, letters lower-cased by Unicode rules.
std::string pov_key(std::string_view text);

// The design id a chapter of this point of view takes from the book's list: the first entry
// whose `id` is the chapter's `povId` and whose name matches, else the first whose name matches.
template <class Pov>
std::optional<std::string> pov_design_id(const std::optional<std::string>& pov,
                                         const std::optional<std::string>& pov_id,
                                         const std::vector<Pov>& povs) {
  if (!pov || povs.empty()) return std::nullopt;
  const std::string key = pov_key(*pov);
  if (key.empty()) return std::nullopt;
  const Pov* chosen = nullptr;
  if (pov_id) {
    for (const Pov& p : povs) {
      if (p.id == *pov_id && pov_key(p.name) == key) {
        chosen = &p;
        break;
      }
    }
  }
  if (chosen == nullptr) {
    for (const Pov& p : povs) {
      if (pov_key(p.name) == key) {
        chosen = &p;
        break;
      }
    }
  }
  return chosen ? chosen->design_id : std::nullopt;
}

// The chapter's design: its own `chapterDesignId` ("book-default" is none), else its point of
// view's; an id that names no design gives none.
template <class Pov>
const model::ChapterDesign* chapter_design_for(const std::optional<std::string>& chapter_design_id,
                                               const std::optional<std::string>& pov,
                                               const std::optional<std::string>& pov_id,
                                               const std::vector<Pov>& povs,
                                               const std::vector<model::ChapterDesign>& designs) {
  // "book-default" means no design only as the chapter's own choice; a point of view's entry
  // names a design by its id, whatever it is.
  if (chapter_design_id && *chapter_design_id == "book-default") return nullptr;
  std::optional<std::string> id = chapter_design_id ? chapter_design_id : pov_design_id(pov, pov_id, povs);
  if (!id) return nullptr;
  for (const model::ChapterDesign& d : designs) {
    if (d.id == *id) return &d;
  }
  return nullptr;
}

// The store word of an EPUB target: "amazon", "apple", "kobo"; none for the generic target.
std::optional<std::string_view> store_for_target(model::EpubTarget target);

bool is_blank(std::string_view text);

// The address an "Also by" title links to for this target, if any.
template <class Link>
std::optional<std::string> also_by_link(const std::optional<std::vector<Link>>& links,
                                        model::EpubTarget target) {
  const auto store = store_for_target(target);
  if (!store || !links) return std::nullopt;
  for (const Link& l : *links) {
    if (l.platform == *store && !is_blank(l.url)) return l.url;
  }
  return std::nullopt;
}

}  // namespace sorvel::domain
