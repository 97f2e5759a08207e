/*
 * Picks deep links out of program arguments, remembers the latest ones and reports them to the
 * page. Both the start-up and the second-launch path store the links first and then emit them as
 * one JSON array, so a page that missed the event can still ask for them. The remembered list is
 * shared between threads and is touched only under its mutex.
 */
#include "src/platform/deep_links.hpp"

#include <cctype>
#include <mutex>
#include <thread>

#include "json/text.hpp"
#include "json/value.hpp"

namespace sorvel::platform {
namespace {

bool has_scheme(std::string_view argument, std::string_view scheme) {
  // The size test keeps the index of the colon in range. For the scheme "sorvel", "SORVEL:x"
  // passes, while "sorvel" is too short and "sorvels:x" has no colon at index 6.
  if (argument.size() <= scheme.size() || argument[scheme.size()] != ':') return false;
  for (size_t i = 0; i < scheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(argument[i])) !=
        std::tolower(static_cast<unsigned char>(scheme[i])))
      return false;
  return true;
}

std::mutex& current_lock() {
  static std::mutex lock;
  return lock;
}

// Hands out a reference to the shared list, so the caller must hold `current_lock()` for as long
// as it uses it.
std::optional<std::vector<std::string>>& current() {
  static std::optional<std::vector<std::string>> links;
  return links;
}

void remember(const std::vector<std::string>& links) {
  // A launch without links leaves the earlier ones in place.
  if (links.empty()) return;
  std::lock_guard hold(current_lock());
  current() = links;
}

}  // namespace

std::optional<std::vector<std::string>> current_deep_links() {
  std::lock_guard hold(current_lock());
  return current();
}

std::vector<std::string> deep_link_schemes(const json::Value& deep_link_settings) {
  std::vector<std::string> schemes;
  const json::Value& list = deep_link_settings["desktop"]["schemes"];
  if (list.is_array())
    for (const json::Value& scheme : list.as_array())
      if (scheme.is_string() && !scheme.as_string().empty()) schemes.push_back(scheme.as_string());
  if (schemes.empty()) schemes.push_back("sorvel");
  return schemes;
}

std::vector<std::string> deep_links_in(const std::vector<std::string>& arguments,
                                       const std::vector<std::string>& schemes) {
  std::vector<std::string> links;
  for (const std::string& argument : arguments)
    for (const std::string& scheme : schemes)
      if (has_scheme(argument, scheme)) {
        links.push_back(argument);
        // One match is enough: without the break, an argument matching two listed schemes would be
        // reported twice.
        break;
      }
  return links;
}

std::string deep_link_payload(const std::vector<std::string>& links) {
  json::Array array;
  array.reserve(links.size());
  for (const std::string& link : links) array.emplace_back(link);
  return json::write_compact(json::Value(std::move(array)));
}

namespace {

// The body of the detached thread that sends the start-up links once their delay has passed.
void deep_link_delivery(const EmitEvent& emit, const std::string& payload, std::chrono::milliseconds delay) {
  std::this_thread::sleep_for(delay);
  try {
    emit(kDeepLinkEvent, payload);
  } catch (...) {
    // The page may already be gone; a lost link notice is not worth ending the program.
  }
}

}  // namespace

void deliver_startup_deep_links(EmitEvent emit, std::vector<std::string> links,
                                std::chrono::milliseconds delay) {
  remember(links);
  if (links.empty() || !emit) return;
  // The detached thread outlives this call, so it owns its `emit` and a payload built before it
  // starts. `emit` then runs on that thread, not the caller's.
  std::thread([emit = std::move(emit), payload = deep_link_payload(links), delay] {
    deep_link_delivery(emit, payload, delay);
  }).detach();
}

void handle_second_instance(const SecondLaunch& launch, const std::vector<std::string>& schemes,
                            const EmitEvent& emit, const std::function<void()>& bring_main_window_forward) {
  std::vector<std::string> arguments = launch.arguments;
  if (!arguments.empty()) arguments.erase(arguments.begin());  // the program name
  const auto links = deep_links_in(arguments, schemes);
  remember(links);
  if (!links.empty() && emit) {
    // An emit that throws must not keep the window from coming forward below.
    try {
      emit(kDeepLinkEvent, deep_link_payload(links));
    } catch (...) {
    }
  }
  if (bring_main_window_forward) bring_main_window_forward();
}

}  // namespace sorvel::platform
