/*
 * Checks how links are picked from program arguments by their scheme, packed into one JSON array
 * of strings and sent as an event, either after a delay at startup or when a second launch hands
 * over its arguments. Recorder stands in for the event's receiver, and the startup test waits on
 * it. The current links are kept for the whole process, so the last test delivers its own before
 * it reads them.
 */
#include "src/platform/deep_links.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "json/text.hpp"

namespace sorvel::platform {
namespace {

TEST(DeepLinks, SchemesAndLinksFromArguments) {
  EXPECT_EQ(deep_link_schemes(json::parse(R"({"desktop":{"schemes":["sorvel","other"]}})").value()),
            (std::vector<std::string>{"sorvel", "other"}));
  // Without a desktop section the schemes fall back to sorvel alone.
  EXPECT_EQ(deep_link_schemes(json::Value()), std::vector<std::string>{"sorvel"});
  const std::vector<std::string> arguments = {
      "--flag", "sorvel://open?book=x", "/home/a/book.bookproj", "SORVEL:share/1", "sorvelx://no",
      "sorvel", "https://example.org"};
  EXPECT_EQ(deep_links_in(arguments, {"sorvel"}),
            (std::vector<std::string>{"sorvel://open?book=x", "SORVEL:share/1"}));
  EXPECT_EQ(deep_link_payload({"sorvel://a", "sorvel://b?q=\"x\""}),
            R"(["sorvel://a","sorvel://b?q=\"x\""])");
}

// The function from emit() holds this, so a Recorder must outlive its last event. The mutex is
// there because the startup event may come from another thread.
struct Recorder {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::pair<std::string, std::string>> events;
  EmitEvent emit() {
    return [this](std::string_view name, std::string_view payload) {
      std::lock_guard lock(mutex);
      events.emplace_back(name, payload);
      arrived.notify_all();
    };
  }
};

TEST(DeepLinks, StartupLinksArriveOnceAfterTheDelay) {
  Recorder recorder;
  const auto started = std::chrono::steady_clock::now();
  deliver_startup_deep_links(recorder.emit(), {"sorvel://one", "sorvel://two"},
                             std::chrono::milliseconds(500));
  std::unique_lock lock(recorder.mutex);
  // The predicate also covers an event that arrived before the wait began, whose notification
  // nobody heard.
  ASSERT_TRUE(
      recorder.arrived.wait_for(lock, std::chrono::seconds(10), [&] { return !recorder.events.empty(); }));
  // The clock was read before the call, so a slow machine can only lengthen this time.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
  ASSERT_EQ(recorder.events.size(), 1u);
  EXPECT_EQ(recorder.events[0].first, "deep-link-received");
  EXPECT_EQ(recorder.events[0].second, R"(["sorvel://one","sorvel://two"])");
}

TEST(DeepLinks, NoLinksNoEvent) {
  bool called = false;
  deliver_startup_deep_links([&](std::string_view, std::string_view) { called = true; }, {},
                             std::chrono::milliseconds(0));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(called);
}

TEST(DeepLinks, SecondLaunchReportsItsLinksAndBringsTheWindowForward) {
  Recorder recorder;
  std::vector<std::string> steps;
  handle_second_instance({{"sorvel", "sorvel://open/3"}, "/home/a"}, {"sorvel"}, recorder.emit(),
                         [&] { steps.push_back("forward"); });
  // Read with no wait: the event has to be sent before handle_second_instance returns.
  ASSERT_EQ(recorder.events.size(), 1u);
  EXPECT_EQ(recorder.events[0].second, R"(["sorvel://open/3"])");
  // The program name is never taken for a link, and a launch without links only raises the window.
  handle_second_instance({{"sorvel://odd-program-name"}, "/"}, {"sorvel"}, recorder.emit(),
                         [&] { steps.push_back("forward"); });
  EXPECT_EQ(recorder.events.size(), 1u);
  EXPECT_EQ(steps, (std::vector<std::string>{"forward", "forward"}));
}

// What the page's query of the current links answers: the latest start's links, kept when a
// later start brings none.
TEST(DeepLinks, TheCurrentLinksAreThoseOfTheLatestStartThatBroughtAny) {
  deliver_startup_deep_links({}, {"sorvel://book/open?id=1"});
  EXPECT_EQ(current_deep_links(), (std::vector<std::string>{"sorvel://book/open?id=1"}));
  handle_second_instance({{"sorvel", "--no-link"}, "/"}, {"sorvel"}, {}, {});
  EXPECT_EQ(current_deep_links(), (std::vector<std::string>{"sorvel://book/open?id=1"}));
  handle_second_instance({{"sorvel", "SORVEL://b", "sorvel://c"}, "/"}, {"sorvel"}, {}, {});
  EXPECT_EQ(current_deep_links(), (std::vector<std::string>{"SORVEL://b", "sorvel://c"}));
}

}  // namespace
}  // namespace sorvel::platform
