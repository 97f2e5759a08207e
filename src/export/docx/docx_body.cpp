/*
 * Turns a book's sections into the WordprocessingML of the main document, as one string built by
 * appending. `docx_document_xml` walks the top-level sections, `docx_section_body` writes their
 * headings and enters volumes, and `chapter_nodes` or `docx_node_markup` turns the blocks into
 * paragraphs. The context is only read: note and picture numbers must be settled before this runs,
 * and a note or picture it does not hold is written as text instead. Text is escaped as it enters
 * the markup here, so what these functions return must not be escaped again.
 */
#include <algorithm>
#include <cmath>

#include "model/story/render.hpp"
#include "model/story/story_text.hpp"
#include "model/story/utf.hpp"
#include "src/domain/markup_entities.hpp"
#include "src/export/common/sections/division_titles.hpp"
#include "src/export/common/sections/sections.hpp"
#include "src/export/docx/docx_normal_texts.hpp"
#include "src/export/docx/docx_package.hpp"
#include "src/export/docx/docx_table.hpp"

namespace sorvel::exporting {
namespace {

bool on(const std::optional<bool>& flag) { return flag.value_or(false); }

// The style name goes in unescaped, so pass only fixed style ids. The space attribute keeps blanks
// at the ends of the text, which Word would otherwise drop.
std::string plain_paragraph(std::string_view style, std::string_view text) {
  return "<w:p><w:pPr><w:pStyle w:val=\"" + std::string(style) +
         "\"/></w:pPr><w:r><w:t xml:space=\"preserve\">" + escape_xml_attr(text) + "</w:t></w:r></w:p>\n";
}

constexpr std::string_view kPageBreak = "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>\n";
constexpr std::string_view kSceneBreak =
    "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:t>* * *</w:t></w:r></w:p>\n";

// Accepts exactly "#" and six hex digits; short forms and colour names fail. The cast matters
// because `isxdigit` is undefined for negative values, which a plain char can hold.
bool is_hex_colour(const std::string& c) {
  if (c.size() != 7 || c[0] != '#') return false;
  for (std::size_t i = 1; i < 7; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(c[i]))) return false;
  return true;
}

// A run without any formatting gets no properties element at all, which keeps ordinary prose
// compact. A size that is zero, negative or not finite counts as no size.
std::string run_properties(const model::TextRun& run) {
  const bool sized = run.size_pt && *run.size_pt > 0 && std::isfinite(*run.size_pt);
  const bool code = on(run.code);
  if (!sized && !on(run.bold) && !on(run.italic) && !on(run.underline) && !on(run.strikethrough) &&
      !run.font_family && !on(run.small_caps) && !on(run.superscript) && !on(run.subscript) && !code &&
      !run.color)
    return "";
  std::string out = "<w:rPr>";
  // A code run skips its own font, since the code branch further down sets a fixed one.
  if (run.font_family && !code)
    out += "<w:rFonts w:ascii=\"" + escape_xml_attr(*run.font_family) + "\" w:hAnsi=\"" +
           escape_xml_attr(*run.font_family) + "\"/>";
  if (sized) {
    // Word measures sizes in half-points: 11.5 pt is written as 23. The clamp comes before the
    // conversion to an integer, so the written value stays between 2 and 400.
    const double clamped = std::clamp(static_cast<double>(*run.size_pt), 1.0, 200.0);
    const std::string half = std::to_string(static_cast<long>(std::round(clamped * 2)));
    out += "<w:sz w:val=\"" + half + "\"/><w:szCs w:val=\"" + half + "\"/>";
  }
  if (on(run.bold)) out += "<w:b/><w:bCs/>";
  if (on(run.italic)) out += "<w:i/><w:iCs/>";
  if (on(run.underline)) out += "<w:u w:val=\"single\"/>";
  if (on(run.strikethrough)) out += "<w:strike/>";
  if (on(run.small_caps)) out += "<w:smallCaps/>";
  // The element holds a single value, so a run flagged as both becomes superscript.
  if (on(run.superscript))
    out += "<w:vertAlign w:val=\"superscript\"/>";
  else if (on(run.subscript))
    out += "<w:vertAlign w:val=\"subscript\"/>";
  if (code)
    out += "<w:rStyle w:val=\"SorvelCode\"/><w:rFonts w:ascii=\"Courier New\" w:hAnsi=\"Courier New\"/>";
  // Word wants the digits without the sign: "#1A2B3C" is written as 1A2B3C. A colour in another
  // form is left out and the run keeps its other formatting.
  if (run.color && is_hex_colour(*run.color)) out += "<w:color w:val=\"" + run.color->substr(1) + "\"/>";
  return out + "</w:rPr>";
}

}  // namespace

