#include "src/commands/exports/export_progress.hpp"

namespace sorvel::commands {

namespace j = sorvel::json;

SORVEL_JSON_RECORD_TABLE(ExportProgress, "ExportProgress", j::RecordOptions{},
                         j::field<&ExportProgress::artifact>("artifact"),
                         j::field<&ExportProgress::index>("index"), j::field<&ExportProgress::total>("total"),
                         j::field<&ExportProgress::ok>("ok"));

void emit_export_progress(app::AppContext& app, const ExportProgress& progress) {
  (void)app.emit("export-progress", j::write_compact(progress));
}

}  // namespace sorvel::commands
