#include "src/commands/all_commands.hpp"

#include "src/commands/writing/desk/ambient.hpp"
#include "src/commands/world_media/media_player_commands.hpp"
#include "src/commands/collab/collab_commands.hpp"
#include "src/commands/writing/desk/writing_stats.hpp"
#include "src/commands/writing/desk/desk.hpp"
#include "src/commands/writing/desk/context_pack.hpp"
#include "src/commands/writing/desk/planning.hpp"
#include "src/commands/writing/desk/reading_room.hpp"
#include "src/commands/writing/apparatus.hpp"
#include "src/commands/branches/branches.hpp"
#include "src/commands/cloud/cloud_commands.hpp"
#include "src/commands/desktop/desktop_updates.hpp"
#include "src/commands/drafts/drafts.hpp"
#include "src/commands/editions/editions.hpp"
#include "src/commands/editorial/editorial.hpp"
#include "src/commands/exports/exports.hpp"
#include "src/commands/exports/export_pdf.hpp"
#include "src/commands/fonts/fonts.hpp"
#include "src/commands/writing/pages/hyphenation.hpp"
#include "src/commands/library/series_commands.hpp"
#include "src/commands/writing/spelling.hpp"
#include "src/commands/portable/portable_commands.hpp"
#include "src/commands/library/series_rows.hpp"
#include "src/commands/library/shared_block_commands.hpp"
#include "src/commands/library/library_index.hpp"
#include "src/commands/import/manuscript_import.hpp"
#include "src/commands/print/print_commands.hpp"
#include "src/commands/projects/project.hpp"
#include "src/commands/provenance/provenance.hpp"
#include "src/commands/release/release_pack.hpp"
#include "src/commands/release/review_copies.hpp"
#include "src/commands/exports/screen_reader.hpp"
#include "src/commands/exports/epub_checks.hpp"
#include "src/commands/exports/epub_file_tools.hpp"
#include "src/commands/release/runway.hpp"
#include "src/commands/library/shelf.hpp"
#include "src/commands/snapshots/snapshots.hpp"
#include "src/commands/fonts/style_library.hpp"
#include "src/commands/desktop/shell_commands.hpp"
#include "src/commands/writing/templates.hpp"
#include "src/commands/world/world_copy_commands.hpp"
#include "src/commands/world/world_promotion_commands.hpp"
#include "src/commands/world/world_entry_change_commands.hpp"
#include "src/commands/world/world_identity_repair.hpp"
#include "src/commands/world/assets/world_map_images.hpp"
#include "src/commands/world/assets/world_models.hpp"
#include "src/commands/world/assets/world_voice_audio.hpp"
#include "src/commands/world/assets/world_voice_capture.hpp"
#include "src/commands/world/assets/world_plate_commands.hpp"
#include "src/commands/world/exports/world_reader_commands.hpp"
#include "src/commands/world/world_reference.hpp"
#include "src/commands/world/exports/world_bible_export.hpp"
#include "src/commands/world/exports/world_bible_images.hpp"
#include "src/commands/world/world_markdown_guards.hpp"
#include "src/commands/world/exports/world_portable_commands.hpp"
#include "src/commands/world/world_series_commands.hpp"
#include "src/commands/world_bible_sources/bible_sources.hpp"
#include "src/commands/world/world_store_commands.hpp"
#include "src/commands/world_companion/companion_commands.hpp"
#include "src/commands/writing/pages/writing_pages.hpp"
#include "src/commands/narration/narration.hpp"
#include "src/commands/speech/speech_commands.hpp"

namespace sorvel::commands {

void register_all_commands(app::AppContext& app) {
  // One line per feature module (see src/app/command_registry.hpp).
  register_shell_commands(app);
  register_collab_commands(app);
  register_desktop_update_commands(app);
  register_world_reference_commands(app);
  register_world_media_commands(app);
  register_project_commands(app);
  register_cloud_commands(app);
  register_drafts_commands(app);
  register_branches_commands(app);
  register_ambient_commands(app);
  register_writing_stats_commands(app);
  register_desk_commands(app);
  register_planning_commands(app);
  register_reading_room_commands(app);
  register_context_pack_commands(app);
  register_world_model_commands(app);
  register_world_voice_audio_commands(app);
  register_world_voice_capture_commands(app);
  register_world_plate_commands(app);
  register_world_reader_commands(app);
  register_world_map_image_commands(app);
  register_world_store_commands(app);
  register_world_companion_commands(app);
  register_world_copy_commands(app);
  register_world_promotion_commands(app);
  register_world_identity_repair_commands(app);
  register_world_entry_change_commands(app);
  register_world_series_commands(app);
  register_world_bible_sources_commands(app);
  register_world_bible_export_commands(app);
  register_world_bible_image_commands(app);
  register_world_markdown_guard_commands(app);
  register_world_portable_commands(app);
  register_library_index_commands(app);
  register_templates_commands(app);
  register_runway_commands(app);
  register_apparatus_commands(app);
  register_shelf_commands(app);
  register_hyphenation_commands(app);
  register_spelling_commands(app);
  register_portable_commands(app);
  register_font_commands(app);
  register_style_library_commands(app);
  register_series_row_commands(app);
  register_series_commands(app);
  register_shared_block_commands(app);
  register_export_commands(app);
  register_review_copy_commands(app);
  register_screen_reader_command(app);
  register_epub_check_commands(app);
  register_epub_file_tool_commands(app);
  register_release_pack_commands(app);
  register_manuscript_import_commands(app);
  register_print_spec_commands(app);
  register_print_pdf_reading_commands(app);
  register_export_pdf_commands(app);
  register_print_cover_wrap_commands(app);
  register_print_report_commands(app);
  register_writing_page_commands(app);
  register_editorial_commands(app);
  register_snapshot_commands(app);
  register_backup_commands(app);
  register_archive_commands(app);
  register_provenance_commands(app);
  register_editions_commands(app);
  register_narration_commands(app);
  register_speech_commands(app);
  register_ai_model_commands(app);
}

app::StartupOptions program_startup_options() {
  auto options = app::startup_options_from_environment();
  options.register_update_state = register_desktop_update_state;
  options.register_commands = register_all_commands;
  return options;
}

}  // namespace sorvel::commands
