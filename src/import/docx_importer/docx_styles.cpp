/*
 * Copies the formatting that styles give a run into the run's own properties, so that later
 * readers need not know about styles. The style sheet is read once into a table and can then serve
 * several parts, since the rewrite does not change it. The rewrite streams the XML through and
 * holds back each run until its end tag, because the character style is known only after the run's
 * properties have been seen; then defaults, paragraph style and character style are merged and
 * inserted. List numbering is separate: two small tables are collected and joined when a
 * paragraph's list type is asked for.
 */
#include "src/import/docx_importer/docx_styles.hpp"

#include <charconv>
#include <set>
#include <vector>

#include "json/text.hpp"
#include "src/archive/xml_events.hpp"
#include "src/domain/markup_entities.hpp"

namespace sorvel::importers {
namespace {

using archive::XmlEvent;
using archive::XmlEventKind;
using archive::XmlNext;

// Toggles flip when several styles switch them on, whereas the plain properties below are simply
// replaced by the nearer style. A name in neither list is not collected from styles and so is not
// copied onto runs.
constexpr std::string_view kToggles[] = {"b", "i", "strike", "smallCaps"};
constexpr std::string_view kPlain[] = {"u", "color", "vertAlign"};

bool is_toggle(std::string_view name) {
  for (auto toggle : kToggles)
    if (name == toggle) return true;
  return false;
}

bool is_known_property(std::string_view name) {
  if (is_toggle(name)) return true;
  for (auto plain : kPlain)
    if (name == plain) return true;
  return false;
}

// The value a property element stands for: its `val`, else "1" for a toggle and "none" otherwise.
std::string property_value(const XmlEvent& e, std::string_view name) {
  if (auto value = archive::attribute_by_local_name(e, "val")) return *value;
  return is_toggle(name) ? "1" : "none";
}

// The whole text must be a number that fits 32 bits. from_chars takes no plus sign, so one is
// removed first: "+2" gives 2, while "", "-1", "2a" and "4294967296" give nothing.
std::optional<std::uint32_t> unsigned_level(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  std::string_view text = *value;
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t level = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), level);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return level;
}

// An XML reader turns a raw carriage return into a line feed, and raw tabs and line feeds in
// attributes into spaces. Writing them as character references keeps them intact through the next
// reading. Double quotes need escaping only in attributes, which write_event encloses in them.
void escape_into(std::string& out, std::string_view text, bool attribute) {
  for (char c : text) {
    if (const auto entity = domain::markup_entity(static_cast<unsigned char>(c), false); !entity.empty())
      out += entity;
    else if (c == '\r')
      out += "&#13;";
    else if (attribute && c == '"')
      out += "&quot;";
    else if (attribute && c == '\t')
      out += "&#9;";
    else if (attribute && c == '\n')
      out += "&#10;";
    else
      out += c;
  }
}

// One event written back as XML. References the reader cannot name a character for are left
// out: the readers after the rewrite would drop them too.
void write_event(std::string& out, const XmlEvent& e) {
  switch (e.kind) {
    case XmlEventKind::StartElement:
      out += '<';
      out += e.name;
      if (e.attributes)
        for (const auto& attribute : *e.attributes) {
          out += ' ';
          out += attribute.name;
          out += "=\"";
          escape_into(out, attribute.value, true);
          out += '"';
        }
      out += e.self_closing ? "/>" : ">";
      break;
    case XmlEventKind::EndElement:
      // The start event already wrote the complete self-closing element, so its end event must add
      // nothing.
      if (e.self_closing) return;
      out += "</";
      out += e.name;
      out += '>';
      break;
    case XmlEventKind::Text:
      escape_into(out, e.text, false);
      break;
    case XmlEventKind::EntityReference:
      if (auto text = archive::entity_reference_text(e.name)) escape_into(out, *text, false);
      break;
  }
}

// The run being held back until its end tag: its bytes, and where the inherited properties go.
struct HeldRun {
  std::string bytes;
  // The run's namespace prefix with its colon, such as "w:", or empty when the run's name has
  // none.
  std::string prefix;
  // An offset into the bytes: just after the run's start tag at first, then just after the tag of
  // its properties element once one is met.
  std::size_t insert_at = 0;
  bool has_properties_element = false;
  bool in_own_properties = false;  // inside the run's direct `rPr`
  // Stays unset when the run names no character style; the sheet's default character style is used
  // then.
  std::optional<std::string> character_style;
  std::optional<std::size_t> empty_properties_at;  // where a self-closing `rPr` was written
  std::string opened_properties;                   // that `rPr` as a start and an end tag
  int depth = 0;                                   // open elements inside the run, the run itself counted
};

}  // namespace

