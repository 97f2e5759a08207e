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
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_perform)(CURL*);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  const char* (*easy_strerror)(CURLcode);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
};

// The library, opened and initialised once; null when it cannot be, with the reason in `error`.
const CurlLibrary* curl_library(std::string& error);

}  // namespace sorvel::updates
