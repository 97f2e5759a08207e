// Every read runs under the shelf's 6-second deadline in the shelf read class, so a folder that
// does not answer costs the shelf one worker place, never a frozen window.
#include "src/commands/library/shelf.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include "json/text.hpp"
#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/persistence/shelf/shelf_reads.hpp"

namespace sorvel::commands {
namespace {

namespace p = sorvel::persistence;
using namespace std::chrono_literals;

constexpr auto kShelfBudget = 6000ms;

persistence::DeadlineRead status_read(const std::string& path) {
  return [path](const p::ReadDeadline&) -> Result<std::string> { return p::read_shelf_status(path); };
}

std::string status_label(const std::string& path) { return "status:" + path; }

Result<std::string> guarded_status(app::Call& call, const std::string& path) {
  return deadline_read(call, status_label(path), kShelfBudget, p::ReadGateKind::Shelf, status_read(path));
}

// The probe never fails: a path the storage layer refuses (a NUL byte in it) is an unreadable
// book, as in the shelf's list of statuses.
app::Answer shelf_status(app::Call& call) {
  auto project_path = call.arg<std::string>("projectPath");
  return guarded_status(call, project_path);
}

app::Answer shelf_statuses(app::Call& call) {
  auto project_paths = call.arg<std::vector<std::string>>("projectPaths");
  // Each distinct path is read once, the reads started together in byte order of their paths;
  // a path listed twice is answered twice with the one status. The command answers when the
  // last read has.
  std::vector<std::string> distinct = project_paths;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  struct Statuses {
    std::mutex mutex;
    std::vector<std::string> paths;
    std::map<std::string, std::string> by_path;
    std::size_t left = 0;
    app::Call::Later answer;
    void add(const std::string& path, Result<std::string> status) {
      {
        std::lock_guard lock(mutex);
        by_path.emplace(path, status ? std::move(*status) : p::unreadable_shelf_status(status.error()));
      }
      one_done();
    }
    void one_done() {
      std::string out = "[";
      {
        std::lock_guard lock(mutex);
        if (--left != 0) return;
        for (const std::string& listed : paths) {
          if (out.size() > 1) out += ",";
          out += by_path.at(listed);
        }
      }
      answer(out + "]");
    }
  };
  auto statuses = std::make_shared<Statuses>();
  statuses->paths = project_paths;
  statuses->left = distinct.size() + 1;  // and the starting below: with no paths, it answers
  statuses->answer = call.answer_later();
  // Every label is registered before any read runs, so the reads start in byte order.
  std::vector<std::pair<std::string, p::ReadRegistration>> started;
  for (const std::string& path : distinct) {
    auto registration = p::register_deadline_read(status_label(path), kShelfBudget, p::ReadGateKind::Shelf);
    if (!registration) {
      statuses->add(path, std::move(registration).take_error());
      continue;
    }
    started.emplace_back(path, std::move(*registration));
  }
  const p::DeadlineTimer timer = runtime_timer(call);
  for (auto& [path, registration] : started) {
    p::run_registered_read(
        std::move(registration), status_read(path), spawn_read_thread, timer,
        [statuses, path](Result<std::string> status) { statuses->add(path, std::move(status)); });
  }
  statuses->one_done();
  return app::deferred_answer();
}

app::Answer book_counts_for_shelf(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  return deadline_read(call, "counts:" + project_path, kShelfBudget, p::ReadGateKind::Shelf,
                       [project_path](const p::ReadDeadline&) -> Result<std::string> {
                         auto counts = p::read_book_counts(project_path);
                         if (!counts) return std::move(counts).take_error();
                         return json::write_compact(*counts);
                       });
}

}  // namespace

void register_shelf_commands(app::AppContext& app) {
  app::register_command(app, "shelf_status", shelf_status);
  app::register_command(app, "shelf_statuses", shelf_statuses);
  app::register_command(app, "book_counts_for_shelf", book_counts_for_shelf);
}

}  // namespace sorvel::commands
