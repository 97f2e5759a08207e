#include "src/commands/exports/export_progress.hpp"

namespace sorvel::commands {

namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(ReleaseProgress, "ReleaseProgress", j::RecordOptions{},
                         j::field<&ReleaseProgress::artifact>("artifact"),
                         j::field<&ReleaseProgress::index>("index"), j::field<&ReleaseProgress::total>("total"),
                         j::field<&ReleaseProgress::ok>("ok"));

void emit_export_progress(app::AppContext& app, const ReleaseProgress& progress) {
  (void)app.emit("export-progress", j::write_compact(progress));
}

}  // namespace sorvel::commands
