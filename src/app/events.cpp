/*
 * Checks event names and then drops, records or prints the event. The sinks share one name check,
 * so they refuse the same names. It runs before any lock or write, so a refused event leaves no
 * trace.
 */
#include "src/app/events.hpp"

#include "src/app/parsed_payload.hpp"

namespace sorvel::app {

Result<void> check_event_name(std::string_view name) {
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '/' || c == ':' || c == '_';
    if (!ok) {
      return make_error("Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
    }
  }
  return {};
}

Result<void> NullEventSink::emit(std::string_view name, std::string_view) { return check_event_name(name); }

Result<void> RecordingEventSink::emit(std::string_view name, std::string_view payload_json) {
  if (auto checked = check_event_name(name); !checked) return checked;
  std::lock_guard lock(mutex_);
  events_.push_back(Event{std::string(name), std::string(payload_json)});
  return {};
}

std::vector<RecordingEventSink::Event> RecordingEventSink::events() const {
  std::lock_guard lock(mutex_);
  // The copy is made under the lock, so a caller can walk it while other threads emit.
  return events_;
}

std::size_t RecordingEventSink::count(std::string_view name) const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const auto& e : events_) n += e.name == name;
  return n;
}

Result<void> JsonLinesEventSink::emit(std::string_view name, std::string_view payload_json) {
  if (auto checked = check_event_name(name); !checked) return checked;
  std::string line = "{\"event\":" + write_json_string(name) + ",\"payload\":";
  // The payload goes in unescaped and must already be JSON; name "saved" with an empty payload
  // gives {"event":"saved","payload":null}.
  line.append(payload_json.empty() ? "null" : payload_json).append("}\n");
  // Held over write and flush, so lines from several threads do not mix.
  std::lock_guard lock(mutex_);
  if (std::fputs(line.c_str(), out_) < 0 || std::fflush(out_) != 0)
    return make_error("the event could not be written");
  return {};
}

}  // namespace sorvel::app
