// The XML pull reading of the EPUB rewrite, over expat: every piece of the document comes with
// its raw bytes, so whatever the rewrite does not change (text, comments, declarations,
// processing instructions, CDATA markers) is written back exactly as it stood.
//
// Text, comments and elements before or after the root are read piece by piece like the rest;
// the document's reader judges how many roots it has. XML and document type declarations away
// from the prolog, and "]]>" in text, are handed over as written too.
//
// A document type declaration with an internal subset is refused before expat reads any of it
// (it could declare entities); outside DTDs are never loaded.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/result.hpp"

namespace sorvel::exporting::shrink {

// (qualified name as written, value with its references replaced), in document order.
using TagAttributes = std::vector<std::pair<std::string, std::string>>;

// The attributes of one start or empty-element tag as the reader hands them over (name, value
// pairs ending in a null name), in document order. The reader has already refused a tag whose
// attributes cannot be read (broken syntax, a reference it cannot resolve), so this cannot fail.
TagAttributes collect_tag_attributes(const char* const* attributes);

// Every event is passed over unless the reader of a document overrides it.
class XmlStreamHandler {
 public:
  virtual ~XmlStreamHandler() = default;
  virtual Result<void> on_start(std::string_view name, const TagAttributes& attributes, bool empty) = 0;
  // Not called for the end of an empty-element tag.
  virtual Result<void> on_end(std::string_view) { return {}; }
  // Character data: `raw` as written, `decoded` with its references replaced.
  virtual Result<void> on_text(std::string_view /*raw*/, std::string_view /*decoded*/) { return {}; }
  // A reference to an entity no declaration names (XHTML's "&nbsp;" under an outside DTD).
  virtual Result<void> on_unresolved_reference(std::string_view) { return {}; }
  virtual Result<void> on_cdata_marker(std::string_view) { return {}; }
  // Comments, processing instructions, the XML and document type declarations.
  virtual Result<void> on_other(std::string_view) { return {}; }
};

struct XmlStreamFault {
  std::string message;
  // The reader's description of a fault outside a tag's attributes, not a handler's text nor an
  // attribute that cannot be read.
  bool from_reader = false;
  // The document ended inside an element, held no element at all, or closed one it never opened.
  bool unbalanced = false;
};

inline constexpr std::string_view kCustomEntitiesRefused = "Custom XML entities are not supported by safe shrink";

// The document with every document type declaration that holds a "[" blanked out (line ends
// kept): read so, it goes on past them as if they declared nothing.
std::string without_subset_declarations(std::string_view document);

// Whether a reference to an entity nothing declares is a fault of the document (package files)
// or handed on as it stands (XHTML, SVG and the like, whose outside DTD is never loaded).
enum class UndeclaredEntities { refused, passed_on };

// Reads the whole document; the first handler error or reader fault ends it (nothing: read).
std::optional<XmlStreamFault> stream_xml(std::string_view document, XmlStreamHandler& handler,
                                         UndeclaredEntities undeclared = UndeclaredEntities::refused);

// Start and empty-element tags written anew: attributes double-quoted, values escaped.
void append_xml_escaped(std::string& out, std::string_view text);
void append_start_tag(std::string& out, std::string_view name, const TagAttributes& attributes, bool empty);

// The local name: the part after the first ":", or the whole name.
std::string_view tag_local_name(std::string_view name);

bool is_utf8(std::string_view bytes);
// The bytes as text when they are UTF-8, else where the first invalid sequence starts.
Result<std::string> utf8_text_from_bytes(std::string bytes);

}  // namespace sorvel::exporting::shrink
