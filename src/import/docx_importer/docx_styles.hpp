// The style sheet and list numbering of a DOCX package. Run formatting that comes from the
// document defaults, the paragraph's style and the run's character style (bold, italic,
// underline, strike-through, small capitals, super/subscript, colour) is copied onto every run
// at the head of its own properties, so the body and note readers only ever read what is
// written on a run. Styles are known by their identifiers; display names are not read.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "json/result.hpp"

namespace sorvel::importers {

// Property name ("b", "i", "strike", "smallCaps", "u", "color", "vertAlign") -> value text,
// in byte order of the names.
using RunProperties = std::map<std::string, std::string>;

struct DocxStyle {
  std::string type;  // "paragraph", "character", or anything else; empty when absent
  std::optional<std::string> based_on;
  RunProperties run_properties;
};

struct DocxStyleSheet {
  std::optional<std::string> default_paragraph_style;
  std::optional<std::string> default_character_style;
  std::map<std::string, DocxStyle> styles;  // by styleId; a later equal id replaces
  RunProperties document_run_defaults;      // docDefaults/rPrDefault/rPr
};

struct DocxNumbering {
  std::map<std::string, std::string> instances;  // numId -> abstractNumId
  std::map<std::pair<std::string, std::uint32_t>, std::string>
      level_formats;  // (abstractNumId, level) -> format
};

// The XML reader's error on a malformed part; empty text gives an empty sheet.
Result<DocxStyleSheet> read_docx_styles(std::string_view styles_xml);

// Applies the inheritance chain of `style_id` (styles of `wanted_type` only, basedOn cycles and
// missing ancestors ending it) to `properties`, most basic ancestor first. A toggle turned on
// twice along the way is off again.
void resolve_style_properties(const DocxStyleSheet& sheet, const std::optional<std::string>& style_id,
                              std::string_view wanted_type, RunProperties& properties);

// The part with every run's inherited properties written at the head of its `rPr`. Returns the
// text unchanged when the sheet is empty.
Result<std::string> inline_style_properties(const DocxStyleSheet& sheet, std::string_view xml);

// Never fails: a damaged part gives what was read before the damage.
DocxNumbering read_docx_numbering(std::string_view numbering_xml);

// "numbered" unless the format of (the abstract numbering of `numbering_id`, `level`), or failing
// that of level 0, is "bullet" or "none" or not found.
std::string docx_list_type(const DocxNumbering& numbering, const std::string& numbering_id,
                           std::uint32_t level);

// The toggle rule of the style sheet: false only for "false", "off" and "0".
bool style_toggle_on(std::string_view value);

}  // namespace sorvel::importers
