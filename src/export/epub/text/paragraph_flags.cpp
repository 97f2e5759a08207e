#include "src/export/epub/text/paragraph_flags.hpp"

#include "model/story/story_text.hpp"
#include "model/story/utf.hpp"
#include "src/export/common/sections.hpp"
#include "src/fonts/shaping/drop_cap_initial.hpp"

namespace sorvel::exporting {
namespace {

// The length the opening rules measure: UTF-16 units of the visible text, trimmed at both ends.
std::size_t visible_length(const model::Paragraph& paragraph) {
  const std::string text = model::plain_text_of_runs(paragraph.runs);
  return model::utf::utf16_length(model::utf::trim(fonts::trim_leading_invisibles(text)));
}

// The drop cap's count: UTF-16 units of the joined text with only white space trimmed.
std::size_t trimmed_length(const model::Paragraph& paragraph) {
  return model::utf::utf16_length(model::utf::trim(model::plain_text_of_runs(paragraph.runs)));
}

}  // namespace

std::vector<bool> mark_first_paragraphs(std::span<const model::ContentNode> nodes) {
  std::vector<bool> flags(nodes.size(), false);
  bool first_seen = false, after_break = false;
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    const model::ContentNode& node = nodes[n];
    if (auto* paragraph = std::get_if<model::Paragraph>(&node)) {
      const bool long_enough = visible_length(*paragraph) > 10;
      if (!first_seen && long_enough) {
        flags[n] = true;
        first_seen = true;
      } else if (first_seen && after_break && long_enough) {
        flags[n] = true;
      }
      after_break = false;
    } else if (std::holds_alternative<model::Heading>(node) || std::holds_alternative<model::ImageNode>(node)) {
      after_break = true;
    } else if (auto* scene_break = std::get_if<model::SceneBreak>(&node)) {
      if (scene_break->style_variant != "page") after_break = true;
    }
  }
  return flags;
}

std::optional<DropCapParagraph> find_drop_cap_paragraph(std::span<const model::ContentNode> nodes) {
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    auto* paragraph = std::get_if<model::Paragraph>(&nodes[n]);
    if (!paragraph || trimmed_length(*paragraph) <= 10) continue;
    return DropCapParagraph{n, !fonts::drop_cap_initial(model::plain_text_of_runs(paragraph->runs)).empty()};
  }
  return std::nullopt;
}

}  // namespace sorvel::exporting
