/*
 * Builds RTF for sections, blocks and runs as fragments that a caller places inside an open
 * document group. A section writes its heading, then either its inner sections or its blocks, and
 * each block joins the markup of its runs. Author text goes through escape_rtf exactly once, at
 * the point where it enters the markup.
 */
#include "src/export/manuscript/rtf_sections.hpp"

#include <algorithm>
#include <cmath>

#include "model/story/render.hpp"
#include "model/story/utf.hpp"
#include "src/export/common/sections/sections.hpp"
#include "src/export/html/html_blocks.hpp"
#include "src/export/manuscript/manuscripts.hpp"

namespace sorvel::exporting {
namespace {

// Takes finished RTF, so plain text has to be escaped by the caller. "\pard" clears the previous
// paragraph's settings, and 720 twips are half an inch.
std::string indented(const std::string& rtf) { return "\\pard\\li720 " + rtf + "\\par\n"; }

std::string attribution_rtf(const model::OptionalText& attribution) {
  return attribution ? indented(escape_rtf("\u2014 " + *attribution)) : std::string();
}

}  // namespace

std::string rtf_content_node(const model::ContentNode& node) {
  if (const auto* paragraph = std::get_if<model::Paragraph>(&node))
    return "\\pard\\fi360 " + runs_rtf(paragraph->runs) + "\\par\n";
  // Level 1 and below is set in 18 pt, deeper levels in 15 pt. Bold and size are character
  // settings that "\pard" does not clear, so both are reset by hand.
  if (const auto* heading = std::get_if<model::Heading>(&node))
    return std::string("\\pard\\b\\fs") + (heading->level <= 1 ? "36" : "30") + " " + escape_rtf(heading->text) +
           "\\b0\\fs24\\par\\par\n";
  if (const auto* scene_break = std::get_if<model::SceneBreak>(&node))
    return scene_break->style_variant == "page" ? "\\page\n" : "\\pard\\qc * * *\\par\\pard\\ql\\par\n";
  if (const auto* quote = std::get_if<model::BlockQuote>(&node))
    return indented(runs_rtf(quote->runs)) + attribution_rtf(quote->attribution);
  if (const auto* verse = std::get_if<model::VerseBlock>(&node)) {
    std::string out;
    for (const std::string& line : verse->lines) out += indented(escape_rtf(line));
    return out + attribution_rtf(verse->attribution);
  }
  if (const auto* list = std::get_if<model::ListBlock>(&node)) {
    // Either name asks for numbers; any other list type gets bullets.
    const bool numbered = list->list_type == "numbered" || list->list_type == "ordered";
    std::string out;
    // The number is the item's position, so each list starts again at 1.
    for (std::size_t i = 0; i < list->items.size(); ++i)
      out += "\\pard\\fi360 " + (numbered ? std::to_string(i + 1) + ". " : std::string("\\bullet  ")) +
             runs_rtf(list->items[i].runs) + "\\par\n";
    return out;
  }
  if (const auto* note = std::get_if<model::FootnoteNode>(&node))
    return "\\pard\\fi360 [" + escape_rtf(note->marker) + "] " + runs_rtf(note->content) + "\\par\n";
  // A block with no plain text lines gives an empty string.
  return texts_rtf_paragraphs(model::story_block_plain_text(node));
}

// Marks close in the reverse of the order they open: bold italic "Hi" gives "\b \i Hi\i0 \b0 ".
// The space after a control word ends it and is not printed.
std::string rtf_run_markup(const model::TextRun& run) {
  const bool bold = run.bold.value_or(false);
  const bool italic = run.italic.value_or(false);
  const bool underline = run.underline.value_or(false);
  std::string out;
  if (bold) out += "\\b ";
  if (italic) out += "\\i ";
  if (underline) out += "\\ul ";
  out += escape_rtf(run.text);
  if (underline) out += "\\ulnone ";
  if (italic) out += "\\i0 ";
  if (bold) out += "\\b0 ";
  // A size that is absent, not finite, zero or negative writes no group, and the run keeps the
  // size around it. The finite test also keeps NaN away from the integer cast.
  if (run.size_pt && std::isfinite(*run.size_pt) && *run.size_pt > 0) {
    // RTF counts in half-points: 10.5 pt gives 21, and 500 pt is held to 200 and gives 400. The
    // braces end the size with the run, so no reset is needed.
    const double half_points = std::round(std::clamp(static_cast<double>(*run.size_pt), 1.0, 200.0) * 2.0);
    out = "{\\fs" + std::to_string(static_cast<int>(half_points)) + " " + out + "}";
  }
  return out;
}

std::string runs_rtf(const std::vector<model::TextRun>& runs) {
  std::string out;
  for (const model::TextRun& run : runs) out += rtf_run_markup(run);
  return out;
}

std::string texts_rtf_paragraphs(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& text : texts) out += "\\pard " + escape_rtf(text) + "\\par\n";
  return out;
}

void write_sections_rtf(const model::Section& section, std::string& out, std::string_view language) {
  if (auto title = html_section_title(section, language)) out += "\\pard\\b\\fs36 " + escape_rtf(*title) + "\\b0\\fs24\\par\\par\n";
  // A subtitle of nothing but white space counts as absent and writes no empty paragraph.
  if (const auto* chapter = std::get_if<model::Chapter>(&section);
      chapter && chapter->subtitle && !model::utf::trim(*chapter->subtitle).empty())
    out += "\\pard\\i " + escape_rtf(*chapter->subtitle) + "\\i0\\par\n";
  // The volume's own title is already written above; its sections follow with no page break
  // between them.
  if (const auto* volume = std::get_if<model::Volume>(&section)) {
    for (const model::Section& inner : volume->sections) write_sections_rtf(inner, out, language);
    return;
  }
  if (const auto* nodes = section_nodes(section))
    for (const model::ContentNode& node : *nodes) out += rtf_content_node(node);
}

}  // namespace sorvel::exporting