std::string escape_xml_attr(std::string_view text) {
  std::string out;
  domain::append_markup_escaped(out, text, true);
  return out;
}

// A run whose note is in the context becomes a bare reference: its own text and formatting are
// dropped, because Word draws the number itself. A reference to an unknown note falls through to
// the last branch, so the marker the author typed still shows. A run carrying both kinds of
// reference is taken as a footnote if that one is known.
std::string docx_paragraph_runs(const std::vector<model::TextRun>& runs, std::string_view style,
                                std::string_view prefix, const DocxExportContext& context) {
  std::string out = "<w:p><w:pPr><w:pStyle w:val=\"" + std::string(style) + "\"/></w:pPr>";
  if (!prefix.empty()) out += "<w:r><w:t xml:space=\"preserve\">" + escape_xml_attr(prefix) + "</w:t></w:r>";
  for (const model::TextRun& run : runs) {
    if (run.footnote_ref && context.footnotes.count(*run.footnote_ref)) {
      out += "<w:r><w:footnoteReference w:id=\"" +
             std::to_string(context.footnotes.at(*run.footnote_ref).number) + "\"/></w:r>";
    } else if (run.endnote_ref && context.endnotes.count(*run.endnote_ref)) {
      out += "<w:r><w:endnoteReference w:id=\"" +
             std::to_string(context.endnotes.at(*run.endnote_ref).number) + "\"/></w:r>";
    } else {
      out += "<w:r>" + run_properties(run) + "<w:t xml:space=\"preserve\">" + escape_xml_attr(run.text) +
             "</w:t></w:r>";
    }
  }
  return out + "</w:p>\n";
}

