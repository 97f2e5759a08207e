// The collaboration commands of two applications on one machine: one hosts a book on the
// local network, the other joins it with the invitation, and operations flow both ways.
#include "src/commands/collab/collab_commands.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "json/text.hpp"
#include "src/app/command_registry.hpp"
#include "src/app/command_table.hpp"
#include "src/app/dispatcher.hpp"
#include "src/app/lifecycle/exit_guard.hpp"
#include "src/app/lifecycle/startup.hpp"
#include "src/app/managed_states.hpp"
#include "src/collab/client/frame_codec.hpp"
#include "src/commands/all_commands.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/projects/project_folders.hpp"
#include "tests/app/shell_fixture.hpp"
#include "tests/collab/collab_fixture.hpp"
#include "tests/collab/relay_stand_in.hpp"

namespace sorvel::app {
namespace {

// Records every event; a test may also look at the moment one is emitted.
struct WatchedSink final : EventSink {
  Result<void> emit(std::string_view name, std::string_view payload_json) override {
    if (watch) watch(name);
    return recorded.emit(name, payload_json);
  }
  std::vector<RecordingEventSink::Event> events() const { return recorded.events(); }
  std::size_t count(std::string_view name) const { return recorded.count(name); }
  std::function<void(std::string_view)> watch;
  RecordingEventSink recorded;
};

struct Window {
  Window() : app(2, 2) {
    app.set_event_sink(&events);
    app.shell = &shell;
    StartupOptions options;
    options.register_commands = commands::register_all_commands;
    start_application(app, options);
  }
  Answer call(std::string name, std::string args = "{}") {
    return invoke_and_wait(app, CommandRequest{std::move(name), std::move(args), false, nullptr});
  }
  // Waits for the event to have arrived n times (the guard only ends a hung run).
  bool saw(std::string_view name, std::size_t n = 1) {
    for (int i = 0; i < 12000; ++i) {
      std::size_t count = 0;
      for (const auto& e : events.events()) count += e.name == name;
      if (count >= n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  std::string last(std::string_view name) {
    std::string out;
    for (const auto& e : events.events())
      if (e.name == name) out = e.payload_json;
    return out;
  }
  WatchedSink events;
  testing::FakeShell shell;
  AppContext app;
};

// A session that outlives the role record still reaches the front end while its generation
// holds; only the end of a session, which would free the role, needs the record and is dropped.
TEST(CollabCommands, ASessionsEventsNeedTheRoleRecordOnlyToFreeTheRole) {
  Window w;
  CollabState gone;  // not the application's own record: held by nothing
  gone.role = CollabRole::Guest{};
  gone.generation = 4;
  auto filter = commands::make_session_event_filter(w.app, gone, 4);
  filter("collab-guest-op", collab::EventPayload(json::Value(1)));
  filter("collab-session-closed", collab::EventPayload(json::Value(2)));
  gone.generation = 5;
  filter("collab-guest-op", collab::EventPayload(json::Value(3)));
  ASSERT_EQ(w.events.events().size(), 1u);
  EXPECT_EQ(w.events.events()[0].name, "collab-guest-op");
  EXPECT_EQ(w.events.events()[0].payload_json, "1");
  EXPECT_TRUE(gone.role.is<CollabRole::Guest>());
}

TEST(CollabCommands, TwoWindowsShareABookOnTheLocalNetwork) {
  auto root = std::filesystem::temp_directory_path() / ("collab-commands-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  model::Book book;
  book.metadata.title = "Salt Roads";
  // A companion copy: guests see its label after the title.
  model::CompanionRecord companion;
  companion.version = 1;
  companion.id = "companion-1";
  companion.book_id = "book-1";
  companion.world_id = "world-1";
  companion.branch_label = "Second draft";
  companion.horizon_label = "Whole story";
  book.metadata.world_companion = companion;
  auto created = persistence::create_project_folder(root, "Salt Roads", book, false);
  ASSERT_TRUE(created.ok());
  Window host, guest;

  auto started =
      host.call("collab_host_start", R"({"hostName":"Hana","projectPath":")" +
                                         created.value().folder.string() + R"(","code":" salt2roads "})");
  ASSERT_TRUE(started.ok()) << started.error();
  auto invitation = json::parse(started.value()).value();
  EXPECT_EQ(invitation.find("code")->as_string(), "SALT2ROADS");
  EXPECT_EQ(invitation.find("transport")->as_string(), "lan");
  const auto port = invitation.find("port")->as_uint();

  EXPECT_EQ(
      guest.call("collab_join", R"({"host":"127.0.0.1","code":"SALT2ROADS","name":"Ines"})").error(),
      "Something arrived that this version could not read: a session address needs both a host and a port, "
      "or neither");
  EXPECT_EQ(guest
                .call("collab_join", R"({"host":"127.0.0.1","port":)" + std::to_string(port) +
                                         R"(,"code":"WRONG2CODE","name":"Ines"})")
                .error(),
            "That invite code did not match. Check it with whoever is hosting, then try again.");
  auto joined = guest.call("collab_join", R"({"host":"127.0.0.1","port":)" + std::to_string(port) +
                                              R"(,"code":"salt2roads","name":" Ines "})");
  ASSERT_TRUE(joined.ok()) << joined.error();
  const auto answer = json::parse(joined.value()).value();
  // The answer's keys come in their documented order: selfId, hostName, bookTitle.
  EXPECT_EQ(joined.value(), R"({"selfId":")" + answer.find("selfId")->as_string() +
                                R"(","hostName":"Hana","bookTitle":"Salt Roads — Second draft"})");
  ASSERT_TRUE(host.saw("collab-guest-joined"));
  EXPECT_EQ(guest.call("collab_host_start", R"({"hostName":"I","projectPath":"x"})").error(),
            "You are in someone else's session. Leave it before you host your own.");

  ASSERT_TRUE(guest.call("collab_guest_send", R"({"payload":{"kind":"commentOp","text":"Lovely"}})").ok());
  ASSERT_TRUE(host.saw("collab-guest-op"));
  EXPECT_NE(host.last("collab-guest-op").find("Lovely"), std::string::npos);
  ASSERT_TRUE(host.call("collab_host_send", R"({"payload":{"kind":"insert","text":"Chapter"}})").ok());
  ASSERT_TRUE(guest.saw("collab-session-event", 2));  // the participants, then the broadcast
  // The message as one JSON object: the envelope's keys, then the body's tag and fields.
  EXPECT_EQ(guest.last("collab-session-event"),
            R"({"v":1,"seq":2,"t":"broadcast","payload":{"kind":"insert","text":"Chapter"}})");

  auto status = json::parse(guest.call("collab_status").value()).value();
  EXPECT_EQ(status.find("role")->as_string(), "guest");
  EXPECT_EQ(status.find("participants")->as_array().size(), 2u);
  EXPECT_EQ(json::parse(host.call("collab_status").value()).value().find("role")->as_string(), "host");

