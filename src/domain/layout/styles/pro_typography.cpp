/*
 * Resolves named text styles into concrete values on the blocks, and moves text frames off the
 * print pages into the chapters they read with. Both jobs first look for something to do and clone
 * the book only then, so the caller's book stays as it was. Styling walks every list of content
 * nodes, volumes included, layers a base rule under a named one, and writes the outcome into
 * paragraphs, runs and part bindings. The frame job looks up a section's node list by id and
 * inserts a paragraph built from the frame, with each run's size already worked out in points.
 */
#include "src/domain/layout/styles/pro_typography.hpp"

#include <algorithm>

#include "model/series/document_copies.hpp"

namespace sorvel::domain {

namespace {

// Either optional kind on either side (records hold rarely-set texts boxed).
template <typename Into, typename From>
void take(Into& into, const From& value) {
  // An absent value leaves the target alone, which is what lets rules be layered field by field.
  if (value) into = *value;
}

// The pointer leads into the map itself, so it holds only while that entry stays in `styles`; null
// means no such rule.
const model::ProTypeRule* find_rule(const ProStyles& styles, const std::string& key) {
  auto found = styles.find(key);
  return found == styles.end() ? nullptr : &found->second;
}

// The nodes of every front matter, chapter and back matter section, through volumes.
template <typename Sections, typename Visit>
void for_each_node_list(Sections& sections, Visit&& visit) {
  for (auto& section : sections) {
    std::visit(
        [&](auto& s) {
          using S = std::decay_t<decltype(s)>;
          if constexpr (std::is_same_v<S, model::Volume>) {
            // Volumes can nest, so the walk recurses with the same visitor; a section kind without
            // `nodes` matches neither branch and is passed over.
            for_each_node_list(s.sections, visit);
          } else if constexpr (requires { s.nodes; }) {
            visit(s.nodes);
          }
        },
        static_cast<std::conditional_t<std::is_const_v<Sections>, const model::Section::variant&,
                                       model::Section::variant&>>(section));
  }
}

std::optional<std::string> binding_style(const model::ProTypeBinding& binding) { return binding.style; }

// The fields the rule sets replace those of `out`.
void layer_rule(model::ProTypeRule& out, const model::ProTypeRule& rule) {
  take(out.name, rule.name);
  take(out.font_family, rule.font_family);
  take(out.size_pt, rule.size_pt);
  take(out.line_height_multiplier, rule.line_height_multiplier);
  take(out.first_line_indent_em, rule.first_line_indent_em);
  take(out.space_before_em, rule.space_before_em);
  take(out.space_after_em, rule.space_after_em);
  take(out.keep_with_next, rule.keep_with_next);
  take(out.keep_together, rule.keep_together);
}

// Run fonts and sizes only fill gaps, but the spacing fields set by the rule replace the
// paragraph's own values.
void style_paragraph(model::Paragraph& paragraph, const ProStyles& styles) {
  std::optional<std::string> name;
  if (paragraph.pro_layout) name = paragraph.pro_layout->style_name;
  const model::ProTypeRule r = resolve_pro_style(styles, "paragraph", name);
  apply_pro_style_to_runs(paragraph.runs, styles, r);
  take(paragraph.space_before_em, r.space_before_em);
  take(paragraph.space_after_em, r.space_after_em);
  take(paragraph.line_height_multiplier, r.line_height_multiplier);
  if (r.first_line_indent_em) {
    if (!paragraph.pro_layout) paragraph.pro_layout.emplace();
    paragraph.pro_layout->first_line_indent_em = r.first_line_indent_em;
  }
  // These test whether the rule sets the field, not its value: a rule that sets `keep_with_next`
  // to false must reach the paragraph too.
  if (r.keep_with_next || r.keep_together) {
    if (!paragraph.pro_layout) paragraph.pro_layout.emplace();
    if (!paragraph.pro_layout->type) paragraph.pro_layout->type.emplace();
    paragraph.pro_layout->type->overrides = r;
  }
}

void style_nodes(std::vector<model::ContentNode>& nodes, const ProStyles& styles) {
  static const model::ProTypeRule empty_rule;
  for (auto& node : nodes) {
    if (auto* paragraph = std::get_if<model::Paragraph>(&node)) {
      style_paragraph(*paragraph, styles);
    } else if (auto* heading = std::get_if<model::Heading>(&node)) {
      // Headings have no base rule here; only a run that names a style of its own gets anything
      // from it.
      if (heading->runs) apply_pro_style_to_runs(*heading->runs, styles, empty_rule);
    } else if (auto* conversation = std::get_if<model::TextConversation>(&node)) {
      for (auto& message : conversation->messages)
        apply_part_styles(styles, message.pro_type_parts, {"speaker", "message"});
    } else if (auto* letter = std::get_if<model::LetterBlock>(&node)) {
      // The parts must be resolved first: the letter's runs are then set from the `letterBody`
      // overrides, which by now hold base, named and own settings together.
      apply_part_styles(styles, letter->pro_type_parts, {"salutation", "letterBody", "signature"});
      auto body = letter->pro_type_parts.find("letterBody");
      const model::ProTypeRule* rule = nullptr;
      if (body != letter->pro_type_parts.end() && body->second.overrides) rule = &*body->second.overrides;
      apply_pro_style_to_runs(letter->runs, styles, rule ? *rule : empty_rule);
    }
  }
}

// Counts paragraph style names and bound parts only. Styles named by single runs are not looked
// at; they find a rule only in a book with styles, and `apply_pro_styles` already counts such a
// book as used.
bool nodes_use_pro_styles(const std::vector<model::ContentNode>& nodes) {
  for (const auto& node : nodes) {
    if (const auto* paragraph = std::get_if<model::Paragraph>(&node)) {
      if (paragraph->pro_layout && paragraph->pro_layout->style_name) return true;
    } else if (const auto* conversation = std::get_if<model::TextConversation>(&node)) {
      for (const auto& message : conversation->messages)
        if (!message.pro_type_parts.empty()) return true;
    } else if (const auto* letter = std::get_if<model::LetterBlock>(&node)) {
      if (!letter->pro_type_parts.empty()) return true;
    }
  }
  return false;
}

// Blocks of a kind that has no id give an empty string.
std::string node_id(const model::ContentNode& node) {
  return std::visit(
      [](const auto& block) -> std::string {
        if constexpr (requires { block.id; })
          return block.id;
        else
          return {};
      },
      static_cast<const model::ContentNodeVariant&>(node));
}

}  // namespace

// The result points into `sections`, so it stays good only until a section is added, removed or
// moved there.
std::vector<model::ContentNode>* find_section_content(std::vector<model::Section>& sections,
                                                      const std::string& id) {
  for (auto& section : sections) {
    std::vector<model::ContentNode>* found = std::visit(
        [&](auto& s) -> std::vector<model::ContentNode>* {
          using S = std::decay_t<decltype(s)>;
          if constexpr (std::is_same_v<S, model::Volume>) {
            // A volume's own id is not compared, since it holds sections and not nodes; null from
            // here lets the outer loop go on to the next section.
            return find_section_content(s.sections, id);
          } else if constexpr (requires { s.nodes; }) {
            return s.id == id ? &s.nodes : nullptr;
          } else {
            return nullptr;
          }
        },
        static_cast<model::Section::variant&>(section));
    if (found) return found;
  }
  return nullptr;
}

model::ProTypeRule resolve_pro_style(const ProStyles& styles, std::string_view kind,
                                     const std::optional<std::string>& own_name) {
  model::ProTypeRule out;
  const model::ProTypeRule* base = find_rule(styles, "pro-" + std::string(kind));
  const model::ProTypeRule* over = own_name ? find_rule(styles, *own_name) : nullptr;
  // Later rules win field by field: a base of 11 pt with a family and a named rule of only 14 pt
  // give 14 pt in the base's family.
  for (const model::ProTypeRule* rule : {base, over})
    if (rule != nullptr) layer_rule(out, *rule);
  return out;
}

void apply_pro_style_to_runs(std::vector<model::TextRun>& runs, const ProStyles& styles,
                             const model::ProTypeRule& rule) {
  for (auto& run : runs) {
    std::optional<std::string> family = rule.font_family;
    std::optional<float> size = rule.size_pt;
    // A style name with no rule behind it changes nothing, and the run falls back to the block's
    // rule.
    if (run.pro_style) {
      if (const model::ProTypeRule* own = find_rule(styles, *run.pro_style)) {
        take(family, own->font_family);
        take(size, own->size_pt);
      }
    }
    if (!run.font_family) run.font_family = family;
    if (!run.size_pt && size) {
      // With a 12 pt rule, a run at 1.5 em gets 18 pt and one at 4 em gets 36 pt, as the factor
      // stops at 3. The em size is then dropped because the points already contain it.
      run.size_pt = *size * std::clamp(run.size_em.value_or(1.0f), 0.5f, 3.0f);
      run.size_em.reset();
    }
  }
}

void apply_part_styles(const ProStyles& styles, std::map<std::string, model::ProTypeBinding>& parts,
                       const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    auto entry = parts.find(name);
    // A part that is neither bound nor given a base rule is skipped, so no empty binding is
    // created for it.
    if (entry == parts.end() && !find_rule(styles, "pro-" + name)) continue;
    // Creates the binding when only the base rule exists, so that rule still reaches a part nobody
    // has bound.
    model::ProTypeBinding& binding = parts[name];
    // The part's own settings win over the styles it names, so the author's choice for this one
    // salutation or message is not lost to the book's styles.
    model::ProTypeRule resolved = resolve_pro_style(styles, name, binding_style(binding));
    if (binding.overrides) layer_rule(resolved, *binding.overrides);
    binding.overrides = std::move(resolved);
  }
}

