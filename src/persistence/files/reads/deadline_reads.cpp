#include "src/persistence/files/reads/deadline_reads.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <deque>
#include <limits>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

#include "src/persistence/drafts/draft_operations.hpp"
#include "src/persistence/drafts/drafts_store.hpp"
#include "src/persistence/editions/derived_edition_save.hpp"
#include "src/persistence/editions/derived_editions_file.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/projects/project_files.hpp"
#include "src/persistence/projects/project_paths.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"
#include "src/persistence/settings/recent_projects.hpp"
#include "src/persistence/suggestion_store/suggestion_store.hpp"

namespace sorvel::persistence {

struct PendingRead;

// The places of a kind are counted here, not by a semaphore: a read waiting for one is queued
// and its command's task goes on, so waiting holds no thread.
struct ProjectReadGate {
  explicit ProjectReadGate(std::ptrdiff_t places) : free_places(places) {}
  std::mutex mutex;
  std::set<std::string> pending;
  std::mutex places_mutex;
  std::ptrdiff_t free_places;
  std::deque<std::shared_ptr<PendingRead>> waiting;
};

// One read from its start to its answer.
struct PendingRead {
  enum class Stage { Waiting, Running, Answered };
  std::mutex mutex;
  Stage stage = Stage::Waiting;
  ProjectReadGate* gate = nullptr;
  std::string label;
  ReadDeadline token;
  DeadlineRead read;
  BlockingSpawner spawn;
  ReadDone done;
};

namespace {

using Clock = std::chrono::steady_clock;

// The gates are never destroyed: a worker that storage left hanging may return while the
// process exits, after the static destructors ran, and must still find its gate whole.
ProjectReadGate& gate_of(ReadGateKind kind) {
  static ProjectReadGate* shelf = new ProjectReadGate(2);
  static ProjectReadGate* open = new ProjectReadGate(2);
  static ProjectReadGate* settings = new ProjectReadGate(1);
  switch (kind) {
    case ReadGateKind::Shelf:
      return *shelf;
    case ReadGateKind::Open:
      return *open;
    case ReadGateKind::Settings:
      break;
  }
  return *settings;
}

void unregister(ProjectReadGate& gate, const std::string& label) {
  std::lock_guard lock(gate.mutex);
  gate.pending.erase(label);
}

// The read's one answer; later ones (a late worker, a late timer) are dropped.
void answer(PendingRead& read, Result<std::string> result) {
  ReadDone done;
  {
    std::lock_guard lock(read.mutex);
    if (read.stage == PendingRead::Stage::Answered) return;
    read.stage = PendingRead::Stage::Answered;
    done = std::move(read.done);
  }
  read.token.cancelled->store(true);
  if (done) done(std::move(result));
}

void give_back_place(ProjectReadGate& gate);

// Runs the read on a worker that owns its label and its place until it ends.
void start_worker(const std::shared_ptr<PendingRead>& pending) {
  ProjectReadGate& gate = *pending->gate;
  auto work = [pending]() {
    ProjectReadGate& gate = *pending->gate;
    const ReadDeadline token = pending->token;
    std::optional<Result<std::string>> result;
    try {
      if (auto early = check_read_deadline(token); !early) {
        result.emplace(std::move(early).take_error());
      } else {
        Result<std::string> read = pending->read(token);
        if (auto late = check_read_deadline(token); !late)
          result.emplace(std::move(late).take_error());
        else
          result.emplace(std::move(read));
      }
    } catch (const std::exception& e) {
      result.emplace(make_error(std::string("Project read failed: ") + e.what()));
    } catch (...) {
      result.emplace(make_error("Project read failed: the read stopped unexpectedly"));
    }
    unregister(gate, pending->label);
    give_back_place(gate);
    answer(*pending, std::move(*result));
  };
  try {
    pending->spawn(std::move(work));
  } catch (const std::system_error&) {
    // No worker could be started: the label and the place go back at once.
    unregister(gate, pending->label);
    give_back_place(gate);
    answer(*pending, make_error(kStorageUnavailable));
  }
}

// A read that still waits takes the place; false when its deadline already answered it.
bool take_place(const std::shared_ptr<PendingRead>& pending) {
  {
    std::lock_guard lock(pending->mutex);
    if (pending->stage != PendingRead::Stage::Waiting) return false;
    pending->stage = PendingRead::Stage::Running;
  }
  start_worker(pending);
  return true;
}

// A place comes free: the longest-waiting read still waiting takes it.
void give_back_place(ProjectReadGate& gate) {
  for (;;) {
    std::shared_ptr<PendingRead> next;
    {
      std::lock_guard lock(gate.places_mutex);
      if (gate.waiting.empty()) {
        ++gate.free_places;
        return;
      }
      next = std::move(gate.waiting.front());
      gate.waiting.pop_front();
    }
    if (take_place(next)) return;
  }
}

// The command's deadline: a read still waiting for a place is busy (it leaves the queue and gives
// its label back), a running one timed out and left to its worker.
void reach_deadline(PendingRead& read) {
  PendingRead::Stage stage;
  {
    std::lock_guard lock(read.mutex);
    stage = read.stage;
    if (stage == PendingRead::Stage::Waiting) read.stage = PendingRead::Stage::Running;  // no place now
  }
  if (stage == PendingRead::Stage::Answered) return;
  if (stage == PendingRead::Stage::Waiting) {
    ProjectReadGate& gate = *read.gate;
    {
      std::lock_guard lock(gate.places_mutex);
      std::erase_if(gate.waiting,
                    [&](const std::shared_ptr<PendingRead>& queued) { return queued.get() == &read; });
    }
    unregister(gate, read.label);
    answer(read, make_error(kStorageBusy));
    return;
  }
  answer(read, make_error(kReadTimedOut));
}

// A path check of the settling routines, under the storage lock as they run it.
Result<void> check_paths_locked(const std::filesystem::path& project,
                                Result<void> (*check)(const std::filesystem::path&)) {
  StorageGuard guard = storage_lock();
  return check(project);
}

bool is_not_found(const ProjectError& error) {
  return error.kind == ProjectErrorKind::Io && error.message.find("(os error 2)") != std::string::npos;
}

}  // namespace

std::string unique_read_label(const std::string& kind) { return kind + ":" + new_uuid_v4(); }

Result<void> check_read_deadline(const ReadDeadline& deadline) {
  if (deadline.cancelled->load() || Clock::now() >= deadline.deadline) return make_error(kReadTimedOut);
  return {};
}

ReadRegistration::ReadRegistration(ReadRegistration&& other) noexcept
    : gate_(std::exchange(other.gate_, nullptr)),
      label_(std::move(other.label_)),
      deadline_(other.deadline_) {}

ReadRegistration::~ReadRegistration() {
  if (gate_ != nullptr) unregister(*gate_, label_);
}

Result<ReadRegistration> register_deadline_read(const std::string& label, std::chrono::milliseconds budget,
                                                ReadGateKind kind) {
  const Clock::time_point wait_deadline = Clock::now() + budget;
  ProjectReadGate& gate = gate_of(kind);
  std::lock_guard lock(gate.mutex);
  if (gate.pending.size() >= kMaxPendingReads || gate.pending.count(label) != 0) {
    return make_error(kReadStillWaiting);
  }
  gate.pending.insert(label);
  return ReadRegistration(&gate, label, wait_deadline);
}

std::size_t registered_read_count(ReadGateKind kind) {
  ProjectReadGate& gate = gate_of(kind);
  std::lock_guard lock(gate.mutex);
  return gate.pending.size();
}

void read_project_with_deadline(const std::string& label, std::chrono::milliseconds budget, ReadGateKind kind,
                                DeadlineRead read, const BlockingSpawner& spawn, const DeadlineTimer& timer,
                                ReadDone done) {
  auto registration = register_deadline_read(label, budget, kind);
  if (!registration) return done(std::move(registration).take_error());
  run_registered_read(std::move(*registration), std::move(read), spawn, timer, std::move(done));
}

void run_registered_read(ReadRegistration registration, DeadlineRead read, const BlockingSpawner& spawn,
                         const DeadlineTimer& timer, ReadDone done) {
  auto pending = std::make_shared<PendingRead>();
  pending->gate = registration.gate_;
  pending->label = registration.label_;
  pending->token.deadline = registration.deadline_;
  pending->read = std::move(read);
  pending->spawn = spawn;
  pending->done = std::move(done);
  // From here the read owns the label: its worker, or its deadline while it waits, gives it back.
  registration.gate_ = nullptr;

  const auto left = std::chrono::ceil<std::chrono::milliseconds>(pending->token.deadline - Clock::now());
  try {
    timer(std::max(left, std::chrono::milliseconds(0)), [pending] { reach_deadline(*pending); });
  } catch (const std::system_error&) {
    // No timer could be started: as with no worker, the label goes back at once (no place is taken yet).
    unregister(*pending->gate, pending->label);
    answer(*pending, make_error(kStorageUnavailable));
    return;
  }

  ProjectReadGate& gate = *pending->gate;
  bool place = false;
  {
    std::lock_guard lock(gate.places_mutex);
    if (gate.free_places > 0) {
      --gate.free_places;
      place = true;
    } else {
      gate.waiting.push_back(pending);
    }
  }
  if (place && !take_place(pending)) give_back_place(gate);
}

Result<std::chrono::milliseconds> open_read_budget(std::optional<std::uint64_t> deadline_unix_ms) {
  constexpr std::chrono::milliseconds kLongest(10'000);
  if (!deadline_unix_ms) return kLongest;
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  if (since_epoch.count() < 0) return make_error("The system clock is set before 1970.");
  const auto now_ms =
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
  if (now_ms >= *deadline_unix_ms) return make_error(kOpeningExpired);
  const std::uint64_t left = *deadline_unix_ms - now_ms;
  if (left < static_cast<std::uint64_t>(kLongest.count())) return std::chrono::milliseconds(left);
  return kLongest;
}

Result<void> probe_project_file(const fs::path& folder, const std::string& name,
                                const ReadDeadline& deadline) {
  if (auto r = check_read_deadline(deadline); !r) return r;
  auto resolved = resolve_project_child_path(folder, name, ChildKind::File);
  if (!resolved) {
    if (is_not_found(resolved.error())) return check_read_deadline(deadline);
    return make_error(resolved.error_text());
  }
  // A FIFO or a device in the file's place is refused here, before anything waits on it. Its
  // bytes are passed over, not kept, so a file of any size is read to its end.
  OpenOutcome opened = open_for_reading(*resolved, Links::Refuse, std::numeric_limits<std::uint64_t>::max());
  if (opened.problem == OpenProblem::Missing) return check_read_deadline(deadline);
  if (opened.problem == OpenProblem::System) return make_error("IO error: " + os_error_text(opened.error));
  if (opened.problem != OpenProblem::None)
    return make_error("IO error: " +
                      open_problem_text(*resolved, opened.problem, opened.error, FileKind::Book));
  std::array<char, 8192> piece;
  for (;;) {
    const ssize_t got = ::read(opened.file.fd(), piece.data(), piece.size());
    if (got > 0) continue;
    if (got == 0) break;
    if (errno == EINTR) continue;
    return make_error("IO error: " + os_error_text(errno));
  }
  return check_read_deadline(deadline);
}

Result<LoadedProject> open_project_read(const std::optional<fs::path>& recent_folder, const fs::path& path,
                                        const ReadDeadline& deadline, const BookReader* reader) {
  auto info = followed_metadata(path);
  // Only a regular file is a file here; any other entry goes on and fails as the store says.
  if (info && info->has_value() && S_ISREG((*info)->st_mode)) return make_error("PROJECT_IS_FILE");
  if (auto r = check_read_deadline(deadline); !r) return std::move(r).take_error();

  auto manifest = resolve_project_files(path);
  if (!manifest) {
    const ProjectError& error = manifest.error();
    if ((error.kind == ProjectErrorKind::Io && !is_not_found(error)) ||
        error.kind == ProjectErrorKind::AlreadyExists) {
      return make_error(manifest.error_text());
    }
  } else {
    for (const std::string& name : {manifest->book_file, manifest->styles_file}) {
      if (auto r = probe_project_file(path, name, deadline); !r) return std::move(r).take_error();
    }
  }
  for (const char* marker : {".branch-recovery.json", ".derived-editions-transaction.json",
                             ".drafts-transaction.json", ".session-suggestions-transaction/journal.json",
                             ".session-suggestions-recovered", "suggestions.json"}) {
    (void)probe_project_file(path, marker, deadline);
    if (auto r = check_read_deadline(deadline); !r) return std::move(r).take_error();
  }
  if (auto r = check_read_deadline(deadline); !r) return std::move(r).take_error();

  if (auto r = check_read_deadline(deadline); !r) return std::move(r).take_error();
  if (auto r = check_pending_recoveries(path); !r) return std::move(r).take_error();
  // An interrupted derived-edition save and then an interrupted draft switch are settled before
  // the book is read, so a book never opens halfway through one. With no record there is nothing
  // to settle, but the settling's path checks still hold and end the read. Their suggestion gate
  // does not run then: a recovered suggestion store refuses until the book is reopened, and this
  // read is that reopening (it settles the store below). A folder that is not there skips both,
  // so that the loader's own error reports it.
  const auto folder = followed_metadata(path);
  const bool folder_there = folder && folder->has_value();
  auto record_exists = [&](std::string_view name) {
    auto record = followed_metadata(path / std::string(name));
    return record && record->has_value();
  };
  if (auto r = check_read_deadline(deadline); !r) return std::move(r).take_error();
  if (folder_there) {
    auto r = record_exists(kDerivedEditionTransactionFile)
                 ? settle_pending_derived_edition_save(path)
                 : check_paths_locked(path, check_derived_edition_paths);
    if (!r) return std::move(r).take_error();
  }
  if (auto r = check_read_deadline(deadline); !r) return std::move(r).take_error();
  if (folder_there) {
    auto r = record_exists(kDraftTransactionFile) ? recover_draft_transaction(path)
                                                  : check_paths_locked(path, check_draft_paths);
    if (!r) return std::move(r).take_error();
  }

  if (auto r = check_read_deadline(deadline); !r) return std::move(r).take_error();
  StorageGuard guard = storage_lock();
  if (auto r = check_read_deadline(deadline); !r) return std::move(r).take_error();
  auto loaded = load_project(path, reader);
  if (!loaded) return make_error(loaded.error_text());

  if (auto r = check_read_deadline(deadline); !r) return std::move(r).take_error();
  bool branch_copy = loaded->book.metadata.experimental_branch.has_value();
  if (!branch_copy) {
    auto canonical = canonical_path(path);
    if (canonical) {
      auto parent = parent_of(*canonical);
      if (parent) {
        auto binding = followed_metadata(*parent / "branch.json");
        branch_copy = binding && binding->has_value();
      }
    }
  }
  if (branch_copy) {
    if (auto r = check_branch_state(path); !r) return std::move(r).take_error();
  }

  if (auto r = check_read_deadline(deadline); !r) return std::move(r).take_error();
  if (recent_folder) {
    (void)update_recent_projects(*recent_folder, path, loaded->manifest, kRecentProjectsLimit);
  }
  if (auto r = check_read_deadline(deadline); !r) return std::move(r).take_error();
  if (auto r = settle_suggestion_recovery_on_open(path, deadline); !r) return std::move(r).take_error();
  return std::move(*loaded);
}

}  // namespace sorvel::persistence
