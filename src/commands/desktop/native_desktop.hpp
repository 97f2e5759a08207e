#pragma once

#include <string>
#include <vector>

#include "model/feature/exchange.hpp"
#include "src/app/app_context.hpp"
#include "src/app/managed_states.hpp"

namespace sorvel::commands {

// Keeps the first 512 characters of `title`, takes the next document number and asks
// the main thread to show the title on the main window unless a newer state came since.
app::Answer record_document_state(app::AppContext& app, app::DesktopState& state, const std::string& title);

// On the main thread: shows `title` on the main window unless a document state newer than
// `generation` was accepted since. A window that is gone or refuses is not reported.
void apply_document_title(app::AppContext& app, app::DesktopState& state, const std::string& title,
                          std::uint64_t generation);

// Empties the queue of open requests, oldest first, as a JSON array of texts.
app::Answer take_open_requests(app::DesktopState& state);

// The desktop schedules no native reminders: keeps nothing and answers null.
app::Answer replace_native_reminders(app::AppContext& app, std::vector<model::Reminder> reminders);

// The reminders this program may hand to the desktop, in order: ids beginning "sorvel-reminder-"
// of at most 64 bytes with a firing time above 0, at most 14 of them, each title cut to 80
// characters and each body to 400. The others are dropped without a word.
std::vector<model::Reminder> sanitize_native_reminders(std::vector<model::Reminder> reminders);

}  // namespace sorvel::commands
