// Named paragraph styles and free text frames turned into plain content before an export lays
// a book out, so that no exporter needs to know them. The book handed in is never changed: the
// work happens on a copy, and a book with nothing to do comes back as it is.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/result.hpp"
#include "model/book/book.hpp"

namespace sorvel::domain {

using ProStyles = std::map<std::string, model::ProTypeRule>;

// The base rule "pro-<kind>" with the named rule's fields over it; every field absent when
// neither rule exists.
model::ProTypeRule resolve_pro_style(const ProStyles& styles, std::string_view kind,
                                     const std::optional<std::string>& own_name);

// Each run: the rule's family and size, replaced by those of the rule its own `proStyle`
// names; a run without a family takes it; a run without `sizePt` gets size × clamp(sizeEm, 0.5, 3)
// and loses `sizeEm`.
void apply_pro_style_to_runs(std::vector<model::TextRun>& runs, const ProStyles& styles,
                             const model::ProTypeRule& rule);

// Each named part present in the map (or with a base rule) becomes its resolved rule.
void apply_part_styles(const ProStyles& styles, std::map<std::string, model::ProTypeBinding>& parts,
                       const std::vector<std::string>& names);

bool sections_use_pro_styles(const std::vector<model::Section>& sections);
void apply_pro_styles_to_sections(std::vector<model::Section>& sections, const ProStyles& styles);

// Nothing when there is nothing to apply; else the book with every style applied.
std::optional<model::Book> apply_pro_styles(const model::Book& book);

// The content of the section with the id, searched through volumes; none when no section that
// holds content has it (a part divider holds none).
std::vector<model::ContentNode>* find_section_content(std::vector<model::Section>& sections, const std::string& id);

// Text frames that read with the text become paragraphs of their reading chapter: inline frames,
// or every frame when `all_frames` or `large_print` is set. Nothing when no frame qualifies;
// else the changed book, or the error naming a frame whose reading chapter is missing.
Result<std::optional<model::Book>> pro_typography_frames(const model::Book& book, bool large_print,
                                                         bool all_frames);

}  // namespace sorvel::domain