namespace {

std::string lines_paragraphs(const model::ContentNode& node) {
  return texts_docx_normal(model::story_block_plain_text(node));
}

std::string docx_image_paragraph(const DocxExportContext& context, const model::ImageNode& node) {
  // Throws when the asset is not in the context, so callers look it up in `images` first.
  const DocxImage& image = context.images.at(node.asset_id);
  const float pct = node.width_pct && std::isfinite(*node.width_pct) ? *node.width_pct : 100.0f;
  // Sizes are in EMU, 914400 to the inch, so full width is 6 inches. At 50 per cent cx is 2743200,
  // and for a picture of 800 by 600 pixels cy follows as 2057400. Widths are held between 10 and
  // 100 per cent, and a missing or non-finite one counts as 100.
  const auto cx =
      static_cast<std::uint64_t>(static_cast<double>(std::clamp(pct, 10.0f, 100.0f)) / 100.0 * 5486400.0);
  // The height comes from the width to keep the proportions; a stored width of 0 is taken as 1 to
  // avoid dividing by zero.
  const auto cy = static_cast<std::uint64_t>(static_cast<double>(image.height) * static_cast<double>(cx) /
                                             static_cast<double>(image.width == 0 ? 1 : image.width));
  const std::string align = node.align == "left" ? "left" : node.align == "right" ? "right" : "center";
  const auto block = context.image_blocks.find(node.id);
  const std::string id = std::to_string(block == context.image_blocks.end() ? 0 : block->second);
  const std::string x = std::to_string(cx), y = std::to_string(cy);
  // The embed id, "image" plus the picture's number, has to match a relationship id in the
  // package, or Word cannot find the picture. The extent is written twice and both must agree.
  std::string out =
      "<w:p><w:pPr><w:jc w:val=\"" + align + "\"/></w:pPr><w:r><w:drawing><wp:inline><wp:extent cx=\"" + x +
      "\" cy=\"" + y + "\"/><wp:docPr id=\"" + id + "\" name=\"Image " + id + "\" descr=\"" +
      escape_xml_attr(node.alt_text.value_or("")) +
      "\"/><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
      "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"0\" name=\"Image\"/><pic:cNvPicPr/></pic:nvPicPr>"
      "<pic:blipFill><a:blip r:embed=\"image" +
      std::to_string(image.number) +
      "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
      "<a:ext cx=\"" +
      x + "\" cy=\"" + y +
      "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData>"
      "</a:graphic></wp:inline></w:drawing></w:r></w:p>";
  if (node.caption) out += plain_paragraph("Normal", *node.caption);
  return out;
}

// A styled story block keeps its formatted text parts and its embedded pictures; a picture that
// is not embedded shows its alt text and captions, rules and answer lines write nothing.
std::string story_items_docx(const model::ContentNode& node, const DocxExportContext& context) {
  std::string out;
  for (const model::StoryTextPart& part : model::story_block_text_parts(node, context.language)) {
    if (auto* text = std::get_if<model::StoryTextRunsPart>(&part.value)) {
      out += docx_paragraph_runs(text->runs, "Normal", "", context);
    } else if (auto* figure = std::get_if<model::StoryFigure>(&part.value)) {
      if (context.images.count(figure->asset_id)) {
        // The figure is brought into the form of an image block, so that both kinds of picture
        // share the same sizing and caption code.
        out += docx_image_paragraph(context, model::story_block_portable_value(node, *figure));
        continue;
      }
      out += optional_texts_docx_normal(
          {&figure->alt_text, &figure->caption, &figure->date, &figure->annotation});
    }
  }
  return out;
}

std::string docx_node_markup(const model::ContentNode& node, const DocxExportContext& context) {
  // Has to come before the tests by type: a styled block would otherwise be caught by its own type
  // below and lose its embedded pictures.
  if (model::block_uses_styled_presentation(node)) return story_items_docx(node, context);
  if (auto* p = std::get_if<model::Paragraph>(&node)) {
    std::string out = docx_paragraph_runs(p->runs, "Normal", "", context);
    if (p->text_direction == "rtl" || p->text_direction == "ltr") {
      const auto at = out.find("<w:pPr>");
      out.replace(
          at, 7, std::string("<w:pPr><w:bidi w:val=\"") + (*p->text_direction == "rtl" ? "1" : "0") + "\"/>");
    }
    return out;
  }
  // Levels other than 1 and 2 all share the third heading style.
  if (auto* h = std::get_if<model::Heading>(&node))
    return docx_paragraph_runs(effective_text_runs(h->text, h->runs),
                               h->level == 1   ? "Heading1"
                               : h->level == 2 ? "Heading2"
                                               : "Heading3",
                               "", context);
  if (auto* s = std::get_if<model::SceneBreak>(&node))
    return std::string(s->style_variant == "page" ? kPageBreak : kSceneBreak);
  if (auto* q = std::get_if<model::BlockQuote>(&node)) {
    std::string out = docx_paragraph_runs(q->runs, "Normal", "", context);
    if (q->attribution) out += plain_paragraph("Normal", "\u2014 " + *q->attribution);
    return out;
  }
  if (auto* image = std::get_if<model::ImageNode>(&node)) {
    if (context.images.count(image->asset_id)) return docx_image_paragraph(context, *image);
    return lines_paragraphs(node);
  }
  if (auto* table = std::get_if<model::TableBlock>(&node)) return docx_table(*table);
  if (auto* verse = std::get_if<model::VerseBlock>(&node)) {
    std::string out = texts_docx_normal(verse->lines);
    if (verse->attribution) out += plain_paragraph("Normal", "\u2014 " + *verse->attribution);
    return out;
  }
  if (auto* list = std::get_if<model::ListBlock>(&node)) {
    // The number or bullet is typed into the paragraph as text, not made a Word list, so each list
    // starts again at 1 and needs no numbering definitions.
    const bool numbered = list->list_type == "ordered" || list->list_type == "numbered";
    std::string out;
    for (std::size_t i = 0; i < list->items.size(); ++i)
      out += docx_paragraph_runs(list->items[i].runs, "Normal",
                                 numbered ? std::to_string(i + 1) + ". " : "\u2022 ", context);
    return out;
  }
  if (auto* f = std::get_if<model::FootnoteNode>(&node)) {
    // A footnote in the context is reached through its reference, so printing it here would show
    // it twice. One that is not stays in place behind its marker, and its words are not lost.
    if (context.footnotes.count(f->id)) return "";
    return docx_paragraph_runs(f->content, "Normal", "[" + f->marker + "] ", context);
  }
  // An endnote that is not in the context goes on to the plain lines below, as does a block of a
  // type not handled above.
  if (auto* e = std::get_if<model::EndnoteNode>(&node); e && context.endnotes.count(e->id)) return "";
  return lines_paragraphs(node);
}

// With scene pairs on, a scene break and a level 2 heading right after it are read as one scene
// opening. Paragraph, break, heading, paragraph then gives the text, the scene marker, the scene
// title and the text. With pairs off each block is written on its own.
void chapter_nodes(const std::vector<model::ContentNode>& nodes,
                   const std::optional<DocxSceneOptions>& scenes, const DocxExportContext& context,
                   std::string& out) {
  // True only when `scenes` is set, which is what allows the dereferences further down.
  const bool pairs = scenes && scenes->interpret_scene_pairs;
  // Page breaks are not scene openings and keep their usual markup. A null node, as before the
  // first block, counts as no break.
  auto ordinary_break = [](const model::ContentNode* node) {
    auto* s = node ? std::get_if<model::SceneBreak>(node) : nullptr;
    return s && s->style_variant != "page";
  };
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const model::ContentNode& node = nodes[i];
    const model::ContentNode* previous = i ? &nodes[i - 1] : nullptr;
    if (!pairs) {
      out += docx_node_markup(node, context);
      continue;
    }
    if (ordinary_break(&node)) {
      // Several breaks in a row give one marker, and a break that opens the chapter gives none, as
      // there is no scene before it to part from.
      if (i > 0 && !scenes->scene_marker.empty() && !ordinary_break(previous))
        out += plain_paragraph("Normal", scenes->scene_marker);
      continue;
    }
    if (auto* h = std::get_if<model::Heading>(&node);
        h && h->level == 2 && i > 0 && ordinary_break(previous)) {
      // With titles switched off the heading is dropped entirely; it does not return as an
      // ordinary one.
      if (scenes->include_scene_titles)
        out += docx_paragraph_runs(effective_text_runs(h->text, h->runs), "SorvelSceneTitle", "", context);
      continue;
    }
    out += docx_node_markup(node, context);
  }
}

