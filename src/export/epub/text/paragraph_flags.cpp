#include "src/export/epub/text/paragraph_flags.hpp"

#include "model/story/utf.hpp"
#include "src/domain/layout/dropcap/drop_cap.hpp"
#include "src/export/common/sections.hpp"
#include "src/fonts/shaping/emoji.hpp"

namespace sorvel::exporting {
namespace {

bool is_invisible(char32_t c) { return model::utf::is_white_space(c) || c == 0xFEFF || c == 0x200B; }

bool is_opening_quote(char32_t c) {
  return c == U'"' || c == U'\u00AB' || c == U'\u2018' || c == U'\u201C' || c == U'\u201E' || c == U'\u2039';
}

// The length the opening rules measure: UTF-16 units of the visible text, trimmed at both ends.
std::size_t visible_length(const model::Paragraph& paragraph) {
  const std::string text = runs_text(paragraph.runs);
  return model::utf::utf16_length(model::utf::trim(trim_leading_invisibles(text)));
}

}  // namespace

std::string_view trim_leading_invisibles(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t at = i;
    if (!is_invisible(model::utf::next(text, i))) return text.substr(at);
  }
  return {};
}

std::vector<bool> first_paragraph_flags(const std::vector<model::ContentNode>& nodes) {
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

std::optional<DropCapParagraph> drop_cap_paragraph(std::span<const model::ContentNode> nodes) {
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    auto* paragraph = std::get_if<model::Paragraph>(&nodes[n]);
    if (!paragraph || visible_length(*paragraph) <= 10) continue;
    return DropCapParagraph{n, !ebook_drop_cap_initial(runs_text(paragraph->runs)).empty()};
  }
  return std::nullopt;
}

std::string ebook_drop_cap_initial(std::string_view text) {
  std::string initial = domain::drop_cap_initial(trim_leading_invisibles(text));
  if (initial.empty()) return initial;
  std::size_t i = 0;
  const char32_t first = model::utf::next(initial, i);
  const std::string_view letter = is_opening_quote(first) && i < initial.size() ? std::string_view(initial).substr(i)
                                                                                 : std::string_view(initial);
  // An emoji is drawn as a picture and cannot stand as a drop capital.
  if (fonts::emoji_glyph_for_cluster(letter)) return {};
  return initial;
}

std::vector<model::TextRun> runs_after_ebook_initial(const std::vector<model::TextRun>& runs) {
  const std::string text = runs_text(runs);
  const std::string_view visible = trim_leading_invisibles(text);
  std::size_t remaining = model::utf::character_count(std::string_view(text).substr(0, text.size() - visible.size())) +
                          model::utf::character_count(ebook_drop_cap_initial(text));
  std::vector<model::TextRun> out;
  for (const model::TextRun& run : runs) {
    if (remaining == 0) {
      out.push_back(run);
      continue;
    }
    const std::size_t count = model::utf::character_count(run.text);
    if (count <= remaining) {
      remaining -= count;
      continue;
    }
    std::size_t at = 0;
    for (; remaining > 0; --remaining) model::utf::next(run.text, at);
    model::TextRun rest = run;
    rest.text.erase(0, at);
    out.push_back(std::move(rest));
  }
  return out;
}

}  // namespace sorvel::exporting
