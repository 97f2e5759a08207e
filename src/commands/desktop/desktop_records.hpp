// Records the front end passes to the shell's own commands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "model/feature/exchange.hpp"
#include "model/feature/feature.hpp"

namespace sorvel::commands {

using model::ExportEvent;
using model::Reminder;

// The open document (`native_document_state`); the desktop uses only its title.
struct DocumentState {
  std::string title;
  bool dirty = false;
  std::optional<std::string> path;
  std::vector<model::RecentBook> recent;
  std::string recent_label;
  std::string empty_label;
};
SORVEL_JSON_RECORD(DocumentState);

}  // namespace sorvel::commands
