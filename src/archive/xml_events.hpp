// One XML event reader for every package format (DOCX, ODT, EPUB, OPF, comments), over expat.
//
// Events come in document order through a callback:
//   - StartElement: `name` is the qualified name as written ("w:p"; no namespace processing),
//     `attributes` its attributes in document order, values already unescaped. `self_closing`
//     is true for ‹<a/>›, and an EndElement follows it at once.
//   - EndElement: `name` as above; `self_closing` when it ends an ‹<a/>› (readers that act
//     only on real end tags skip those).
//   - Text: character data, white space kept, with no references left in it.
//   - EntityReference: one reference from the text, by its name without ‹&› and ‹;›: "amp",
//     "lt", "#8212", "#x2014". `text` holds the character it stands for. Readers that build
//     text simply append `event_text` of Text and EntityReference events in order.
// CDATA sections arrive as Text with `cdata` set. Comments and processing instructions are skipped.
//
// Hostile documents: a document type that declares any entity (the "billion laughs" form) or
// uses a parameter entity is refused (unless `ignore_entity_declarations`, below); outside DTDs
// and entities are never loaded. A reference
// to an entity of an outside DTD (XHTML's ‹&nbsp;›) arrives as an EntityReference with no
// text; one that no DTD could declare is an error (unless `undeclared_entities_as_references`).
// Nesting deeper than `max_depth` is refused, and so is a document of more than `max_nodes` nodes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/result.hpp"

namespace sorvel::archive {

enum class XmlEventKind { StartElement, EndElement, Text, EntityReference };

struct XmlAttribute {
  std::string name;     // qualified, as written
  std::string value;    // unescaped
  std::string written;  // as written, references left in it (only with `attributes_as_written`)
};

struct XmlEvent {
  XmlEventKind kind = XmlEventKind::Text;
  std::string_view name;  // element name, or the reference's name
  std::string_view text;  // Text: the characters; EntityReference: the character it stands for
  const std::vector<XmlAttribute>* attributes = nullptr;  // StartElement only
  bool self_closing = false;
  bool cdata = false;  // Text from inside a CDATA section
};

// What the callback answers: go on, or stop the reading early (not an error).
enum class XmlNext { Continue, Stop };
using XmlHandler = std::function<XmlNext(const XmlEvent&)>;

struct XmlOptions {
  std::uint32_t max_depth = 4096;
  // When not 0, the document is refused as soon as it holds more nodes than this: the document
  // itself, every element, every comment, every processing instruction (the XML declaration is
  // none), every CDATA section and every run of other text between them, white space included.
  std::uint64_t max_nodes = 0;
  // Set when the reader refused the document as hostile (entities declared, nesting too deep),
  // so that readers which end quietly on damage can still pass a refusal on.
  bool* refused = nullptr;
  // Refuse any document type declaration, even one that declares nothing (package formats
  // whose parts never carry one).
  bool refuse_document_type = false;
  // Entity declarations are ignored instead of refused: a declared entity is never expanded, and
  // a reference to one in text arrives as an EntityReference with no text. A parameter entity,
  // declared or referred to, is passed over (declarations after such a reference are then not
  // seen, and a reference to one of them reads as one to an outside entity). What the reader
  // could only read by expanding is still refused: a reference to a declared general entity in
  // an attribute value.
  bool ignore_entity_declarations = false;
  // With `ignore_entity_declarations` and `attributes_as_written`: an attribute value that refers
  // to a declared entity is delivered instead of refused, its `written` form keeping the
  // reference, so a reader that takes values as written can leave out that one value.
  bool deliver_values_with_declared_entities = false;
  // Attributes as the start tag writes them, with `written` filled; defaults that a document
  // type declares for attributes are left out.
  bool attributes_as_written = false;
  // Read as if an outside DTD (never loaded) could declare any entity, whatever the document
  // names and even when it calls itself standalone: a reference to an undeclared entity in text
  // arrives as an EntityReference with no text instead of an error ("a&nbsp;b" in a page whose
  // document type is just ‹<!DOCTYPE html>›). In an attribute value such a reference is left
  // out of `value`; `written` (with `attributes_as_written`) still holds it.
  bool undeclared_entities_as_references = false;
  // The input may end between tags while elements are still open (a file cut short), or before
  // any element: that end is no fault, and the events read before it stand. An end inside a tag
  // is still one.
  bool open_elements_at_end = false;
  // The bytes are UTF-8 whatever the XML declaration names ("ISO-8859-1", "UTF-16"): for readers
  // that have checked the text is UTF-8 and read it as such.
  bool utf8_whatever_declared = false;
};

// Reads the whole document. On malformed XML the events up to the fault have been delivered
// and the answer is an error: "line L, column C: what is wrong". Stopped by the handler: ok.
Result<void> read_xml_events(std::string_view xml, const XmlHandler& handler, XmlOptions options = {});

// The options a package part of a word processor is read with: a reference to an entity the part
// never declares ("&nbsp;") adds nothing and the text goes on; `refused`, when given, is set as
// in `XmlOptions`.
XmlOptions lenient_part_options(bool* refused = nullptr);

// The text after the last ':' of a qualified name; the whole name without one.
std::string_view local_name(std::string_view qualified);

// The value of the first attribute whose local name is `name`, whatever its prefix.
std::optional<std::string> attribute_by_local_name(const XmlEvent& element, std::string_view name);

// The text a Text or EntityReference event contributes; none for other events, for text that
// is not UTF-8 and for a reference that names no character.
std::optional<std::string> xml_text_to_string(const XmlEvent& event);

// The character a reference name stands for ("amp", "#38", "#x26"), or none.
std::optional<std::string> entity_reference_text(std::string_view name);

}  // namespace sorvel::archive