bool sections_use_pro_styles(const std::vector<model::Section>& sections) {
  bool used = false;
  for_each_node_list(sections, [&](const std::vector<model::ContentNode>& nodes) {
    // Once a use is found, the remaining lists are still visited but no longer searched.
    used = used || nodes_use_pro_styles(nodes);
  });
  return used;
}

void apply_pro_styles_to_sections(std::vector<model::Section>& sections, const ProStyles& styles) {
  for_each_node_list(sections, [&](std::vector<model::ContentNode>& nodes) { style_nodes(nodes, styles); });
}

std::optional<model::Book> apply_pro_styles(const model::Book& book) {
  // Having any style defined is enough, even if no block names one, because base rules apply
  // without being named.
  bool used = !book.pro_styles.empty() || sections_use_pro_styles(book.sections);
  if (book.box_set_books)
    for (const auto& member : *book.box_set_books) used = used || sections_use_pro_styles(member.sections);
  if (!used) return std::nullopt;
  model::Book copy = model::clone_book(book);
  apply_pro_styles_to_sections(copy.sections, copy.pro_styles);
  // Members of a box set are styled with the outer book's styles.
  if (copy.box_set_books)
    for (auto& member : *copy.box_set_books) apply_pro_styles_to_sections(member.sections, copy.pro_styles);
  return copy;
}

