// Reads under a deadline, with a manifest.json whose read waits until the test lets it answer.
#include "src/persistence/files/reads/deadline_reads.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <optional>
#include <semaphore>
#include <set>
#include <system_error>
#include <thread>

#include "src/persistence/files/reads/file_reads.hpp"
#include "tests/persistence/projects/project_fixture.hpp"

namespace sorvel::persistence {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void detached(std::function<void()> job) { std::thread(std::move(job)).detach(); }

// A timer of its own thread, as the runtime's would run the callback on one of its tasks.
void thread_timer(std::chrono::milliseconds delay, std::function<void()> callback) {
  std::thread([delay, callback = std::move(callback)] {
    std::this_thread::sleep_for(delay);
    callback();
  }).detach();
}

// The test waits for the answer; a command's task never does.
Result<std::string> wait_for_answer(const std::function<void(ReadDone)>& start) {
  auto promise = std::make_shared<std::promise<Result<std::string>>>();
  auto future = promise->get_future();
  start([promise](Result<std::string> answer) { promise->set_value(std::move(answer)); });
  return future.get();
}

Result<std::string> read_with_deadline(const std::string& label, std::chrono::milliseconds budget,
                                       ReadGateKind kind, DeadlineRead read, const BlockingSpawner& spawn) {
  return wait_for_answer([&](ReadDone done) {
    read_project_with_deadline(label, budget, kind, std::move(read), spawn, thread_timer, std::move(done));
  });
}

Result<std::string> run_registered(ReadRegistration registration, DeadlineRead read,
                                   const BlockingSpawner& spawn) {
  return wait_for_answer([&](ReadDone done) {
    run_registered_read(std::move(registration), std::move(read), spawn, thread_timer, std::move(done));
  });
}

Result<std::string> open_read(const fs::path& folder, std::chrono::milliseconds budget,
                              const std::string& label = "") {
  return read_with_deadline(
      label.empty() ? "open:" + folder.string() : label, budget, ReadGateKind::Open,
      [folder](const ReadDeadline& deadline) -> Result<std::string> {
        auto loaded = open_project_read(std::nullopt, folder, deadline);
        if (!loaded) return std::move(loaded).take_error();
        return loaded->manifest.name;
      },
      detached);
}

// Storage that never answers: a read of a "hung" file waits in the file layer's read hook until
// the test lets storage answer. (A FIFO no longer serves: the layer refuses it before waiting.)
struct HungStorage {
  std::mutex mutex;
  std::condition_variable answered;
  std::set<fs::path> hung;
};
// Never destroyed: a hung worker may still wait on it while the test program exits.
HungStorage& hung_storage() {
  static HungStorage* storage = new HungStorage;
  return *storage;
}
void wait_while_hung(const fs::path& path) {
  HungStorage& storage = hung_storage();
  std::unique_lock lock(storage.mutex);
  storage.answered.wait(lock, [&] { return storage.hung.count(path) == 0; });
}

class DeadlineReads : public testing::ProjectTest {
 protected:
  void SetUp() override {
    testing::ProjectTest::SetUp();
    set_read_hook(&wait_while_hung);
  }
  void TearDown() override {
    set_read_hook(nullptr);
    testing::ProjectTest::TearDown();
  }
  // A project whose manifest.json never answers.
  fs::path hung_project(const std::string& name) {
    const fs::path folder = make_project(name);
    std::lock_guard lock(hung_storage().mutex);
    hung_storage().hung.insert(folder / "manifest.json");
    return folder;
  }
  // Lets the hung reads finish.
  void answer(const fs::path& folder) {
    {
      std::lock_guard lock(hung_storage().mutex);
      hung_storage().hung.erase(folder / "manifest.json");
    }
    hung_storage().answered.notify_all();
  }
  // Waits until the label is free again (the abandoned worker has returned).
  void wait_until_free(const fs::path& folder, const std::string& label = "") {
    for (int i = 0; i < 200; ++i) {
      auto r = open_read(folder, 2000ms, label);
      if (!r.ok() && r.error() == kReadStillWaiting) {
        std::this_thread::sleep_for(10ms);
        continue;
      }
      return;
    }
    FAIL() << "the abandoned read never returned";
  }
};

TEST_F(DeadlineReads, StuckStorageTimesOutAndKeepsItsPlace) {
  const fs::path hung = hung_project("Hung");
  const fs::path fine = make_project("Fine");

  const auto start = std::chrono::steady_clock::now();
  auto first = open_read(hung, 300ms);
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(first.error(), kReadTimedOut);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);

