// Sources from other writing tools read as Markdown notes, so that they take the same reviewed
// import, apply and undo as the World's own notes.
#pragma once

#include <string>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"
#include "src/persistence/world/markdown/markdown_sources.hpp"

namespace sorvel::persistence {

struct OutsideNotes {
  MarkdownSourceFiles sources;
  json::Value report;
};

Result<OutsideNotes> read_outside_notes(const std::string& format, const std::vector<std::string>& inputs);

}  // namespace sorvel::persistence
