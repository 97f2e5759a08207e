// The export progress relay: the multi-file export commands report each finished
// artefact to the front end through it.
#pragma once

#include <cstdint>
#include <string>

#include "json/record.hpp"
#include "src/app/app_context.hpp"

namespace sorvel::commands {

struct ReleaseProgress {
  std::string artifact;
  std::uint64_t index = 0;
  std::uint64_t total = 0;
  bool ok = false;
};
SORVEL_JSON_RECORD(ReleaseProgress);

// Emits "export-progress" with the record; a failure to reach the front end is ignored.
void emit_export_progress(app::AppContext& app, const ReleaseProgress& progress);

}  // namespace sorvel::commands
