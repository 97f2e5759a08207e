// Manuscript import commands: preparing a file or pasted text for review, discarding
// preparations, and committing them into a book.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "json/result.hpp"
#include "model/book/book.hpp"
#include "src/app/app_context.hpp"
#include "src/app/managed_states.hpp"
#include "src/commands/desktop/sync_arms.hpp"

namespace sorvel::commands {

void register_manuscript_import_commands(app::AppContext& app);

// Refuses while a live editing session is hosted or joined; the session lock is held while
// `body` runs, so none can start meanwhile. The guard of the import and re-import commands.
template <class T, class Body>
Result<T> ensure_no_live_session(app::CollabState& collab, Body&& body) {
  return with_session_guard<T>(collab, std::function<Result<T>()>(std::forward<Body>(body)));
}
// download_manuscript_template (manuscript_template.cpp).
void register_manuscript_template_command(app::AppContext& app);

// The manuscript template: a new book whose own text explains how to lay out a manuscript for
// import, written as a Word document or as Markdown.
enum class TemplateFormat { docx, markdown };
// "docx", "md" or "markdown", whatever the letter case and the white space around it.
std::optional<TemplateFormat> parse_template_format(std::string_view text);
model::Book manuscript_template_book();
// Writes the template; any failure of the writer is "The template could not be saved. …".
Result<void> build_manuscript_template(TemplateFormat format, const std::filesystem::path& output);
// reimport_preview, reimport_apply and reimport_docx.
void register_reimport_commands(app::AppContext& app);
// comment_threads_import (comment_threads.cpp).
void register_comment_threads_command(app::AppContext& app);

}  // namespace sorvel::commands