// Everything but these three words counts as on, including an empty value.
bool style_toggle_on(std::string_view value) { return value != "false" && value != "off" && value != "0"; }

Result<DocxStyleSheet> read_docx_styles(std::string_view styles_xml) {
  DocxStyleSheet sheet;
  if (styles_xml.empty()) return sheet;
  // Local names of the open elements, innermost last. Self-closing elements are never pushed, so
  // the last entry is the parent of the element being read.
  std::vector<std::string> open;
  std::optional<std::pair<std::string, DocxStyle>> building;
  // Files the style under its id, where a later style with the same id replaces the earlier one,
  // and leaves nothing under construction.
  auto store = [&] {
    if (building) sheet.styles[building->first] = std::move(building->second);
    building.reset();
  };
  auto read = archive::read_xml_events(styles_xml, [&](const XmlEvent& e) {
    const std::string_view name = archive::local_name(e.name);
    if (e.kind == XmlEventKind::StartElement) {
      const std::string_view parent = open.empty() ? std::string_view() : std::string_view(open.back());
      if (name == "style") {
        std::string id = archive::attribute_by_local_name(e, "styleId").value_or("");
        std::string type = archive::attribute_by_local_name(e, "type").value_or("");
        if (auto is_default = archive::attribute_by_local_name(e, "default");
            is_default && style_toggle_on(*is_default)) {
          if (type == "paragraph") sheet.default_paragraph_style = id;
          if (type == "character") sheet.default_character_style = id;
        }
        DocxStyle style;
        style.type = std::move(type);
        building.emplace(std::move(id), std::move(style));
        // The end branch skips self-closing elements, so a style without content has to be stored
        // here.
        if (e.self_closing) store();
      } else if (name == "basedOn" && parent == "style" && building) {
        building->second.based_on = archive::attribute_by_local_name(e, "val");
      } else if (parent == "rPr" && is_known_property(name)) {
        const std::size_t n = open.size();
        // The last open name is rPr itself, so its parent is at n - 2. Requiring "style" there
        // leaves out properties nested deeper, such as those under a tblStylePr, which format only
        // parts of a table.
        if (n >= 2 && open[n - 2] == "style" && building) {
          building->second.run_properties[std::string(name)] = property_value(e, name);
        } else if (n >= 3 && open[n - 3] == "docDefaults" && open[n - 2] == "rPrDefault") {
          sheet.document_run_defaults[std::string(name)] = property_value(e, name);
        }
      }
      if (!e.self_closing) open.emplace_back(name);
    } else if (e.kind == XmlEventKind::EndElement && !e.self_closing) {
      if (!open.empty()) open.pop_back();
      if (name == "style") store();
    }
    return XmlNext::Continue;
  });
  if (!read) return std::move(read).take_error();
  return sheet;
}

// Merges one style chain into properties, which already holds the layers beneath it. The chain is
// collected from the named style up to its root and applied in reverse, so a derived style
// overrides its base. An unknown id or a style of another type ends the walk, but what was
// collected before it still applies.
void resolve_style_properties(const DocxStyleSheet& sheet, const std::optional<std::string>& style_id,
                              std::string_view wanted_type, RunProperties& properties) {
  std::vector<const DocxStyle*> chain;
  std::set<std::string> visited;
  std::optional<std::string> id = style_id;
  while (id) {
    // Styles that are based on each other in a circle would otherwise keep this loop running
    // forever.
    if (!visited.insert(*id).second) break;
    auto found = sheet.styles.find(*id);
    if (found == sheet.styles.end() || found->second.type != wanted_type) break;
    chain.push_back(&found->second);
    id = found->second.based_on;
  }
  for (auto style = chain.rbegin(); style != chain.rend(); ++style) {
    for (const auto& [name, value] : (*style)->run_properties) {
      if (!is_toggle(name)) {
        properties[name] = value;
        continue;
      }
      // A toggle that a style switches off changes nothing; it does not cancel a value from a
      // lower layer.
      if (!style_toggle_on(value)) continue;
      auto held = properties.find(name);
      // Each style that switches a toggle on reverses the state so far. With "b" on in both base
      // and derived style, the base sets "1" and the derived style turns it into "0"; a third such
      // style would give "1" again. The same happens between a paragraph style and a character
      // style, as both are merged into one map.
      properties[name] = held != properties.end() && style_toggle_on(held->second) ? "0" : "1";
    }
  }
}

