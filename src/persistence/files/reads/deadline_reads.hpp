// Reads of project folders under a deadline. Book folders may lie on storage that answers
// slowly or never (network shares, sleeping disks); the read runs on a worker of the blocking
// pool and the command waits only until its deadline. A read storage has not answered keeps
// its label and its place until it returns, so repeating the request cannot pile up workers.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "json/result.hpp"
#include "src/persistence/projects/project_store.hpp"

namespace sorvel::persistence {

// Shelf and Open admit two reads at once, Settings one.
enum class ReadGateKind { Shelf, Open, Settings };

struct ReadDeadline {
  std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
  std::chrono::steady_clock::time_point deadline;
};

inline constexpr const char* kReadTimedOut =
    "PROJECT_UNAVAILABLE: The project folder did not respond in time.";
inline constexpr const char* kReadStillWaiting =
    "PROJECT_IO_BUSY: A project read is still waiting for storage.";
inline constexpr const char* kStorageBusy =
    "PROJECT_IO_BUSY: Project storage is still busy. Try again when it responds.";
// No worker place can be had at all: the system could not start one (or the read's timer).
inline constexpr const char* kStorageUnavailable = "PROJECT_IO_BUSY: Project storage is unavailable.";
inline constexpr const char* kOpeningExpired = "PROJECT_UNAVAILABLE: The project opening request expired.";
inline constexpr std::size_t kMaxPendingReads = 256;

// A label no other read carries, for reads that never share a place: the kind, ":" and a new
// random version-4 UUID.
std::string unique_read_label(const std::string& kind);

// Fails with the timeout text once the waiting command gave up or the deadline has passed.
Result<void> check_read_deadline(const ReadDeadline& deadline);

// Hands a job to the pool for blocking work.
using BlockingSpawner = std::function<void(std::function<void()>)>;

// The read answers compact JSON text or an error text.
using DeadlineRead = std::function<Result<std::string>(const ReadDeadline&)>;

// Runs a callback once a delay has passed (the runtime's timers); it must not run it in the call.
// It throws std::system_error when it cannot start: the read then answers as with no worker.
using DeadlineTimer = std::function<void(std::chrono::milliseconds delay, std::function<void()> callback)>;

// Takes the answer of a read: called once, from a worker, from the timer, or (for a read refused
// at its start) before the call that started it returns.
using ReadDone = std::function<void(Result<std::string>)>;

struct ProjectReadGate;

// A read's label held in its class's registry, from the moment the read starts until its worker
// ends. Dropped before it was run, it gives the label back.
class ReadRegistration {
 public:
  ReadRegistration(ReadRegistration&& other) noexcept;
  ReadRegistration& operator=(ReadRegistration&&) = delete;
  ReadRegistration(const ReadRegistration&) = delete;
  ~ReadRegistration();

 private:
  ReadRegistration(ProjectReadGate* gate, std::string label, std::chrono::steady_clock::time_point deadline)
      : gate_(gate), label_(std::move(label)), deadline_(deadline) {}
  friend Result<ReadRegistration> register_deadline_read(const std::string& label,
                                                         std::chrono::milliseconds budget, ReadGateKind kind);
  friend void run_registered_read(ReadRegistration registration, DeadlineRead read,
                                  const BlockingSpawner& spawn, const DeadlineTimer& timer, ReadDone done);
  ProjectReadGate* gate_;
  std::string label_;
  std::chrono::steady_clock::time_point deadline_;
};

// Starts a read: its deadline counts from here, and its label is registered at once (refused with
// the busy-key text while the label is registered or 256 labels of the class are). Callers that
// start many reads register them in the order the reads are to start.
Result<ReadRegistration> register_deadline_read(const std::string& label, std::chrono::milliseconds budget,
                                                ReadGateKind kind);

// Runs the read once a worker place is free and answers `done` with its result, or with the busy
// or timeout text when the registration's deadline comes first. Returns at once: no thread
// waits for the place or for the worker.
void run_registered_read(ReadRegistration registration, DeadlineRead read, const BlockingSpawner& spawn,
                         const DeadlineTimer& timer, ReadDone done);

// Both steps at once.
void read_project_with_deadline(const std::string& label, std::chrono::milliseconds budget, ReadGateKind kind,
                                DeadlineRead read, const BlockingSpawner& spawn, const DeadlineTimer& timer,
                                ReadDone done);

// How many labels of the class are registered now (for tests that hold reads).
std::size_t registered_read_count(ReadGateKind kind);

// The budget of an open: 10 s, or the time left before `deadline_unix_ms` when that is less.
Result<std::chrono::milliseconds> open_read_budget(std::optional<std::uint64_t> deadline_unix_ms);

// Reads a project file once so that slow storage must deliver it within the budget.
Result<void> probe_project_file(const std::filesystem::path& folder, const std::string& name,
                                const ReadDeadline& deadline);

// The read behind open_project: probes, recoveries, the load, and the recent list (when its
// folder is given; a failure there is ignored).
Result<LoadedProject> open_project_read(const std::optional<std::filesystem::path>& recent_folder,
                                        const std::filesystem::path& path, const ReadDeadline& deadline,
                                        const BookReader* reader = nullptr);

}  // namespace sorvel::persistence
