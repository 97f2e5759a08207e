#include "src/export/epub/story_blocks/block_fragments.hpp"

#include <algorithm>
#include <cmath>

#include "src/domain/layout/hyphenation/exception_xhtml.hpp"
#include "src/export/epub/style_sheet.hpp"

namespace sorvel::exporting {

std::string style_attribute_of(const std::string& css) { return css.empty() ? "" : " style=\"" + css + "\""; }

std::string merge_style_attribute(const std::string& attribute, const std::string& css) {
  if (css.empty()) return attribute;
  constexpr std::string_view opening = " style=\"";
  if (attribute.size() > opening.size() && attribute.starts_with(opening) && attribute.back() == '"') {
    const std::string inner = attribute.substr(opening.size(), attribute.size() - opening.size() - 1);
    const bool needs_separator = !inner.empty() && inner.back() != ';';
    return std::string(opening) + inner + (needs_separator ? ";" : "") + css + "\"";
  }
  return style_attribute_of(css);
}

std::string line_height_css(const std::optional<float>& multiplier) {
  if (!multiplier || !std::isfinite(*multiplier) || *multiplier <= 0) return "";
  const double stepped = std::round(double(*multiplier) / 0.05) * 0.05;
  const double hundredths = std::round(stepped * 100) / 100;
  return "line-height:" + css_number(std::clamp(hundredths, 0.9, 2.5)) + ";";
}

std::string compact_block_css(const std::optional<bool>& compact) {
  return compact.value_or(false) ? "padding-top:0;padding-bottom:0;margin-top:0.5em;margin-bottom:0.5em;"
                                 : "";
}

std::string runs_xhtml_keeping_exceptions(const std::vector<model::TextRun>& runs, MarkupContext& context) {
  if (!context.book || context.book->hyphenation_exceptions.empty()) return runs_xhtml(runs, context);
  const auto& exceptions = context.book->hyphenation_exceptions;
  // Note references (often without text of their own) are written whole: the word matching would
  // drop an empty run, and a reference ends a word anyway.
  const auto stands_alone = [](const model::TextRun& run) {
    return run.text.empty() || run.footnote_ref || run.endnote_ref;
  };
  std::string out;
  for (std::size_t at = 0; at < runs.size();) {
    if (stands_alone(runs[at])) {
      out += runs_xhtml({runs[at]}, context);
      ++at;
      continue;
    }
    std::size_t end = at;
    std::vector<std::string> texts;
    while (end < runs.size() && !stands_alone(runs[end])) texts.push_back(runs[end++].text);
    out += domain::wrap_exception_words_xhtml(texts, "", exceptions,
                                              [&](std::size_t index, std::string_view text) {
                                                model::TextRun piece = runs[at + index];
                                                piece.text = std::string(text);
                                                return runs_xhtml({piece}, context);
                                              });
    at = end;
  }
  return out;
}

}  // namespace sorvel::exporting