Result<std::string> inline_style_properties(const DocxStyleSheet& sheet, std::string_view xml) {
  // A missing optional part is empty text: nothing to rewrite.
  if (xml.empty() || (sheet.styles.empty() && sheet.document_run_defaults.empty())) return std::string(xml);
  std::string out;
  out.reserve(xml.size());
  std::optional<std::string> paragraph_style;
  std::optional<HeldRun> run;

  // Builds the inherited formatting for the held run, writes the run to the output and clears it,
  // so that the next event is treated as outside a run.
  auto finish_run = [&] {
    // The order is from general to specific: document defaults, then the paragraph style, then the
    // character style. Swapping the calls would let the paragraph style override the character
    // style's colour.
    RunProperties properties = sheet.document_run_defaults;
    resolve_style_properties(sheet, paragraph_style ? paragraph_style : sheet.default_paragraph_style,
                             "paragraph", properties);
    resolve_style_properties(sheet,
                             run->character_style ? run->character_style : sheet.default_character_style,
                             "character", properties);
    if (properties.empty()) {
      out += run->bytes;
    } else {
      std::string block;
      // A run without a properties element gets one around the inherited values. Otherwise they go
      // inside the existing element ahead of the run's own values, so direct formatting still
      // prevails for a reader that lets the later element win.
      if (!run->has_properties_element) block += "<" + run->prefix + "rPr>";
      for (const auto& [name, value] : properties) {
        block += "<" + run->prefix + name + " " + run->prefix + "val=\"";
        escape_into(block, value, true);
        block += "\"/>";
      }
      if (!run->has_properties_element) block += "</" + run->prefix + "rPr>";
      if (run->empty_properties_at) {
        const std::size_t at = *run->empty_properties_at;
        const std::size_t close = run->opened_properties.rfind("</");
        // The self-closing element occupies the bytes from its start up to insert_at. That stretch
        // is exchanged for the opened form, with the inherited values placed between its start tag
        // and its end tag.
        run->bytes.replace(
            at, run->insert_at - at,
            run->opened_properties.substr(0, close) + block + run->opened_properties.substr(close));
      } else {
        run->bytes.insert(run->insert_at, block);
      }
      out += run->bytes;
    }
    run.reset();
  };

  const auto options = archive::lenient_part_options();
  auto read = archive::read_xml_events(xml, [&](const XmlEvent& e) {
    const std::string_view name = archive::local_name(e.name);
    if (!run) {
      // A self-closing run has no content to format and is copied straight through.
      if (e.kind == XmlEventKind::StartElement && name == "r" && !e.self_closing) {
        run.emplace();
        // Inserted elements reuse the run's prefix so that they fall in the same namespace: "w:r"
        // gives "w:".
        const auto colon = e.name.rfind(':');
        if (colon != std::string_view::npos) run->prefix = std::string(e.name.substr(0, colon + 1));
        write_event(run->bytes, e);
        run->insert_at = run->bytes.size();
        run->depth = 1;
        return XmlNext::Continue;
      }
      // The style belongs to one paragraph only. Clearing it at both ends keeps it from reaching
      // the next paragraph or a run that stands between paragraphs.
      if (e.kind == XmlEventKind::StartElement && name == "p" && !e.self_closing) paragraph_style.reset();
      if (e.kind == XmlEventKind::EndElement && name == "p" && !e.self_closing) paragraph_style.reset();
      if (e.kind == XmlEventKind::StartElement && name == "pStyle")
        paragraph_style = archive::attribute_by_local_name(e, "val");
      write_event(out, e);
      return XmlNext::Continue;
    }
    if (e.kind == XmlEventKind::StartElement) {
      // Only the first rPr directly under the run counts as its properties; one found deeper is
      // copied as ordinary content.
      if (run->depth == 1 && name == "rPr" && !run->has_properties_element) {
        run->has_properties_element = true;
        if (e.self_closing) {
          // Kept as written unless properties go in; then it opens up around them.
          run->empty_properties_at = run->bytes.size();
          write_event(run->bytes, e);
          XmlEvent opened = e;
          opened.self_closing = false;
          run->opened_properties.clear();
          write_event(run->opened_properties, opened);
          run->opened_properties += "</" + std::string(e.name) + ">";
          run->insert_at = run->bytes.size();
        } else {
          write_event(run->bytes, e);
          run->insert_at = run->bytes.size();
          run->in_own_properties = true;
          ++run->depth;
        }
        return XmlNext::Continue;
      }
      // Depth 2 means a direct child of the run's properties. An rStyle further down, as in the
      // record of a former format, must not decide the run's style.
      if (run->in_own_properties && run->depth == 2 && name == "rStyle")
        run->character_style = archive::attribute_by_local_name(e, "val");
      write_event(run->bytes, e);
      if (!e.self_closing) ++run->depth;
      return XmlNext::Continue;
    }
    if (e.kind == XmlEventKind::EndElement) {
      // A self-closing element did not raise the depth at its start, so lowering it here would end
      // the run too early.
      if (e.self_closing) return XmlNext::Continue;
      write_event(run->bytes, e);
      // Back at depth 1 a child of the run has just closed, so its properties cannot be open any
      // longer. Depth 0 is the run's own end tag, already written to the bytes, and the run can be
      // completed.
      if (--run->depth == 1) run->in_own_properties = false;
      if (run->depth == 0) finish_run();
      return XmlNext::Continue;
    }
    write_event(run->bytes, e);
    return XmlNext::Continue;
  }, options);
  if (!read) return std::move(read).take_error();
  // Tested on the finished text, so names and values taken from the style sheet are covered as
  // well as the part's own content.
  if (!json::is_valid_utf8(out)) return make_error("The rewritten document is not valid UTF-8.");
  return out;
}

