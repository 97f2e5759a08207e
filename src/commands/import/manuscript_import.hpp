// Manuscript import commands: preparing a file or pasted text for review, discarding
// preparations, and committing them into a book.
#pragma once

#include "src/app/app_context.hpp"

namespace sorvel::commands {

void register_manuscript_import_commands(app::AppContext& app);
// download_manuscript_template (manuscript_template.cpp).
void register_manuscript_template_command(app::AppContext& app);
// reimport_preview, reimport_apply and reimport_docx.
void register_reimport_commands(app::AppContext& app);
// comment_threads_import (comment_threads.cpp).
void register_comment_threads_command(app::AppContext& app);

}  // namespace sorvel::commands
