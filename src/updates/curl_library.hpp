// libcurl, opened when the first HTTPS request is made rather than when the program starts:
// it brings some twenty libraries (TLS, Kerberos, LDAP, SSH...) whose loading would otherwise
// cost every headless command several milliseconds.
#pragma once

#include <curl/curl.h>

#include <string>

namespace sorvel::updates {

struct CurlLibrary {
  CURL* (*easy_init)();
  void (*easy_cleanup)(CURL*);
  // Clears a handle's options between requests; its live connections and TLS sessions stay.
  void (*easy_reset)(CURL*);
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_perform)(CURL*);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  const char* (*easy_strerror)(CURLcode);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
  // The multi interface, so that a transfer that waits can be looked at every few hundred ms.
  CURLM* (*multi_init)();
  CURLMcode (*multi_cleanup)(CURLM*);
  CURLMcode (*multi_add_handle)(CURLM*, CURL*);
  CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
  CURLMcode (*multi_perform)(CURLM*, int*);
  CURLMcode (*multi_poll)(CURLM*, curl_waitfd*, unsigned int, int, int*);
  CURLMsg* (*multi_info_read)(CURLM*, int*);
};

// The library, opened and initialised once; null when it cannot be, with the reason in `error`.
const CurlLibrary* curl_library(std::string& error);

}  // namespace sorvel::updates
