/*
 * Loads libcurl at run time into a table of function pointers and initialises it. load_curl does
 * the work on behalf of a LazyLibrary, and curl_library hands out the finished table or the reason
 * there is none. Code that needs libcurl calls it through that table.
 */
#include "src/updates/curl_library.hpp"

#include "src/platform/shared_libraries.hpp"

namespace sorvel::updates {
namespace {

Result<void> load_curl(CurlLibrary& a) {
  using platform::function_slot;
  // Kept in a local because it is needed only here. In the list below each name must stay paired
  // with the slot of the same function, whose declared type has to match libcurl's.
  CURLcode (*global_init)(long) = nullptr;
  // The run-time name of the library this program was built against (libcurl4).
  auto failure = platform::load_functions(
      {"libcurl.so.4"},
      {function_slot("curl_global_init", global_init), function_slot("curl_easy_init", a.easy_init),
       function_slot("curl_easy_cleanup", a.easy_cleanup), function_slot("curl_easy_reset", a.easy_reset),
       function_slot("curl_easy_setopt", a.easy_setopt),
       function_slot("curl_easy_perform", a.easy_perform), function_slot("curl_easy_getinfo", a.easy_getinfo),
       function_slot("curl_easy_strerror", a.easy_strerror),
       function_slot("curl_slist_append", a.slist_append),
       function_slot("curl_slist_free_all", a.slist_free_all), function_slot("curl_multi_init", a.multi_init),
       function_slot("curl_multi_cleanup", a.multi_cleanup),
       function_slot("curl_multi_add_handle", a.multi_add_handle),
       function_slot("curl_multi_remove_handle", a.multi_remove_handle),
       function_slot("curl_multi_perform", a.multi_perform), function_slot("curl_multi_poll", a.multi_poll),
       function_slot("curl_multi_info_read", a.multi_info_read)});
  // A library that cannot be opened is told apart from one that lacks a function, since only the
  // first case has a reason worth passing on.
  if (failure && failure->step == platform::LoadFailure::Step::Open) {
    const std::string why = failure->reason.empty() ? "not found" : failure->reason;
    return make_error("The HTTPS library (libcurl) could not be loaded: " + why + ".");
  }
  if (failure) return make_error("The HTTPS library (libcurl) is incomplete: a function is missing.");
  // Runs before success is reported, because libcurl's global state has to be set up before its
  // handles are used.
  if (global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    return make_error("The HTTPS library (libcurl) could not be initialised.");
  }
  return {};
}

// constinit guarantees constant initialisation, so the object is ready before any dynamic
// initialiser runs.
constinit platform::LazyLibrary<CurlLibrary> curl{load_curl};

}  // namespace

const CurlLibrary* curl_library(std::string& error) {
  const CurlLibrary* api = curl.functions();
  // error is written only on failure; after a success it still holds whatever the caller had in
  // it, so test the pointer and not the text.
  if (!api) error = curl.problem();
  return api;
}

}  // namespace sorvel::updates
