// Every read runs under the shelf's 6-second deadline in the shelf read class, so a folder that
// does not answer costs the shelf one worker place, never a frozen window.
#include "src/commands/library/shelf.hpp"

#include <algorithm>
#include <future>
#include <map>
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

app::Answer shelf_status(app::Call& call) {
  auto project_path = path_arg(call, "projectPath");
  return guarded_status(call, project_path);
}

app::Answer shelf_statuses(app::Call& call) {
  auto project_paths = call.arg<std::vector<std::string>>("projectPaths");
  // Each distinct path is read once, the reads started together in byte order of their paths;
  // a path listed twice is answered twice with the one status.
  std::vector<std::string> distinct = project_paths;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  std::map<std::string, std::future<Result<std::string>>> reads;
  std::map<std::string, std::string> statuses;
  for (const std::string& path : distinct) {
    // The label is registered here, before the next path's, so the reads start in byte order
    // whatever order their threads run in.
    auto registration = p::register_deadline_read(status_label(path), kShelfBudget, p::ReadGateKind::Shelf);
    if (!registration) {
      statuses.emplace(path, p::unreadable_shelf_status(registration.error()));
      continue;
    }
    try {
      reads.emplace(path,
                    std::async(std::launch::async, [path, started = std::move(*registration)]() mutable {
                      return p::run_registered_read(std::move(started), status_read(path), spawn_read_thread);
                    }));
    } catch (const std::system_error&) {
      // A read that cannot start is that book's failure, never the command's.
      statuses.emplace(path, p::unreadable_shelf_status(p::kStorageUnavailable));
    }
  }
  for (auto& [path, read] : reads) {
    Result<std::string> status = read.get();
    statuses.emplace(path, status ? std::move(*status) : p::unreadable_shelf_status(status.error()));
  }
  std::string out = "[";
  for (const std::string& path : project_paths) {
    if (out.size() > 1) out += ",";
    out += statuses.at(path);
  }
  return out + "]";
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
