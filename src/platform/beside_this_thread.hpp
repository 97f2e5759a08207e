// Work on a thread of its own beside the caller's; or, when no thread is to be had (whatever the
// system answers), on the caller's thread when its answer is asked for: a run is then slower,
// never refused.
#pragma once

#include <future>
#include <system_error>
#include <type_traits>

namespace sorvel::platform {

template <class Work>
std::future<std::invoke_result_t<const Work&>> beside_this_thread(const Work& work) {
  try {
    // Given a copy, so that the work is still whole for the call below.
    return std::async(std::launch::async, work);
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, work);
  }
}

}  // namespace sorvel::platform
