// A part of a page that the author's page design can address by name (a chapter's number, its
// title, its ornament...): drawn inside a marked-content element of that name, so that the page
// design can move, scale or send it behind the text. A page break inside the element closes it
// on the old page and opens it again on the new one.
#pragma once

#include <optional>
#include <string>

#include "src/export/print/context/writer_context.hpp"

namespace sorvel::print {

class NamedElement {
 public:
  // Opens the element; nothing is marked when the composition has no page-object registry.
  NamedElement(PdfWriterContext& context, std::string name);
  // Closes the element and gives the previous open element back.
  ~NamedElement();
  NamedElement(const NamedElement&) = delete;
  NamedElement& operator=(const NamedElement&) = delete;

 private:
  PdfWriterContext& context_;
  bool open_ = false;
  std::optional<std::string> previous_;
};

}  // namespace sorvel::print
