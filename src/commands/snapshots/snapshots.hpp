// The book's and the World's snapshots: taking, listing, reading and restoring them, and the
// project backups into the author's backup folder.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_snapshot_commands(app::AppContext& app);
void register_backup_commands(app::AppContext& app);
void register_archive_commands(app::AppContext& app);

}  // namespace sorvel::commands
