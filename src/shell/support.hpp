// Small helpers of the window code: reading values the page posted, the invocation key,
// and the process clock used by the start-up timing.
#pragma once

#include <jsc/jsc.h>

#include <string>

namespace sorvel::shell {

std::string property_string(JSCValue* object, const char* name);
// The text of a string value (`fallback` for any other value or none); releases the value.
std::string take_string(JSCValue* value, std::string fallback = {});
// The property as JSON text, or `fallback` when it is missing or undefined.
std::string property_json(JSCValue* object, const char* name, const char* fallback);
// 128 random bits as hex, from the operating system.
std::string random_key();
// Milliseconds since the process started (the kernel's start time, 10 ms ticks).
double ms_since_process_start();
bool env_set(const char* name);

}  // namespace sorvel::shell
