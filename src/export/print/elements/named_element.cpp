#include "src/export/print/elements/named_element.hpp"

#include <utility>

#include "src/export/print/furniture/page_objects.hpp"

namespace sorvel::print {

NamedElement::NamedElement(PdfWriterContext& context, std::string name) : context_(context) {
  if (!context_.page_objects) return;
  auto& open = context_.open_layer_name;
  previous_ = std::move(open);
  begin_marked_content(context_, name);
  // The page finisher closes and carries the open element when the page ends inside it.
  open = std::move(name);
  open_ = true;
}

NamedElement::~NamedElement() {
  if (!open_ || !context_.page_objects) return;
  auto& open = context_.open_layer_name;
  if (open) end_marked_content(context_, *open);
  open = std::move(previous_);
}

}  // namespace sorvel::print