Result<std::optional<model::Book>> pro_typography_frames(const model::Book& book, bool large_print,
                                                         bool all_frames) {
  all_frames = all_frames || large_print;
  auto qualifies = [&](const model::PrintPageObject& object) {
    const auto* text = std::get_if<model::PrintPageObject::Text>(&object);
    return text != nullptr && (all_frames || text->wrap == "inline");
  };
  const auto& objects = book.export_settings.print.page_objects;
  // Checked before the clone, so a book without such frames costs no copy.
  if (std::none_of(objects.begin(), objects.end(), qualifies)) return std::optional<model::Book>{};

  model::Book copy = model::clone_book(book);
  std::vector<model::PrintPageObject> taken = std::move(copy.export_settings.print.page_objects);
  copy.export_settings.print.page_objects.clear();
  std::vector<bool> keep(taken.size(), true);
  // Counts down safely with an unsigned index: three objects give 2, 1, 0, and an empty list never
  // enters the loop.
  for (std::size_t k = taken.size(); k-- > 0;) {
    if (!qualifies(taken[k])) continue;
    const auto& frame = std::get<model::PrintPageObject::Text>(taken[k]);
    std::vector<model::ContentNode>* nodes = find_section_content(copy.sections, frame.reading_section);
    // The book's own sections come first, then the members in order; the first section with the id
    // takes the frame.
    if (nodes == nullptr && copy.box_set_books) {
      for (auto& member : *copy.box_set_books)
        if ((nodes = find_section_content(member.sections, frame.reading_section))) break;
    }
    // Returning here drops the half-changed copy, so no partial result gets out.
    if (nodes == nullptr) return make_error("Choose a reading chapter for the text frame " + frame.id + " before exporting.");

    // Position 0, the chapter's start, stands when the frame names no block or the block is not in
    // this chapter.
    std::size_t at = 0;
    if (frame.reading_after) {
      auto after = std::find_if(nodes->begin(), nodes->end(), [&](const model::ContentNode& node) {
        return node_id(node) == *frame.reading_after;
      });
      if (after != nodes->end()) at = static_cast<std::size_t>(after - nodes->begin()) + 1;
    }
    model::Paragraph paragraph;
    paragraph.id = frame.id;
    paragraph.runs = frame.runs;
    for (auto& run : paragraph.runs) {
      // A run's own points win; otherwise its em size scales the frame's, so 1.5 em in a 10 pt
      // frame is 15 pt, and large print then lifts that to 16.
      float size = run.size_pt ? *run.size_pt : run.size_em.value_or(1.0f) * frame.size_pt;
      if (large_print) size = std::max(size, 16.0f);
      run.size_pt = size;
      run.size_em.reset();
    }
    // Frames are taken last to first and each goes directly after its block, so frames reading
    // after the same block end up in their original order.
    nodes->insert(nodes->begin() + static_cast<std::ptrdiff_t>(at), model::ContentNode{std::move(paragraph)});
    keep[k] = false;
  }
  // What was not turned into a paragraph goes back in its original order.
  for (std::size_t k = 0; k < taken.size(); ++k)
    if (keep[k]) copy.export_settings.print.page_objects.push_back(std::move(taken[k]));
  return std::optional<model::Book>{std::move(copy)};
}

}  // namespace sorvel::domain
