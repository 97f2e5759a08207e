/*
 * Builds the runtime, tunes the allocator and keeps the event sink and plug-in list.
 */
#include "src/app/app_context.hpp"

#include "src/app/lifecycle/allocator_tuning.hpp"

namespace sorvel::app {

AppContext::AppContext(unsigned task_threads, unsigned blocking_threads, ThreadStarter start_thread)
    : runtime_(task_threads, blocking_threads, std::move(start_thread)) {
  tune_allocator();
}

// Shuts the runtime down before any member is destroyed.
AppContext::~AppContext() { runtime_.shutdown(); }

// Null restores the built-in sink, so events_ always points at one.
void AppContext::set_event_sink(EventSink* sink) { events_ = sink ? sink : &null_events_; }

void AppContext::add_plugin(Plugin plugin) { plugins_.push_back(std::move(plugin)); }

std::vector<std::string> AppContext::plugin_names() const {
  std::vector<std::string> names;
  for (const auto& p : plugins_) names.push_back(p.name);
  return names;
}

}  // namespace sorvel::app