  // The host's end reaches the guest, whose role is free again.
  ASSERT_TRUE(host.call("collab_host_stop").ok());
  ASSERT_TRUE(guest.saw("collab-session-closed"));
  EXPECT_EQ(guest.last("collab-session-closed"), R"({"reason":"ended","pendingOps":[]})");
  EXPECT_EQ(json::parse(guest.call("collab_status").value()).value().find("role")->as_string(), "idle");
  EXPECT_EQ(guest.call("collab_guest_send", R"({"payload":1})").error(), "You are not in a session.");
  EXPECT_EQ(host.call("collab_host_stop").error(), "You are not hosting a session.");
  std::filesystem::remove_all(root);
}

// Runs a command's handler on this thread, as a task would: for a command that must run while
// every thread of the task pool is taken.
// A call may be given the number it arrived with, taken earlier.
Answer run_here(Window& w, const std::string& name, std::string args = "{}",
                std::uint64_t arrival = next_call_arrival()) {
  const auto index = find_command(name);
  Call call(w.app, command_table()[*index], CommandRequest{name, std::move(args), false, nullptr}, arrival);
  return w.app.handler(*index)(call);
}

// Takes every thread of a window's task pool (two) until released: what is dispatched meanwhile
// waits in the queue, and runs in its order once they are let go.
class HeldTaskThreads {
 public:
  explicit HeldTaskThreads(Window& w) {
    for (int i = 0; i < 2; ++i) {
      bool taken = false;
      try {
        taken = w.app.runtime().spawn([this] {
          std::unique_lock lock(mutex_);
          ++busy_;
          changed_.notify_all();
          changed_.wait(lock, [&] { return released_; });
          --busy_;
          ++finished_;
          changed_.notify_all();
        });
      } catch (const std::system_error& e) {
        ADD_FAILURE() << "the task pool took no task: " << e.what();
        continue;
      }
      if (taken)
        ++taken_;
      else
        ADD_FAILURE() << "the task pool took no task";
    }
    // A task refused, or taken but left waiting behind the other (the pool could start no second
    // thread), must fail the test, not hang it: the bound only ends that wait.
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(30), [&] { return busy_ == taken_; }))
      ADD_FAILURE() << "the task pool took no task onto a thread of its own: " << busy_ << " of " << taken_
                    << " held";
  }
  // Let go at the latest when the test ends, a failed one included; every task taken has run and
  // is out before, one that waited behind the other too.
  ~HeldTaskThreads() {
    release();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return finished_ == taken_; });
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int taken_ = 0;
  int busy_ = 0;
  int finished_ = 0;
  bool released_ = false;
};

// Dispatches a command as the front end does; its answer comes when its task has run.
std::future<Answer> dispatched(Window& w, std::string name, std::string args = "{}") {
  auto answer = std::make_shared<std::promise<Answer>>();
  auto future = answer->get_future();
  EXPECT_TRUE(dispatch_command(w.app, CommandRequest{std::move(name), std::move(args), false, nullptr},
                               [answer](Answer a) { answer->set_value(std::move(a)); }));
  return future;
}

// A send belongs to the share that was on when it was given. One held back in the task queue
// (every thread of the pool taken) that runs only after its share ended and another began reaches
// none of the new share's guests and answers that its session has ended; a send given during the
// new share and held back the same way still reaches them.
TEST(CollabCommands, ASendOfAnEndedShareThatRunsLateReachesNoneOfTheNextSharesGuests) {
  auto root = std::filesystem::temp_directory_path() / ("collab-late-send-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  model::Book book;
  book.metadata.title = "Flint Bay";
  auto created = persistence::create_project_folder(root, "Flint Bay", book, false);
  ASSERT_TRUE(created.ok());
  const std::string start =
      R"({"hostName":"Hana","projectPath":")" + created.value().folder.string() + R"("})";
  Window host, guest;
  ASSERT_TRUE(host.call("collab_host_start", start).ok());

  // Both task threads taken: what is dispatched meanwhile waits in the queue.
  HeldTaskThreads held(host);
  auto dispatch_send = [&](const std::string& text) {
    return dispatched(host, "collab_host_send", R"({"payload":{"kind":"insert","text":")" + text + R"("}})");
  };
  auto old_send = dispatch_send("Old words");
  ASSERT_TRUE(run_here(host, "collab_host_stop").ok());
  auto started = run_here(host, "collab_host_start", start);
  ASSERT_TRUE(started.ok()) << started.error();
  const auto port = json::parse(started.value()).value().find("port")->as_uint();
  const std::string code = json::parse(started.value()).value().find("code")->as_string();
  ASSERT_TRUE(guest
                  .call("collab_join", R"({"host":"127.0.0.1","port":)" + std::to_string(port) +
                                           R"(,"code":")" + code + R"(","name":"Ines"})")
                  .ok());
  ASSERT_TRUE(host.saw("collab-guest-joined"));
  auto new_send = dispatch_send("New words");
  held.release();
  auto words = [](const Answer& a) { return a.ok() ? "answered " + a.value() : a.error(); };
  EXPECT_EQ(words(old_send.get()), "That session has ended.");
  EXPECT_EQ(words(new_send.get()), "answered null");
  ASSERT_TRUE(host.call("collab_host_send", R"({"payload":{"kind":"insert","text":"Last words"}})").ok());
  // Sends reach a guest in their order: once the last has arrived, every earlier one has.
  std::vector<std::string> texts;
  for (int i = 0; i < 12000 && (texts.empty() || texts.back() != "Last words"); ++i) {
    texts.clear();
    for (const auto& e : guest.events.events()) {
      if (e.name != "collab-session-event") continue;
      const auto event = json::parse(e.payload_json).value();
      const auto* payload = event.find("payload");
      if (payload && payload->find("text")) texts.push_back(payload->find("text")->as_string());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"New words", "Last words"}));
  ASSERT_TRUE(host.call("collab_host_stop").ok());
  std::filesystem::remove_all(root);
}