void docx_section_body(const model::Section& section, std::string_view language,
                       const std::optional<DocxSceneOptions>& scenes, const DocxExportContext& context,
                       std::string& out) {
  if (auto* part = std::get_if<model::Part>(&section)) {
    out += plain_paragraph("Heading1", part->title);
    return;
  }
  if (auto* volume = std::get_if<model::Volume>(&section)) {
    out += plain_paragraph("Heading1", volume->title);
    // Sections inside a volume follow each other without a page break, since breaks are set only
    // between top-level sections.
    for (const model::Section& inner : volume->sections)
      docx_section_body(inner, language, scenes, context, out);
    return;
  }
  if (auto* chapter = std::get_if<model::Chapter>(&section)) {
    if (!chapter->title.empty()) out += plain_paragraph("Heading1", chapter->title);
    // Blank by the Unicode white space of the book's text: a subtitle of no-break spaces shows nothing.
    if (chapter->subtitle && !model::utf::is_blank(*chapter->subtitle))
      out += plain_paragraph("Subtitle", *chapter->subtitle);
    // Only chapters take the scene options; front and back matter below write their blocks one by
    // one.
    chapter_nodes(chapter->nodes, scenes, context, out);
    return;
  }
  // Parts, volumes and chapters have returned by now, so a section that is not front matter must
  // be back matter. The `std::get` relies on that, and so does the unchecked pointer from
  // `section_nodes`.
  const auto* front = std::get_if<model::FrontMatterBlock>(&section);
  const std::optional<std::string> title =
      front ? front_matter_title(*front, language)
            : back_matter_title(std::get<model::BackMatterBlock>(section), language);
  if (title) out += plain_paragraph("Heading1", *title);
  for (const model::ContentNode& node : *section_nodes(section)) out += docx_node_markup(node, context);
}

}  // namespace

std::string docx_document_xml(const std::vector<model::Section>& sections, std::string_view language,
                              const std::optional<DocxSceneOptions>& scenes,
                              const DocxExportContext& context) {
  std::string body;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    // The break goes before every section but the first, so the document neither opens nor ends
    // with an empty page from it.
    if (i) body += kPageBreak;
    docx_section_body(sections[i], language, scenes, context, body);
  }
  // Each prefix used in the markup above has to be declared on this root element, or the XML is
  // not well formed; a new prefix needs its line here.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
         " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
         " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
         " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
         " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">\n<w:body>\n" +
         body + "</w:body>\n</w:document>";
}

}  // namespace sorvel::exporting