  // The same read is refused at once while the first still hangs; another folder still opens.
  auto again = open_read(hung, 5000ms);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), kReadStillWaiting);
  auto other = open_read(fine, 5000ms);
  ASSERT_TRUE(other.ok()) << other.error();
  EXPECT_EQ(*other, "Fine");

  // A second stuck read takes the last place: a third open waits for its budget and is busy.
  auto second_hung = open_read(hung, 200ms, "open:second");
  EXPECT_EQ(second_hung.error(), kReadTimedOut);
  auto third = open_read(fine, 200ms);
  ASSERT_FALSE(third.ok());
  EXPECT_EQ(third.error(), kStorageBusy);

  // The shelf gate is separate.
  auto shelf = read_with_deadline(
      "metadata:x", 1000ms, ReadGateKind::Shelf,
      [](const ReadDeadline&) -> Result<std::string> { return std::string("shelf"); }, detached);
  EXPECT_TRUE(shelf.ok());

  // Storage answers: both hung workers return (and drop their late results).
  answer(hung);
  wait_until_free(hung);
  wait_until_free(hung, "open:second");
  auto later = open_read(hung, 5000ms);
  ASSERT_TRUE(later.ok()) << later.error();
  EXPECT_EQ(*later, "Hung");
}

// A read holds its label from the moment it starts, before it waits for a place or runs, so
// reads started one after another are registered in that order; a start that is never run gives
// its label back.
TEST_F(DeadlineReads, AReadIsRegisteredWhenItStartsNotWhenItRuns) {
  auto started = register_deadline_read("status:a", 1000ms, ReadGateKind::Shelf);
  ASSERT_TRUE(started.ok()) << started.error();
  auto same = register_deadline_read("status:a", 1000ms, ReadGateKind::Shelf);
  ASSERT_FALSE(same.ok());
  EXPECT_EQ(same.error(), kReadStillWaiting);
  EXPECT_EQ(registered_read_count(ReadGateKind::Shelf), 1u);
  {
    auto dropped = register_deadline_read("status:b", 1000ms, ReadGateKind::Shelf);
    ASSERT_TRUE(dropped.ok());
  }
  EXPECT_EQ(registered_read_count(ReadGateKind::Shelf), 1u);

  auto answer = run_registered(
      std::move(*started), [](const ReadDeadline&) -> Result<std::string> { return std::string("read"); },
      detached);
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(*answer, "read");
  for (int i = 0; i < 200 && registered_read_count(ReadGateKind::Shelf) != 0; ++i)
    std::this_thread::sleep_for(5ms);
  EXPECT_EQ(registered_read_count(ReadGateKind::Shelf), 0u);
}

TEST_F(DeadlineReads, LateResultsAndFailuresOfTheWorker) {
  auto late = read_with_deadline(
      "late", 100ms, ReadGateKind::Shelf,
      [](const ReadDeadline&) -> Result<std::string> {
        std::this_thread::sleep_for(150ms);
        return std::string("too late");
      },
      detached);
  EXPECT_EQ(late.error(), kReadTimedOut);
  auto thrown = read_with_deadline(
      "thrown", 1000ms, ReadGateKind::Settings,
      [](const ReadDeadline&) -> Result<std::string> { throw std::runtime_error("disk on fire"); }, detached);
  EXPECT_EQ(thrown.error(), "Project read failed: disk on fire");
}

// A worker or a deadline timer the system cannot start is "no place at all": the read answers so
// before the call returns, and its label and place are given back, so the class keeps both its
// places for the next reads.
TEST_F(DeadlineReads, AWorkerOrTimerThatCannotStartGivesItsLabelAndPlaceBack) {
  auto no_thread = [](auto&&...) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  auto read = [](const ReadDeadline&) -> Result<std::string> { return std::string("read"); };
  struct Case {
    const char* failing;
    BlockingSpawner spawn;
    DeadlineTimer timer;
  };
  for (const Case& c : {Case{"worker", no_thread, thread_timer}, Case{"timer", detached, no_thread}}) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      std::optional<Result<std::string>> refused;
      EXPECT_NO_THROW(read_project_with_deadline("status:no-thread", 1000ms, ReadGateKind::Shelf, read,
                                                 c.spawn, c.timer,
                                                 [&](Result<std::string> r) { refused = std::move(r); }))
          << c.failing;
      EXPECT_EQ(!refused        ? "(no answer)"
                : refused->ok() ? "(read)"
                                : refused->error(),
                "PROJECT_IO_BUSY: Project storage is unavailable.")
          << c.failing;
      auto again = register_deadline_read("status:no-thread", 1000ms, ReadGateKind::Shelf);
      EXPECT_TRUE(again.ok()) << c.failing << ": " << again.error();
    }
  }
  auto answered = read_with_deadline("status:no-thread", 1000ms, ReadGateKind::Shelf, read, detached);
  ASSERT_TRUE(answered.ok()) << answered.error();
  EXPECT_EQ(*answered, "read");
}