// A stop belongs to the share that was on when it was given. One held back in the task queue that
// runs only after its share ended and another began answers null and leaves the new share
// hosting: its guest still gets what the author sends. A stop of the new share stops it.
TEST(CollabCommands, AStopOfAnEndedShareThatRunsLateLeavesTheNextShareHosting) {
  auto root = std::filesystem::temp_directory_path() / ("collab-late-stop-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  model::Book book;
  book.metadata.title = "Salt Road";
  auto created = persistence::create_project_folder(root, "Salt Road", book, false);
  ASSERT_TRUE(created.ok());
  const std::string start =
      R"({"hostName":"Hana","projectPath":")" + created.value().folder.string() + R"("})";
  Window host, guest;
  ASSERT_TRUE(host.call("collab_host_start", start).ok());

  // Both task threads taken: what is dispatched meanwhile waits in the queue.
  HeldTaskThreads held(host);
  auto late_stop = dispatched(host, "collab_host_stop");
  ASSERT_TRUE(run_here(host, "collab_host_stop").ok());
  auto started = run_here(host, "collab_host_start", start);
  ASSERT_TRUE(started.ok()) << started.error();
  const auto port = json::parse(started.value()).value().find("port")->as_uint();
  const std::string code = json::parse(started.value()).value().find("code")->as_string();
  ASSERT_TRUE(guest
                  .call("collab_join", R"({"host":"127.0.0.1","port":)" + std::to_string(port) +
                                           R"(,"code":")" + code + R"(","name":"Ines"})")
                  .ok());
  ASSERT_TRUE(host.saw("collab-guest-joined"));
  held.release();
  auto stopped = late_stop.get();
  EXPECT_EQ(stopped.ok() ? "answered " + stopped.value() : stopped.error(), "answered null");
  EXPECT_EQ(json::parse(host.call("collab_status").value()).value().find("role")->as_string(), "host");
  EXPECT_EQ(host.events.count("collab-host-stopped"), 1u);
  ASSERT_TRUE(host.call("collab_host_send", R"({"payload":{"kind":"insert","text":"Still here"}})").ok());
  bool received = false;
  for (int i = 0; i < 12000 && !received; ++i) {
    for (const auto& e : guest.events.events())
      received = received ||
                 (e.name == "collab-session-event" && e.payload_json.find("Still here") != std::string::npos);
    if (!received) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(received);
  ASSERT_TRUE(host.call("collab_host_stop").ok());
  EXPECT_EQ(host.call("collab_status").value(), R"({"role":"idle","participants":[]})");
  ASSERT_TRUE(guest.saw("collab-session-closed"));
  std::filesystem::remove_all(root);
}

// A leave belongs to the join that was on when it was given. One held back in the task queue that
// runs only after the guest left and joined again answers as a leave of an ended join does and
// leaves the new join in the session: the host still gets its edits. A leave of the new join
// leaves it. Whether the leave would have waited for the guest's edits or not.
TEST(CollabCommands, ALeaveOfAnEndedJoinThatRunsLateLeavesTheNextJoinInTheSession) {
  auto root = std::filesystem::temp_directory_path() / ("collab-late-leave-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  model::Book book;
  book.metadata.title = "Eel Weir";
  auto created = persistence::create_project_folder(root, "Eel Weir", book, false);
  ASSERT_TRUE(created.ok());
  Window host, guest;
  auto started = host.call("collab_host_start", R"({"hostName":"Hana","projectPath":")" +
                                                    created.value().folder.string() + R"(","code":"WEIR"})");
  ASSERT_TRUE(started.ok()) << started.error();
  const std::string join = R"({"host":"127.0.0.1","port":)" +
                           std::to_string(json::parse(started.value()).value().find("port")->as_uint()) +
                           R"(,"code":"WEIR","name":"Ines"})";
  std::size_t joins = 0;
  for (const char* leave : {"{}", R"({"drain":true})"}) {
    ASSERT_TRUE(guest.call("collab_join", join).ok()) << leave;
    ASSERT_TRUE(host.saw("collab-guest-joined", ++joins)) << leave;
    std::future<Answer> late_leave;
    {
      HeldTaskThreads held(guest);
      late_leave = dispatched(guest, "collab_leave", leave);
      ASSERT_TRUE(run_here(guest, "collab_leave", leave).ok()) << leave;
      ASSERT_TRUE(run_here(guest, "collab_join", join).ok()) << leave;
      ASSERT_TRUE(host.saw("collab-guest-joined", ++joins)) << leave;
    }
    auto left = late_leave.get();
    EXPECT_EQ(left.ok() ? "answered " + left.value() : left.error(), "You are not in a session.") << leave;
    EXPECT_EQ(json::parse(guest.call("collab_status").value()).value().find("role")->as_string(), "guest")
        << leave;
    ASSERT_TRUE(guest.call("collab_guest_send", R"({"payload":{"kind":"commentOp","text":"Kept"}})").ok());
    ASSERT_TRUE(host.saw("collab-guest-op", joins / 2)) << leave;
    EXPECT_EQ(guest.call("collab_leave", leave).value(), R"({"pendingOps":[]})") << leave;
    EXPECT_EQ(guest.call("collab_status").value(), R"({"role":"idle","participants":[]})") << leave;
    ASSERT_TRUE(host.saw("collab-guest-left", joins)) << leave;
  }
  EXPECT_EQ(guest.events.count("collab-session-closed"), 0u);
  ASSERT_TRUE(host.call("collab_host_stop").ok());
  std::filesystem::remove_all(root);
}

// While a start is opening, a stop given before the start call leaves it opening; a stop given
// after it, even one that arrived before the start reserved the role, cancels it.
TEST(CollabCommands, OnlyAStopGivenAfterTheStartCancelsItWhileOpening) {
  auto root = std::filesystem::temp_directory_path() / ("collab-stop-opening-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  model::Book book;
  book.metadata.title = "Heron Pool";
  auto created = persistence::create_project_folder(root, "Heron Pool", book, false);
  ASSERT_TRUE(created.ok());
  const std::string start =
      R"({"hostName":"Hana","projectPath":")" + created.value().folder.string() + R"("})";
  Window host;
  auto& state = *host.app.states().find<CollabState>();
  const std::uint64_t earlier_stop = next_call_arrival();
  const std::uint64_t start_call = next_call_arrival();
  const std::uint64_t later_stop = next_call_arrival();
  std::optional<Answer> opening;
  std::thread starter;
  {
    // The start reserves the role, then waits for the book behind the storage lock.
    auto held = persistence::storage_lock();
    starter = std::thread([&] { opening = run_here(host, "collab_host_start", start, start_call); });
    for (;;) {
      {
        std::lock_guard lock(state.mutex);
        if (state.role.is<app::CollabRole::Connecting>()) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    auto earlier = run_here(host, "collab_host_stop", "{}", earlier_stop);
    EXPECT_EQ(earlier.ok() ? "answered " + earlier.value() : earlier.error(), "answered null");
    {
      std::lock_guard lock(state.mutex);
      EXPECT_TRUE(state.role.is<app::CollabRole::Connecting>());
    }
    EXPECT_TRUE(run_here(host, "collab_host_stop", "{}", later_stop).ok());
    std::lock_guard lock(state.mutex);
    EXPECT_TRUE(state.role.is<app::CollabRole::Idle>());
  }
  starter.join();
  ASSERT_TRUE(opening.has_value());
  EXPECT_EQ(opening->error(), "The editing session was cancelled.");
  EXPECT_EQ(host.call("collab_status").value(), R"({"role":"idle","participants":[]})");
  std::filesystem::remove_all(root);
}

// A sign-in token of white space only, no-break and ideographic spaces included, hosts on the
// local network: the relay (here one that cannot be reached) is never tried.
TEST(CollabCommands, ATokenOfWhiteSpaceOnlyHostsOnTheLocalNetwork) {
  auto root = std::filesystem::temp_directory_path() / ("collab-blank-token-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  model::Book book;
  book.metadata.title = "Tide Mill";
  auto created = persistence::create_project_folder(root, "Tide Mill", book, false);
  ASSERT_TRUE(created.ok());
  ::setenv("SORVEL_RELAY_URL", "ws://127.0.0.1:1/ws", 1);
  Window host;
  for (const char* token : {" \\t ", "\u00a0", "\u3000 \u2002"}) {
    auto started = host.call("collab_host_start", R"({"hostName":"Hana","projectPath":")" +
                                                      created.value().folder.string() + R"(","token":")" +
                                                      token + R"("})");
    ASSERT_TRUE(started.ok()) << token << ": " << started.error();
    EXPECT_EQ(json::parse(started.value()).value().find("transport")->as_string(), "lan") << token;
    ASSERT_TRUE(host.call("collab_host_stop").ok());
  }
  ::unsetenv("SORVEL_RELAY_URL");
  std::filesystem::remove_all(root);
}

// A session address is tried as given; one that names nothing reachable is reported as such, and
// the role is free again.
TEST(CollabCommands, AJoinToAnAddressThatNamesNothingCannotReachIt) {
  Window guest;
  for (const char* host : {"", "[]"}) {
    EXPECT_EQ(
        guest.call("collab_join", std::string(R"({"host":")") + host + R"(","port":1,"code":"C","name":"G"})")
            .error(),
        "Could not reach that session. Check the code, and that you are online, then try again.")
        << host;
    EXPECT_EQ(guest.call("collab_status").value(), R"({"role":"idle","participants":[]})") << host;
  }
}

// A guest leaves at once, or after waiting for the host to confirm its edits; the host hears it
// left, and leaving again is refused.
TEST(CollabCommands, AGuestLeavesWithOrWithoutWaitingForItsEdits) {
  auto root = std::filesystem::temp_directory_path() / ("collab-leave-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  model::Book book;
  book.metadata.title = "Low Water";
  auto created = persistence::create_project_folder(root, "Low Water", book, false);
  ASSERT_TRUE(created.ok());
  Window host, guest;
  auto started = host.call("collab_host_start", R"({"hostName":"Hana","projectPath":")" +
                                                    created.value().folder.string() + R"(","code":"TIDE"})");
  ASSERT_TRUE(started.ok()) << started.error();
  const std::string join = R"({"host":"127.0.0.1","port":)" +
                           std::to_string(json::parse(started.value()).value().find("port")->as_uint()) +
                           R"(,"code":"TIDE","name":"Ines"})";
  EXPECT_EQ(host.call("collab_host_kick", R"({"guestId":"nobody"})").error(),
            "That person has already left the session.");
  const struct { const char* args; } leaves[] = {{R"({"drain":true})"}, {R"({"drain":null})"}, {"{}"}};
  std::size_t left = 0;
  for (const auto& leave : leaves) {
    ASSERT_TRUE(guest.call("collab_join", join).ok()) << leave.args;
    ASSERT_TRUE(guest.call("collab_guest_send", R"({"payload":{"kind":"commentOp","text":"Fine"}})").ok());
    ASSERT_TRUE(host.saw("collab-guest-op", left + 1)) << leave.args;
    EXPECT_EQ(guest.call("collab_leave", leave.args).value(), R"({"pendingOps":[]})") << leave.args;
    EXPECT_EQ(guest.call("collab_status").value(), R"({"role":"idle","participants":[]})") << leave.args;
    EXPECT_EQ(guest.call("collab_leave", leave.args).error(), "You are not in a session.") << leave.args;
    ASSERT_TRUE(host.saw("collab-guest-left", ++left)) << leave.args;
  }
  EXPECT_EQ(host.call("collab_leave").error(), "You are not in a session.");
  ASSERT_TRUE(host.call("collab_host_stop").ok());
  std::filesystem::remove_all(root);
}

// A host that takes the hello with the given capabilities and never acknowledges anything.
class SilentHost : public collab::testing::LoopbackWsServer {
 public:
  explicit SilentHost(std::vector<std::string> accepts) : accepts_(std::move(accepts)) { start(); }
  ~SilentHost() override { stop(); }

 private:
  void serve(std::shared_ptr<collab::GuestConnection> connection, std::size_t) override {
    std::string text;
    while (connection->inbound().pop(text) == collab::InboundQueue::Status::Frame) {
      auto decoded = collab::decode_wire_frame(text);
      auto* msg = std::get_if<collab::WireMsg>(&decoded);
      if (!msg || msg->body.kind != collab::WireKind::Hello) continue;
      collab::WireMsg ok;
      ok.body = collab::hello_ok_body("guest-1", "Hana", "Low Water", accepts_, "token-1");
      connection->send(std::get<std::string>(collab::encode_wire_frame(ok, false)));
    }
  }
  std::vector<std::string> accepts_;
};

// A drained leave gives back the edits the host never confirmed; a host that numbers nothing
// has nothing waiting, so the leave does not wait for it.
TEST(CollabCommands, ADrainedLeaveGivesBackTheEditsTheHostNeverConfirmed) {
  const struct {
    std::vector<std::string> accepts;
    const char* left;
  } cases[] = {
      {{"gz", "op-ack-v1"}, R"({"pendingOps":[{"kind":"commentOp","text":"Fine"}]})"},
      {{}, R"({"pendingOps":[]})"},
  };
  for (const auto& c : cases) {
    SilentHost host(c.accepts);
    Window guest;
    ASSERT_TRUE(guest
                    .call("collab_join", R"({"host":"127.0.0.1","port":)" + std::to_string(host.port()) +
                                             R"(,"code":"TIDE","name":"Ines"})")
                    .ok());
    EXPECT_EQ(guest.call("collab_status").value(), R"({"role":"guest","participants":[]})");
    ASSERT_TRUE(guest.call("collab_guest_send", R"({"payload":"typing"})").ok());
    ASSERT_TRUE(guest.call("collab_guest_send", R"({"payload":{"kind":"commentOp","text":"Fine"}})").ok());
    EXPECT_EQ(guest.call("collab_leave", R"({"drain":true})").value(), c.left);
    EXPECT_EQ(guest.call("collab_status").value(), R"({"role":"idle","participants":[]})");
    EXPECT_EQ(guest.events.count("collab-session-closed"), 0u);
  }
}

// Closing the program ends its live session as leaving or stopping would: a guest's host hears
// that it left at once (not after the minute a lost guest keeps its place), and a host's guests
// get the end of the session.
TEST(CollabCommands, ExitEndsTheLiveSessionOfEitherSide) {
  auto root = std::filesystem::temp_directory_path() / ("collab-exit-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  model::Book book;
  book.metadata.title = "Tide Tables";
  auto created = persistence::create_project_folder(root, "Tide Tables", book, false);
  ASSERT_TRUE(created.ok());
  Window host, leaving, staying;
  auto started =
      host.call("collab_host_start", R"({"hostName":"Hana","projectPath":")" +
                                         created.value().folder.string() + R"(","code":"TIDE2TABLES"})");
  ASSERT_TRUE(started.ok()) << started.error();
  const auto port = json::parse(started.value()).value().find("port")->as_uint();
  const std::string join =
      R"({"host":"127.0.0.1","port":)" + std::to_string(port) + R"(,"code":"TIDE2TABLES","name":"G"})";
  ASSERT_TRUE(leaving.call("collab_join", join).ok());
  ASSERT_TRUE(staying.call("collab_join", join).ok());
  ASSERT_TRUE(host.saw("collab-guest-joined", 2));

  on_exit(leaving.app);
  ASSERT_TRUE(host.saw("collab-guest-left"));
  EXPECT_EQ(json::parse(leaving.call("collab_status").value()).value().find("role")->as_string(), "idle");
  EXPECT_EQ(json::parse(host.call("collab_status").value()).value().find("participants")->as_array().size(),
            2u);

  on_exit(host.app);
  ASSERT_TRUE(staying.saw("collab-session-closed"));
  EXPECT_NE(staying.last("collab-session-closed").find("\"reason\":\"ended\""), std::string::npos);
  EXPECT_EQ(json::parse(host.call("collab_status").value()).value().find("role")->as_string(), "idle");
  on_exit(host.app);  // a second exit finds nothing to stop
  std::filesystem::remove_all(root);
}

// A host that takes the hello and then only listens, telling when the guest's connection ends.
class ListeningHost : public collab::testing::LoopbackWsServer {
 public:
  ListeningHost() { start(); }
  ~ListeningHost() override { stop(); }
  // Waits (the guard only ends a hung run) for a guest's connection to end.
  bool saw_connection_end() {
    std::unique_lock lock(mutex_);
    return ended_.wait_for(lock, std::chrono::minutes(2), [&] { return ends_ > 0; });
  }

 private:
  void serve(std::shared_ptr<collab::GuestConnection> connection, std::size_t) override {
    std::string text;
    while (connection->inbound().pop(text) == collab::InboundQueue::Status::Frame) {
      auto decoded = collab::decode_wire_frame(text);
      auto* msg = std::get_if<collab::WireMsg>(&decoded);
      if (!msg || msg->body.kind != collab::WireKind::Hello) continue;
      collab::WireMsg ok;
      ok.body = collab::hello_ok_body("guest-1", "Hana", "Ebb", {"op-ack-v1"}, "token-1");
      connection->send(std::get<std::string>(collab::encode_wire_frame(ok, false)));
    }
    {
      std::lock_guard lock(mutex_);
      ++ends_;
    }
    ended_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable ended_;
  int ends_ = 0;
};

// A guest's session record that goes without a leave takes the session with it: its connection
// ends, and the guest's front end hears nothing of it.
TEST(CollabCommands, AGuestsSessionEndsWithItsRecord) {
  ListeningHost host;
  Window guest;
  ASSERT_TRUE(guest
                  .call("collab_join", R"({"host":"127.0.0.1","port":)" + std::to_string(host.port()) +
                                           R"(,"code":"EBB","name":"G"})")
                  .ok());
  auto* state = guest.app.states().find<CollabState>();
  ASSERT_NE(state, nullptr);
  {
    CollabRole record;
    {
      std::lock_guard lock(state->mutex);
      record = std::move(state->role);
      state->role = CollabRole::Idle{};
    }
  }
  ASSERT_TRUE(host.saw_connection_end());
  EXPECT_EQ(guest.events.count("collab-session-closed"), 0u);
  EXPECT_EQ(guest.events.count("collab-session-resuming"), 0u);
}

// While a join is opening, a leave given before the join call leaves it opening and answers as
// a leave of an ended join does; a leave given after it abandons it.
TEST(CollabCommands, OnlyALeaveGivenAfterTheJoinAbandonsItWhileOpening) {
  ListeningHost host;
  Window guest;
  auto& state = *guest.app.states().find<CollabState>();
  const std::string join =
      R"({"host":"127.0.0.1","port":)" + std::to_string(host.port()) + R"(,"code":"EBB","name":"G"})";
  for (const char* leave : {"{}", R"({"drain":true})"}) {
    const std::uint64_t earlier_leave = next_call_arrival();
    const std::uint64_t join_call = next_call_arrival();
    const std::uint64_t later_leave = next_call_arrival();
    // The join reserves the role, then waits for the host to answer its connection.
    host.hold_new_connections();
    std::optional<Answer> opening;
    std::thread joiner([&] { opening = run_here(guest, "collab_join", join, join_call); });
    ASSERT_TRUE(host.wait_until_stalled()) << leave;
    auto earlier = run_here(guest, "collab_leave", leave, earlier_leave);
    EXPECT_EQ(earlier.ok() ? "answered " + earlier.value() : earlier.error(), "You are not in a session.")
        << leave;
    {
      std::lock_guard lock(state.mutex);
      EXPECT_TRUE(state.role.is<app::CollabRole::Connecting>()) << leave;
    }
    EXPECT_EQ(run_here(guest, "collab_leave", leave, later_leave).value(), R"({"pendingOps":[]})") << leave;
    {
      std::lock_guard lock(state.mutex);
      EXPECT_TRUE(state.role.is<app::CollabRole::Idle>()) << leave;
    }
    host.upgrade_held();
    joiner.join();
    ASSERT_TRUE(opening.has_value());
    EXPECT_EQ(opening->error(), "The editing session was cancelled.") << leave;
    EXPECT_EQ(guest.call("collab_status").value(), R"({"role":"idle","participants":[]})") << leave;
  }
}

// One session at a time: a second start while one is opening, or any start or join while
// hosting, is refused; stopping while a start is still opening cancels it, and the host it made
// is stopped without a word to the front end.
TEST(CollabCommands, OneSessionAtATimeAndAStopCancelsAStartStillOpening) {
  auto root = std::filesystem::temp_directory_path() / ("collab-roles-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  model::Book book;
  book.metadata.title = "Reed Beds";
  auto created = persistence::create_project_folder(root, "Reed Beds", book, false);
  ASSERT_TRUE(created.ok());
  const std::string start =
      R"({"hostName":"Hana","projectPath":")" + created.value().folder.string() + R"("})";
  const std::string hosting = "You are already hosting a session. Stop it before you join someone else's.";
  Window host;
  ASSERT_TRUE(host.call("collab_host_start", start).ok());
  EXPECT_EQ(host.call("collab_host_start", start).error(), hosting);
  EXPECT_EQ(host.call("collab_join", R"({"host":"127.0.0.1","port":1,"code":"X","name":"G"})").error(),
            hosting);
  ASSERT_TRUE(host.call("collab_host_stop").ok());
  ASSERT_TRUE(host.saw("collab-host-stopped"));

  auto& state = *host.app.states().find<CollabState>();
  std::optional<Answer> opening;
  std::thread starter;
  {
    // The start reserves the role, then waits for the book behind the storage lock.
    auto held = persistence::storage_lock();
    starter = std::thread([&] { opening = host.call("collab_host_start", start); });
    for (;;) {
      {
        std::lock_guard lock(state.mutex);
        if (state.role.is<app::CollabRole::Connecting>()) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(host.call("collab_host_start", start).error(),
              "You are in someone else's session. Leave it before you host your own.");
    EXPECT_EQ(host.call("collab_status").value(), R"({"role":"idle","participants":[]})");
    std::uint64_t ticket = 0;
    {
      // The pending start holds the counter's value it reserved; the stop abandons it by one step.
      std::lock_guard lock(state.mutex);
      ticket = std::get<app::CollabRole::Connecting>(state.role.state).ticket;
      EXPECT_EQ(state.generation.load(), ticket);
    }
    ASSERT_TRUE(host.call("collab_host_stop").ok());
    std::lock_guard lock(state.mutex);
    EXPECT_TRUE(state.role.is<app::CollabRole::Idle>());
    EXPECT_EQ(state.generation.load(), ticket + 1);
  }
  starter.join();
  ASSERT_TRUE(opening.has_value());
  EXPECT_EQ(opening->error(), "The editing session was cancelled.");
  EXPECT_EQ(host.events.count("collab-host-stopped"), 1u);
  EXPECT_EQ(host.call("collab_status").value(), R"({"role":"idle","participants":[]})");
  ASSERT_TRUE(host.call("collab_host_start", start).ok());
  ASSERT_TRUE(host.call("collab_host_stop").ok());
  std::filesystem::remove_all(root);
}

// A book that cannot be hosted yet is refused with the reason, the load's first: a book that does
// not load (a branch record with no branch beside it among them) answers as the load renders it,
// even with suggested edits awaiting recovery; then the recovered suggested edits.
TEST(CollabCommands, ABookThatCannotBeHostedYetIsRefusedWithItsReason) {
  auto root = std::filesystem::temp_directory_path() / ("collab-refused-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  const std::string prefix = "The session could not be started: ";
  struct Case {
    std::string name, marker;
    bool branch;
    std::string text;
    bool damaged = false;
  } cases[] = {
      {"Recovered", ".session-suggestions-recovered", false,
       "Suggested edits were recovered. Reopen this book before saving so the recovered manuscript is "
       "preserved."},
      {"Unfinished", ".session-suggestions-transaction", false,
       "Invalid manifest: Invalid journal directory"},
      {"Stray branch", "", true,
       "Invalid manifest: The book does not match its experimental branch snapshot"},
      {"Damaged", ".session-suggestions-recovered", false, "Damaged project file: book.json \xE2\x80\x94 ",
       true},
  };
  Window host;
  for (const auto& c : cases) {
    model::Book book;
    book.metadata.title = c.name;
    if (c.branch)
      book.metadata.experimental_branch = model::ExperimentalBranch{"b-1", "Darker", "book-0", "w-0"};
    auto created = persistence::create_project_folder(root, c.name, book, false);
    ASSERT_TRUE(created.ok()) << c.name;
    if (!c.marker.empty()) {
      std::FILE* f = std::fopen((created.value().folder / c.marker).c_str(), "w");
      ASSERT_NE(f, nullptr);
      std::fclose(f);
    }
    if (c.damaged) {
      std::FILE* f = std::fopen((created.value().folder / "book.json").c_str(), "w");
      ASSERT_NE(f, nullptr);
      std::fputs("{", f);
      std::fclose(f);
    }
    const std::string refused = host.call("collab_host_start", R"({"hostName":"Hana","projectPath":")" +
                                                                   created.value().folder.string() + R"("})")
                                    .error();
    if (c.damaged)
      EXPECT_EQ(refused.substr(0, (prefix + c.text).size()), prefix + c.text) << refused;
    else
      EXPECT_EQ(refused, prefix + c.text) << c.name;
    EXPECT_EQ(host.call("collab_status").value(), R"({"role":"idle","participants":[]})");
  }
  std::filesystem::remove_all(root);
}

// A stop keeps the role until the host has ended: its guests are told and its own
// "collab-host-stopped" goes out before another start or join can reserve the role.
TEST(CollabCommands, AHostStopsWholeBeforeTheRoleIsFreeAgain) {
  auto root = std::filesystem::temp_directory_path() / ("collab-stop-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  model::Book book;
  book.metadata.title = "Slate Quay";
  auto created = persistence::create_project_folder(root, "Slate Quay", book, false);
  ASSERT_TRUE(created.ok());
  Window host;
  auto& state = *host.app.states().find<CollabState>();
  std::atomic<int> stopped_with_role_held{-1};
  host.events.watch = [&](std::string_view name) {
    if (name != "collab-host-stopped") return;
    std::thread([&] {
      const bool free = state.mutex.try_lock();
      if (free) state.mutex.unlock();
      stopped_with_role_held = free ? 0 : 1;
    }).join();
  };
  auto started = host.call("collab_host_start", R"({"hostName":"Hana","projectPath":")" +
                                                    created.value().folder.string() + R"("})");
  ASSERT_TRUE(started.ok()) << started.error();
  ASSERT_TRUE(host.call("collab_host_stop").ok());
  ASSERT_TRUE(host.saw("collab-host-stopped"));
  EXPECT_EQ(stopped_with_role_held.load(), 1);
  host.events.watch = nullptr;
  std::filesystem::remove_all(root);
}

// A role operation that fails half-way while it holds the role lock leaves the role record
// unreadable: deciding a suggested edit is then refused, as after a failed guarded operation.
TEST(CollabCommands, ARoleOperationThatFailsUnderTheRoleLockLeavesTheRecordUnusable) {
  auto root = std::filesystem::temp_directory_path() / ("collab-failed-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  model::Book book;
  book.metadata.title = "Tide Mill";
  auto created = persistence::create_project_folder(root, "Tide Mill", book, false);
  ASSERT_TRUE(created.ok());
  const std::string project = created.value().folder.string();
  Window host;
  ASSERT_TRUE(
      host.call("collab_host_start", R"({"hostName":"Hana","projectPath":")" + project + R"("})").ok());
  // The stop emits "collab-host-stopped" with the role lock held; the front end's channel fails.
  host.events.watch = [](std::string_view name) {
    if (name == "collab-host-stopped") throw std::runtime_error("the window went away");
  };
  EXPECT_EQ(host.call("collab_host_stop").error(), "command collab_host_stop failed: the window went away");
  host.events.watch = nullptr;
  const std::string decide = R"({"projectPath":")" + project +
                             R"(","expectedRevision":0,"suggestionId":"s-1","expectedSuggestionRevision":0,)"
                             R"("decision":"accepted","expectedBook":{}})";
  EXPECT_EQ(host.call("session_suggestions_decide", decide).error(),
            "The editing session state is unavailable");
  std::filesystem::remove_all(root);
}

// Hosting through a relay that never opens the room fails on the session's clock: 15 seconds for
// the relay's answer from the request on, and never more than 20 in all, however long the
// connection takes; the role is free again afterwards.
TEST(CollabCommands, ARelayRoomNotOpenedInTimeFailsTheStartOnTheSessionClock) {
  using Behaviour = collab::testing::RelayStandIn::Behaviour;
  using namespace std::chrono_literals;
  auto root = std::filesystem::temp_directory_path() / ("collab-relay-clock-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  model::Book book;
  book.metadata.title = "Fog Bank";
  auto created = persistence::create_project_folder(root, "Fog Bank", book, false);
  ASSERT_TRUE(created.ok());
  const struct {
    Behaviour behaviour;
    std::chrono::seconds at_least, below;
  } cases[] = {{Behaviour::NeverAnswers, 15s, 20s}, {Behaviour::NeverUpgrades, 20s, 21s}};
  for (const auto& c : cases) {
    collab::testing::RelayStandIn relay(c.behaviour);
    setenv("SORVEL_RELAY_URL", relay.address().c_str(), 1);
    // The test clock moves only once the opening (the thread that first reads it) has seen its
    // last step, so on a loaded machine the opening still sees every quarter second and gives up
    // on the first look past its limit; that look is the time measured.
    collab::testing::ManualClock clock;
    std::mutex seen_mutex;
    std::optional<std::thread::id> opener;
    std::uint64_t opener_reads = 0;
    auto last_seen = clock.now();
    Window host;
    host.app.states().find<CollabState>()->clock = [&] {
      std::lock_guard lock(seen_mutex);
      const auto now = clock.now();
      if (!opener) opener = std::this_thread::get_id();
      if (*opener == std::this_thread::get_id()) {
        ++opener_reads;
        last_seen = now;
      }
      return now;
    };
    const auto start = clock.now();
    std::atomic<bool> done{false};
    std::thread stepper([&] {
      std::uint64_t seen_at_step = 0;
      auto stepped = std::chrono::steady_clock::now();
      while (!done) {
        bool step = false;
        {
          std::lock_guard lock(seen_mutex);
          // A safety valve only: were the opening ever to wait without looking, the clock still moves.
          const bool stalled = std::chrono::steady_clock::now() - stepped > 500ms;
          step = opener && (opener_reads > seen_at_step || stalled);
          if (step) seen_at_step = opener_reads;
        }
        if (step) {
          clock.advance(250ms);
          stepped = std::chrono::steady_clock::now();
        }
        std::this_thread::sleep_for(1ms);  // pacing only: the verdict reads the test clock
      }
    });
    auto answer =
        host.call("collab_host_start", R"({"hostName":"Hana","projectPath":")" +
                                           created.value().folder.string() + R"(","token":"sign-in"})");
    const auto took = [&] {
      std::lock_guard lock(seen_mutex);
      return last_seen - start;
    }();
    done = true;
    stepper.join();
    EXPECT_EQ(answer.error(),
              "Could not open an online editing session. The session service may be temporarily unavailable. "
              "Try starting the session again shortly.");
    EXPECT_GE(took, c.at_least);
    EXPECT_LT(took, c.below);
    EXPECT_EQ(json::parse(host.call("collab_status").value()).value().find("role")->as_string(), "idle");
  }
  unsetenv("SORVEL_RELAY_URL");
  std::filesystem::remove_all(root);
}

// A relay session that ends without the author asking (a message over the relay connection's
// 64 MiB, the relay going away, a refusal after the room was open) once left the role taken:
// the status still said host and sharing again was refused until the program restarted. Each
// end is said once and frees the role; sharing starts again at once.
TEST(CollabCommands, ASessionThatEndsByItselfNeverLeavesTheAuthorUnableToShareAgain) {
  using collab::RelayKind;
  using collab::RelayMsg;
  using collab::testing::RelayStandIn;
  auto root = std::filesystem::temp_directory_path() / ("collab-relay-end-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  model::Book book;
  book.metadata.title = "Shale Point";
  auto created = persistence::create_project_folder(root, "Shale Point", book, false);
  ASSERT_TRUE(created.ok());
  const std::string start =
      R"({"hostName":"Hana","projectPath":")" + created.value().folder.string() + R"(","token":"sign-in"})";
  // One byte over the limit, as a guest's frame the relay wrapped into fromGuest.
  const auto one_byte_over = [] {
    RelayMsg from;
    from.kind = RelayKind::FromGuest;
    from.guest_id = "relay-guest-1";
    const std::size_t bare = collab::write_relay_msg(from).size();
    from.frame.assign(RelayStandIn::kRelayMessageLimit + 1 - bare, 'a');
    return collab::write_relay_msg(from);
  };
  const struct {
    const char* cause;
    std::function<void(RelayStandIn&)> end;
  } cases[] = {
      {"a message one byte over 64 MiB",
       [&](RelayStandIn& relay) {
         const std::string text = one_byte_over();
         ASSERT_EQ(text.size(), RelayStandIn::kRelayMessageLimit + 1);
         relay.send_to_host(text);
       }},
      {"the relay goes away", [](RelayStandIn& relay) { relay.drop_host(); }},
      {"a refusal after the room was open",
       [](RelayStandIn& relay) {
         RelayMsg refused;
         refused.kind = RelayKind::RoomErr;
         refused.reason = "auth";
         relay.send_to_host(collab::write_relay_msg(refused));
       }},
  };
  for (const auto& c : cases) {
    RelayStandIn relay;
    setenv("SORVEL_RELAY_URL", relay.address().c_str(), 1);
    Window host;
    auto started = host.call("collab_host_start", start);
    ASSERT_TRUE(started.ok()) << c.cause << ": " << started.error();
    EXPECT_EQ(json::parse(host.call("collab_status").value()).value().find("role")->as_string(), "host");
    c.end(relay);
    ASSERT_TRUE(host.saw("collab-host-stopped")) << c.cause;
    EXPECT_EQ(host.call("collab_status").value(), R"({"role":"idle","participants":[]})") << c.cause;
    EXPECT_EQ(host.call("collab_host_stop").error(), "You are not hosting a session.") << c.cause;
    EXPECT_EQ(host.events.count("collab-host-stopped"), 1u) << c.cause;
    auto again = host.call("collab_host_start", start);
    ASSERT_TRUE(again.ok()) << c.cause << ": " << again.error();
    EXPECT_EQ(json::parse(host.call("collab_status").value()).value().find("role")->as_string(), "host");
    ASSERT_TRUE(host.call("collab_host_stop").ok()) << c.cause;
    EXPECT_EQ(host.events.count("collab-host-stopped"), 2u) << c.cause;
  }
  unsetenv("SORVEL_RELAY_URL");
  std::filesystem::remove_all(root);
}

}  // namespace
// The end of a hosted session is reached by its own tasks while a command holds the role lock
// (server tasks never take it), and a start whose relay refuses the room before the start has
// answered says so instead of handing out an invitation to a session that is over.
TEST(CollabCommands, AStartWhoseSessionEndsBeforeItAnswersGivesNoDeadInvitation) {
  using collab::RelayKind;
  using collab::RelayMsg;
  using collab::testing::RelayStandIn;
  auto root = std::filesystem::temp_directory_path() / ("collab-relay-early-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  model::Book book;
  book.metadata.title = "Tidewrack";
  auto created = persistence::create_project_folder(root, "Tidewrack", book, false);
  ASSERT_TRUE(created.ok());
  RelayStandIn relay(RelayStandIn::Behaviour::OpensWhenTold);
  setenv("SORVEL_RELAY_URL", relay.address().c_str(), 1);
  Window host;
  CollabState& state = *host.app.states().find<CollabState>();
  std::optional<Answer> started;
  std::thread start([&] {
    started = host.call("collab_host_start", R"({"hostName":"Hana","projectPath":")" +
                                                 created.value().folder.string() + R"(","token":"sign-in"})");
  });
  relay.wait_for_room_request();
  {
    // As a command that holds the role lock all the while: the start cannot answer before it lets go.
    std::lock_guard held(state.mutex);
    relay.open_room();
    RelayMsg refused;
    refused.kind = RelayKind::RoomErr;
    refused.reason = "auth";
    relay.send_to_host(collab::write_relay_msg(refused));
    EXPECT_TRUE(host.saw("collab-host-stopped"));
  }
  start.join();
  ASSERT_TRUE(started.has_value());
  EXPECT_EQ(started->error(),
            "Sorvel could not confirm your account with the session service. Sign in again, then try "
            "hosting online.");
  EXPECT_EQ(host.call("collab_status").value(), R"({"role":"idle","participants":[]})");
  EXPECT_EQ(host.call("collab_host_stop").error(), "You are not hosting a session.");
  EXPECT_EQ(host.events.count("collab-host-stopped"), 1u);
  unsetenv("SORVEL_RELAY_URL");
  std::filesystem::remove_all(root);
}

// The relay opens the room and refuses it in the very next message: the author reads the refusal
// and is not hosting; no invitation to the room is ever given.
TEST(CollabCommands, ARoomTheRelayRefusesRightAfterOpeningItIsAnErrorNotAnInvitation) {
  using collab::testing::RelayStandIn;
  auto root = std::filesystem::temp_directory_path() / ("collab-relay-refused-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  model::Book book;
  book.metadata.title = "Saltmarsh";
  auto created = persistence::create_project_folder(root, "Saltmarsh", book, false);
  ASSERT_TRUE(created.ok());
  RelayStandIn relay(RelayStandIn::Behaviour::RefusesOnceOpen);
  setenv("SORVEL_RELAY_URL", relay.address().c_str(), 1);
  Window host;
  const std::string start =
      R"({"hostName":"Hana","projectPath":")" + created.value().folder.string() + R"(","token":"sign-in"})";
  // Each start races the refusal anew.
  for (int attempt = 1; attempt <= 5; ++attempt) {
    auto started = host.call("collab_host_start", start);
    if (started.ok()) {
      ADD_FAILURE() << "attempt " << attempt << " gave an invitation: " << started.value();
      EXPECT_TRUE(host.call("collab_host_stop").ok());
      continue;
    }
    EXPECT_EQ(started.error(),
              "Sorvel could not confirm your account with the session service. Sign in again, then try "
              "hosting online.")
        << "attempt " << attempt;
    EXPECT_EQ(host.call("collab_status").value(), R"({"role":"idle","participants":[]})")
        << "attempt " << attempt;
  }
  EXPECT_EQ(host.call("collab_host_stop").error(), "You are not hosting a session.");
  unsetenv("SORVEL_RELAY_URL");
  std::filesystem::remove_all(root);
}

// What the relay does right behind the opening, while the start cannot answer yet: a refusal is
// answered in the words of its reason, as the same refusal of the room request is, and the end
// said once. A connection that ends right behind the opening, before the relay answered anything,
// opened no room: the start answers in the words of a relay that could not open one, with no
// session begun nor ended. Either way no invitation, and the role free for the next start.
TEST(CollabCommands, WhatEndsARoomRightAfterItOpenedAnswersTheStartInItsOwnWords) {
  using collab::testing::RelayStandIn;
  auto root = std::filesystem::temp_directory_path() / ("collab-relay-behind-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  model::Book book;
  book.metadata.title = "Brackwater";
  auto created = persistence::create_project_folder(root, "Brackwater", book, false);
  ASSERT_TRUE(created.ok());
  const std::string start =
      R"({"hostName":"Hana","projectPath":")" + created.value().folder.string() + R"(","token":"sign-in"})";
  const struct {
    std::optional<std::string> reason;  // none: the relay connection is lost instead
    const char* words;
  } cases[] = {
      {"full", "That session is full. Ask the host to make room for you."},
      {"auth",
       "Sorvel could not confirm your account with the session service. Sign in again, then try hosting "
       "online."},
      {"closedForRepair",
       "Could not reach that session. Check the code, and that you are online, then try again."},
      {std::nullopt,
       "Could not open an online editing session. The session service may be temporarily unavailable. Try "
       "starting the session again shortly."},
  };
  for (const auto& c : cases) {
    const std::string label = c.reason.value_or("connection lost");
    RelayStandIn relay(c.reason ? RelayStandIn::Behaviour::OpensWhenTold
                                : RelayStandIn::Behaviour::EndsOnceOpen);
    setenv("SORVEL_RELAY_URL", relay.address().c_str(), 1);
    Window host;
    std::optional<Answer> started;
    if (!c.reason) {
      started = host.call("collab_host_start", start);
    } else {
      CollabState& state = *host.app.states().find<CollabState>();
      std::thread starting([&] { started = host.call("collab_host_start", start); });
      relay.wait_for_room_request();
      {
        std::lock_guard held(state.mutex);  // the start cannot answer before this lets go
        relay.open_room();
        relay.send_to_host(RelayStandIn::refusal(*c.reason));
        EXPECT_TRUE(host.saw("collab-host-stopped")) << label;
      }
      starting.join();
    }
    ASSERT_TRUE(started.has_value());
    if (started->ok()) {
      ADD_FAILURE() << label << " gave an invitation: " << started->value();
      EXPECT_TRUE(host.call("collab_host_stop").ok());
      continue;
    }
    EXPECT_EQ(started->error(), c.words) << label;
    EXPECT_EQ(host.call("collab_status").value(), R"({"role":"idle","participants":[]})") << label;
    EXPECT_EQ(host.call("collab_host_stop").error(), "You are not hosting a session.") << label;
    EXPECT_EQ(host.events.count("collab-host-stopped"), c.reason ? 1u : 0u) << label;
    if (!c.reason) {
      RelayStandIn working;
      setenv("SORVEL_RELAY_URL", working.address().c_str(), 1);
      EXPECT_TRUE(host.call("collab_host_start", start).ok()) << label << ", started again";
      EXPECT_TRUE(host.call("collab_host_stop").ok()) << label << ", started again";
      continue;
    }
    RelayStandIn refusing(RelayStandIn::Behaviour::RefusesRoom, *c.reason);
    setenv("SORVEL_RELAY_URL", refusing.address().c_str(), 1);
    EXPECT_EQ(host.call("collab_host_start", start).error(), c.words) << label << ", before the opening";
  }
  unsetenv("SORVEL_RELAY_URL");
  std::filesystem::remove_all(root);
}

}  // namespace sorvel::app
