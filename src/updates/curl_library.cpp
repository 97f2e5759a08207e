#include "src/updates/curl_library.hpp"

#include <dlfcn.h>

#include <mutex>

namespace sorvel::updates {
namespace {

struct Loaded {
  CurlLibrary api{};
  std::string error;
  bool ok = false;
};

template <class F>
bool bind(void* handle, const char* name, F& out) {
  out = reinterpret_cast<F>(::dlsym(handle, name));
  return out != nullptr;
}

Loaded load() {
  Loaded loaded;
  // The run-time name of the library this program was built against (libcurl4).
  void* handle = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    loaded.error = "The HTTPS library (libcurl) could not be loaded: " + std::string(why ? why : "not found") + ".";
    return loaded;
  }
  CurlLibrary& a = loaded.api;
  CURLcode (*global_init)(long) = nullptr;
  if (!bind(handle, "curl_global_init", global_init) || !bind(handle, "curl_easy_init", a.easy_init) ||
      !bind(handle, "curl_easy_cleanup", a.easy_cleanup) || !bind(handle, "curl_easy_setopt", a.easy_setopt) ||
      !bind(handle, "curl_easy_perform", a.easy_perform) || !bind(handle, "curl_easy_getinfo", a.easy_getinfo) ||
      !bind(handle, "curl_easy_strerror", a.easy_strerror) ||
      !bind(handle, "curl_slist_append", a.slist_append) ||
      !bind(handle, "curl_slist_free_all", a.slist_free_all)) {
    loaded.error = "The HTTPS library (libcurl) is incomplete: a function is missing.";
    return loaded;  // the handle stays open: nothing unloads libcurl once loaded
  }
  if (global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    loaded.error = "The HTTPS library (libcurl) could not be initialised.";
    return loaded;
  }
  loaded.ok = true;
  return loaded;
}

}  // namespace

const CurlLibrary* curl_library(std::string& error) {
  static const Loaded loaded = load();
  if (!loaded.ok) {
    error = loaded.error;
    return nullptr;
  }
  return &loaded.api;
}

}  // namespace sorvel::updates
