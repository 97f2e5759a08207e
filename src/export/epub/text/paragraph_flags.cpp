#include "src/export/epub/text/paragraph_flags.hpp"

#include "model/story/story_text.hpp"
#include "model/story/utf.hpp"
#include "src/export/common/sections/sections.hpp"
#include "src/fonts/shaping/drop_cap_initial.hpp"

namespace sorvel::exporting {
namespace {

// Whether the text, white space trimmed at both ends, is longer than `limit` UTF-16 units. Read
// only as far as that takes: a paragraph is most often far longer.
bool trimmed_longer_than(std::string_view text, std::size_t limit) {
  std::size_t units = 0;
  bool started = false;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = model::utf::next(text, i);
    const bool white = model::utf::is_white_space(c);
    if (white && !started) continue;
    started = true;
    units += c > 0xFFFF ? 2 : 1;
    // Up to the end of a character that is not white space, the trimmed text holds all of this.
    if (!white && units > limit) return true;
  }
  return false;
}

// The length the opening rules measure: UTF-16 units of the visible text, trimmed at both ends.
bool visible_longer_than(const model::Paragraph& paragraph, std::size_t limit) {
  const std::string text = model::plain_text_of_runs(paragraph.runs);
  return trimmed_longer_than(fonts::trim_leading_invisibles(text), limit);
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
      const bool long_enough = visible_longer_than(*paragraph, 10);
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
