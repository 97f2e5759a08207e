// Events from the back end to the front end. Everything that emits goes through one
// EventSink: the window posts events to the page, `sorvel invoke` prints them as JSON
// lines on standard error, tests record them.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/result.hpp"

namespace sorvel::app {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // Sends one event. `payload_json` is the payload as compact JSON text ("null" for an
  // event without data). Fails when the front end cannot be reached; callers may ignore it.
  virtual Result<void> emit(std::string_view name, std::string_view payload_json) = 0;
};

// Event names hold only letters, digits, "-", "/", ":" and "_".
Result<void> check_event_name(std::string_view name);

// Drops every event (a back end without a front end).
class NullEventSink final : public EventSink {
 public:
  Result<void> emit(std::string_view name, std::string_view payload_json) override;
};

// Keeps every event in order; thread-safe. For tests and for `sorvel invoke`'s collection.
class RecordingEventSink final : public EventSink {
 public:
  struct Event {
    std::string name;
    std::string payload_json;
  };
  Result<void> emit(std::string_view name, std::string_view payload_json) override;
  std::vector<Event> events() const;
  std::size_t count(std::string_view name) const;

 private:
  mutable std::mutex mutex_;
  std::vector<Event> events_;
};

// Writes each event as one JSON line {"event":NAME,"payload":PAYLOAD} to a stream, as it
// happens (`sorvel invoke` uses standard error).
class JsonLinesEventSink final : public EventSink {
 public:
  explicit JsonLinesEventSink(std::FILE* out) : out_(out) {}
  Result<void> emit(std::string_view name, std::string_view payload_json) override;

 private:
  std::mutex mutex_;
  std::FILE* out_;
};

}  // namespace sorvel::app
