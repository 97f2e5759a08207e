/*
 * Reads strings and JSON out of JavaScript values without leaking references, makes a random hex
 * key, and measures the age of the process from /proc. The functions share no state.
 */
#include "src/shell/support.hpp"

#include <glib.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

namespace sorvel::shell {

std::string property_string(JSCValue* object, const char* name) {
  if (!object || !jsc_value_is_object(object)) return {};
  // The getter returns a new reference, which take_string releases. A missing property arrives as
  // undefined and gives an empty string.
  return take_string(jsc_value_object_get_property(object, name));
}

std::string take_string(JSCValue* value, std::string fallback) {
  std::string out = std::move(fallback);
  if (value && jsc_value_is_string(value)) {
    char* s = jsc_value_to_string(value);
    out = s;
    g_free(s);
  }
  // Released whether or not it was a string, so the caller must not use `value` afterwards.
  if (value) g_object_unref(value);
  return out;
}

std::string property_json(JSCValue* object, const char* name, const char* fallback) {
  if (!object || !jsc_value_is_object(object)) return fallback;
  JSCValue* v = jsc_value_object_get_property(object, name);
  std::string out = fallback;
  if (v && !jsc_value_is_undefined(v)) {
    if (char* json = jsc_value_to_json(v, 0)) {
      out = json;
      g_free(json);
    }
  }
  if (v) g_object_unref(v);
  return out;
}

std::string random_key() {
  unsigned char bytes[16];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    // getrandom may deliver fewer bytes than asked or be interrupted; the loop asks again for the
    // rest.
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  static const char* hex = "0123456789abcdef";
  std::string key;
  // High half first: byte 0x3f becomes "3f", so 16 bytes give 32 characters.
  for (unsigned char b : bytes) (key += hex[b >> 4]) += hex[b & 15];
  return key;
}

double ms_since_process_start() {
  std::ifstream stat("/proc/self/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The process name in parentheses may itself contain spaces or ")", so counting starts after the
  // last one, at field 3.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long long start_ticks = 0;
  for (int i = 3; i <= 22 && fields >> field; ++i)
    if (i == 22) start_ticks = std::stoull(field);
  // Start ticks count from boot, suspend included, as CLOCK_BOOTTIME does. At 100 ticks a second,
  // 500 ticks are 5000 ms.
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const double now_ms = now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
  return now_ms - start_ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

bool env_set(const char* name) {
  const char* v = std::getenv(name);
  // A variable set to an empty text counts as not set.
  return v && *v;
}

}  // namespace sorvel::shell
