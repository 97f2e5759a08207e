// Deep links: the program is registered (packaging/sorvel.desktop) as the handler of the
// `sorvel` URL scheme, so the desktop starts it with the link as an argument. Links of
// the first start reach the page after 500 ms, when it has had time to listen; links of
// a later start are handed over by the single-instance guard and reported at once.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.hpp"
#include "src/platform/single_instance.hpp"

namespace sorvel::platform {

inline constexpr std::string_view kDeepLinkEvent = "deep-link-received";

// Emits one event to the front end: name and payload as compact JSON text.
using EmitEvent = std::function<void(std::string_view name, std::string_view payload_json)>;

// The URL schemes of the configuration's deep-link entry (`{"desktop":{"schemes":[...]}}`);
// {"sorvel"} when the entry names none.
std::vector<std::string> deep_link_schemes(const json::Value& deep_link_settings);

// The arguments that are links of one of `schemes` (compared without regard to case, as
// URL schemes are), in their order, as given.
std::vector<std::string> deep_links_in(const std::vector<std::string>& arguments,
                                       const std::vector<std::string>& schemes);

// The payload of "deep-link-received": a JSON array of the link texts.
std::string deep_link_payload(const std::vector<std::string>& links);

// Start-up links: when there are any, a detached thread waits `delay` and emits
// "deep-link-received" once with all of them. Errors of the emit are ignored.
void deliver_startup_deep_links(EmitEvent emit, std::vector<std::string> links,
                                std::chrono::milliseconds delay = std::chrono::milliseconds(500));

// The links the program was last opened with (those of the start, replaced by those of each
// later start that brought any); none before any link came. What the page's query of the
// current links answers.
std::optional<std::vector<std::string>> current_deep_links();

// The guard's handler of a later start: its links (arguments after the program name)
// are emitted as "deep-link-received" at once, then the main window is brought forward.
void handle_second_instance(const SecondLaunch& launch, const std::vector<std::string>& schemes,
                            const EmitEvent& emit, const std::function<void()>& bring_main_window_forward);

}  // namespace sorvel::platform
