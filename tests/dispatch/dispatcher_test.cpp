/*
 * Runs commands through the dispatcher and checks that a known command is answered once, whether
 * its handler returns, throws or cannot be started at all. Tests that wait for several answers
 * collect them in an Answers object, which is filled under its mutex from whichever thread
 * answers; the others use invoke_and_wait or a callback of their own. Where a test needs handlers,
 * they are registered before its first call, all of them through start_application or single ones
 * through register_command.
 */
#include "src/app/dispatcher.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "src/app/command_registry.hpp"
#include "src/app/lifecycle/startup.hpp"
#include "src/commands/all_commands.hpp"

namespace sorvel::app {
namespace {

// Collects answers and counts how often each call was answered.
class Answers {
 public:
  // The returned callback holds a copy of the name but only a pointer to this object, so the
  // object must outlive the calls it was handed to.
  Respond respond_for(std::string name) {
    return [this, name](Answer answer) {
      std::lock_guard lock(mutex_);
      ++count_[name];
      // A multimap keeps a second answer under the same name where a map would drop it, so
      // wait_for counts answers and not names.
      answers_.emplace(name, std::move(answer));
      changed_.notify_all();
    };
  }
  void wait_for(std::size_t total) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return answers_.size() >= total; });
  }
  std::map<std::string, int> counts() {
    std::lock_guard lock(mutex_);
    return count_;
  }
  // The name must have been answered already, since the result of find is dereferenced unchecked;
  // call wait_for first.
  Answer get(const std::string& name) {
    std::lock_guard lock(mutex_);
    return answers_.find(name)->second;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, int> count_;
  std::multimap<std::string, Answer> answers_;
};

TEST(Dispatcher, EveryNameIsAnsweredExactlyOnce) {
  AppContext app(4, 2);
  StartupOptions options;
  options.register_commands = commands::register_all_commands;
  start_application(app, options);
  Answers answers;
  for (const auto& entry : command_table()) {
    EXPECT_TRUE(dispatch_command(app, CommandRequest{std::string(entry.name), "{}", false, nullptr},
                                 answers.respond_for(std::string(entry.name))));
  }
  // Reaching the total is not enough: one command answering twice would make up for another that
  // has not answered. Hence the shutdown, then the check of the distinct names and of each count.
  answers.wait_for(command_count);
  app.runtime().shutdown();  // no late second answer can arrive after this
  auto counts = answers.counts();
  EXPECT_EQ(counts.size(), command_count);
  for (const auto& [name, count] : counts) EXPECT_EQ(count, 1) << name;
  EXPECT_EQ(answers.get("font_export_plan").error(),
            "`font_export_plan` is not available in this build.");
}

TEST(Dispatcher, UnknownNameIsHandedBackUnanswered) {
  AppContext app(1, 1);
  bool answered = false;
  EXPECT_FALSE(dispatch_command(app, CommandRequest{"Export_pdf", "{}", false, nullptr},
                                [&](Answer) { answered = true; }));
  app.runtime().shutdown();
  EXPECT_FALSE(answered);
  // The trailing space is part of the name looked up and is repeated in the message, hence the two
  // spaces before "not".
  EXPECT_EQ(invoke_and_wait(app, CommandRequest{"export_pdf ", "", false, nullptr}).error(),
            "Command export_pdf  not found");
}

Answer throws_runtime_error(Call&) { throw std::runtime_error("disk on fire"); }
// An int has no what(), so the answer to this one can name the command but give no reason.
Answer throws_anything(Call&) { throw 42; }
Answer answers_null(Call&) { return null_answer(); }

TEST(Dispatcher, AFailingHandlerStillAnswersOnce) {
  AppContext app(2, 1);
  register_command(app, "export_pdf", throws_runtime_error);   // asynchronous
  register_command(app, "snapshot_policy", throws_anything);   // synchronous
  register_command(app, "native_export_event", answers_null);  // inline
  EXPECT_EQ(invoke_and_wait(app, {"export_pdf", "", false, nullptr}).error(),
            "command export_pdf failed: disk on fire");
  EXPECT_EQ(invoke_and_wait(app, {"snapshot_policy", "", false, nullptr}).error(),
            "command snapshot_policy failed");
  EXPECT_EQ(invoke_and_wait(app, {"native_export_event", "", false, nullptr}).value(), "null");
}

TEST(Dispatcher, SynchronousCommandsAnswerBeforeReturning) {
  AppContext app(1, 1);
  StartupOptions options;
  options.register_commands = commands::register_all_commands;
  start_application(app, options);
  std::optional<Answer> answer;
  // Nothing waits here: the answer must already be set when dispatch_command returns.
  ASSERT_TRUE(
      dispatch_command(app, {"project_delete_mode", "", false, nullptr}, [&](Answer a) { answer = a; }));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->value(), "\"trash\"");
}

// Both calls wait for each other: a dispatcher that queued or serialised calls of one
// command would let the first time out.
std::mutex meeting_mutex;
std::condition_variable meeting;
// Guarded by meeting_mutex and not set back to zero, so it serves one pair of calls per process.
int arrived = 0;
Answer meets_the_other_call(Call&) {
  std::unique_lock lock(meeting_mutex);
  ++arrived;
  meeting.notify_all();
  // Waiting releases the mutex, which lets the second call in. That one raises arrived to 2, finds
  // the condition true without waiting, and its notification wakes the first. A call left alone
  // gives up after ten seconds and answers false.
  bool met = meeting.wait_for(lock, std::chrono::seconds(10), [] { return arrived >= 2; });
  return bool_answer(met);
}

TEST(Dispatcher, CallsOfOneCommandRunSideBySide) {
  AppContext app(2, 1);
  register_command(app, "series_rename", meets_the_other_call);
  Answers answers;
  ASSERT_TRUE(dispatch_command(app, {"series_rename", "", false, nullptr}, answers.respond_for("first")));
  ASSERT_TRUE(dispatch_command(app, {"series_rename", "", false, nullptr}, answers.respond_for("second")));
  answers.wait_for(2);
  EXPECT_EQ(answers.get("first").value(), "true");
  EXPECT_EQ(answers.get("second").value(), "true");
}

TEST(Dispatcher, AfterShutdownAsynchronousCallsAreStillAnswered) {
  AppContext app(1, 1);
  app.runtime().shutdown();
  EXPECT_EQ(invoke_and_wait(app, {"export_pdf", "", false, nullptr}).error(),
            "The application is shutting down.");
}

TEST(Dispatcher, AnAsynchronousCallNoThreadCanRunIsAnsweredWithWhy) {
  // The third argument replaces the way threads are started. This one fails on every attempt, so
  // the test need not exhaust the machine's threads.
  AppContext app(1, 1, [](std::function<void()>) -> std::thread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  });
  EXPECT_EQ(
      invoke_and_wait(app, {"export_pdf", "", false, nullptr}).error(),
      "command export_pdf failed: no thread could be started for the task: Resource temporarily unavailable");
}

}  // namespace
}  // namespace sorvel::app
