// The live page preview of the writing room: the typeset page of the book as the editor holds
// it, drawn as a picture, and the calling off of requests that newer typing made pointless.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "json/result.hpp"
#include "src/app/app_context.hpp"
#include "src/app/runtime.hpp"

namespace sorvel::commands {

// A new cancel token; with an identifier it replaces whatever was registered under it.
std::shared_ptr<std::atomic<bool>> register_writing_page_request(const std::optional<std::string>& id);
// Sets the flag of the live request registered under `id`; an unknown or finished one is ignored.
void cancel_writing_page_request(const std::string& id);

// Runs a page job on the pool for blocking work and waits for its answer; a job that stops
// abnormally answers the runtime's failure text.
Result<std::string> run_page_job(app::Runtime& runtime, std::function<Result<std::string>()> job);

void register_writing_page_commands(app::AppContext& app);

}  // namespace sorvel::commands
