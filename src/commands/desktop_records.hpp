// Records the front end passes to the shell's own commands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"
#include "model/feature/feature.hpp"

namespace sorvel::commands {

// An export's progress as the front end reports it (`native_export_event`); the desktop
// reads it and keeps nothing.
struct ExportEvent {
  std::string id;
  std::string phase;
  std::string label;
  std::optional<std::uint64_t> completed;
  std::optional<std::uint64_t> total;
  std::optional<std::string> summary;
  bool notify = false;
  std::string ready_title;
};
SORVEL_JSON_RECORD(ExportEvent);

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

// A writing reminder (`native_reminders_replace`); the desktop schedules none.
struct Reminder {
  std::string id;
  std::string title;
  std::int64_t fire_at = 0;
  std::string body;
};
SORVEL_JSON_RECORD(Reminder);

}  // namespace sorvel::commands
