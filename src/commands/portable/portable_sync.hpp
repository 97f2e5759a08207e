// The portable folder follows the book: after a save or a draft operation, one background
// refresh per book (coalesced while one runs), its outcome sent as the event
// "portable-manuscript-status" [projectPath, PortableStatus].
//
// Lock order: the portable lock first, then the storage lock (inside the refresh); the queue's
// lock is held only to look at or change the queue.
#pragma once

#include <mutex>
#include <string>

#include "src/app/app_context.hpp"

namespace sorvel::commands::portable {

// The one lock that keeps every refresh and every portable command apart.
std::mutex& portable_lock();

// Never fails; a book without a portable folder starts nothing.
void sync_portable_after_draft_change(app::AppContext& app, const std::string& project);
void refresh_portable_with_event(app::AppContext& app, const std::string& project);

}  // namespace sorvel::commands::portable