// `sorvel invoke` answers a timed-out read and exits while its worker still waits on storage;
// when storage answers during the exit, after the static destructors ran, the worker must still
// find its gate whole. The child program runs alone, so the gates are made inside it.
TEST(DeadlineReadsAtExit, AWorkerReturningDuringExitFindsItsGate) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        static auto* storage_answers = new std::binary_semaphore(0);
        static auto* worker_finished = new std::binary_semaphore(0);
        // Registered before the gates exist, so it runs after their destructors.
        std::atexit([] {
          storage_answers->release();
          (void)worker_finished->try_acquire_for(5s);
        });
        struct SignalsWhenGone {
          ~SignalsWhenGone() { worker_finished->release(); }
        };
        auto held_by_worker = std::make_shared<SignalsWhenGone>();
        auto r = read_with_deadline(
            "exit", 50ms, ReadGateKind::Shelf,
            [held_by_worker](const ReadDeadline&) -> Result<std::string> {
              storage_answers->acquire();
              return std::string("late");
            },
            detached);
        held_by_worker.reset();
        std::exit(!r.ok() && r.error() == kReadTimedOut ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

// A unique label is the kind, ":" and a random version-4 UUID in its hyphenated lower-case form.
TEST(DeadlineReadLabels, AreTheKindAndANewUuid) {
  const std::string first = unique_read_label("recent-projects");
  const std::string second = unique_read_label("recent-projects");
  EXPECT_NE(first, second);
  for (const std::string& label : {first, second}) {
    ASSERT_EQ(label.size(), std::string("recent-projects:").size() + 36) << label;
    EXPECT_EQ(label.rfind("recent-projects:", 0), 0u) << label;
    const std::string uuid = label.substr(label.size() - 36);
    for (std::size_t i = 0; i < uuid.size(); ++i) {
      const char c = uuid[i];
      if (i == 8 || i == 13 || i == 18 || i == 23)
        EXPECT_EQ(c, '-') << label;
      else
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << label;
    }
    EXPECT_EQ(uuid[14], '4') << label;
    EXPECT_NE(std::string("89ab").find(uuid[19]), std::string::npos) << label;
  }
}

TEST_F(DeadlineReads, OpeningBudgets) {
  const auto now_ms = [] {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
  };
  EXPECT_EQ(*open_read_budget(std::nullopt), 10000ms);
  EXPECT_EQ(*open_read_budget(now_ms() + 30000), 10000ms);
  const auto three = *open_read_budget(now_ms() + 3000);
  EXPECT_GT(three, 2900ms);
  EXPECT_LE(three, 3000ms);
  auto past = open_read_budget(now_ms() - 1);
  ASSERT_FALSE(past.ok());
  EXPECT_EQ(past.error(), kOpeningExpired);
}

TEST_F(DeadlineReads, OpenReadAnswersAndProbes) {
  const fs::path folder = make_project();
  ReadDeadline token;
  token.deadline = std::chrono::steady_clock::now() + 5s;
  testing::write_text(root() / "a-file", "x");
  auto file = open_project_read(std::nullopt, root() / "a-file", token);
  EXPECT_EQ(file.error(), "PROJECT_IS_FILE");
  // Another kind of entry is no file: the store answers for it.
  ASSERT_EQ(::mkfifo((root() / "a-pipe").c_str(), 0600), 0);
  auto pipe = open_project_read(std::nullopt, root() / "a-pipe", token);
  ASSERT_FALSE(pipe);
  EXPECT_EQ(pipe.error(), "Not a directory (os error 20)");

  // A folder without manifest fails in the load, with the loader's text.
  fs::create_directories(root() / "empty");
  auto empty = open_project_read(std::nullopt, root() / "empty", token);
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().substr(0, 10), "IO error: ");

  // Missing markers are no failure; an unreadable book file is.
  ASSERT_TRUE(open_project_read(root() / "data", folder, token).ok());
  EXPECT_TRUE(fs::exists(root() / "data" / "recent_projects.json"));
  fs::permissions(folder / "book.json", fs::perms::none);
  if (::access((folder / "book.json").c_str(), R_OK) != 0) {
    auto unreadable = open_project_read(std::nullopt, folder, token);
    ASSERT_FALSE(unreadable.ok());
    EXPECT_EQ(unreadable.error().substr(0, 10), "IO error: ");
  }
  fs::permissions(folder / "book.json", fs::perms::owner_read | fs::perms::owner_write);

  // The draft and edition settling runs with no record to settle too: its path checks end the
  // read, here for a `drafts` that is a file where the drafts folder belongs.
  testing::write_text(folder / "drafts", "not a folder");
  auto drafts = open_project_read(std::nullopt, folder, token);
  ASSERT_FALSE(drafts.ok());
  EXPECT_EQ(drafts.error(), "Invalid manifest: Project path 'drafts' has the wrong file type");
  fs::remove(folder / "drafts");
  ASSERT_TRUE(open_project_read(std::nullopt, folder, token).ok());

  token.cancelled->store(true);
  EXPECT_EQ(open_project_read(std::nullopt, folder, token).error(), kReadTimedOut);
}

}  // namespace
}  // namespace sorvel::persistence