// Fills two tables: list instance to abstract definition, and abstract definition with level to
// number format. Damaged XML is no error here; the entries read before it are kept.
DocxNumbering read_docx_numbering(std::string_view numbering_xml) {
  DocxNumbering numbering;
  std::optional<std::string> num_id, abstract_id;
  std::optional<std::uint32_t> level;
  (void)archive::read_xml_events(numbering_xml, [&](const XmlEvent& e) {
    const std::string_view name = archive::local_name(e.name);
    if (e.kind == XmlEventKind::StartElement) {
      if (name == "num") {
        num_id = archive::attribute_by_local_name(e, "numId");
      } else if (name == "abstractNum") {
        abstract_id = archive::attribute_by_local_name(e, "abstractNumId");
      } else if (name == "lvl") {
        level = unsigned_level(archive::attribute_by_local_name(e, "ilvl"));
      } else if (name == "numFmt") {
        auto value = archive::attribute_by_local_name(e, "val");
        // A format is recorded only while both an abstract definition and a valid level are
        // current. Inside a num element the abstract id has normally been cleared, so formats
        // given there are not recorded.
        if (abstract_id && level && value) numbering.level_formats[{*abstract_id, *level}] = *value;
      } else if (name == "abstractNumId") {
        auto value = archive::attribute_by_local_name(e, "val");
        if (num_id && value) numbering.instances[*num_id] = *value;
      }
    } else if (e.kind == XmlEventKind::EndElement && !e.self_closing) {
      // Only an end tag clears: a self-closing element leaves its number or level current.
      if (name == "num")
        num_id.reset();
      else if (name == "abstractNum")
        abstract_id.reset();
      else if (name == "lvl")
        level.reset();
    }
    return XmlNext::Continue;
  });
  return numbering;
}

// Follows instance to definition to format, and answers "bullet" wherever the trail ends. Any
// format other than "bullet" or "none" counts as numbered, whatever its style of numerals.
std::string docx_list_type(const DocxNumbering& numbering, const std::string& numbering_id,
                           std::uint32_t level) {
  auto instance = numbering.instances.find(numbering_id);
  if (instance == numbering.instances.end()) return "bullet";
  auto format = numbering.level_formats.find({instance->second, level});
  // A level without a format of its own borrows that of level 0: if only level 0 is defined, as
  // "decimal", a paragraph at level 2 is still "numbered".
  if (format == numbering.level_formats.end()) format = numbering.level_formats.find({instance->second, 0});
  if (format == numbering.level_formats.end() || format->second == "bullet" || format->second == "none")
    return "bullet";
  return "numbered";
}

}  // namespace sorvel::importers
