// writing_page, writing_chapter_pages, writing_passage_art and cancel_writing_page: the book as
// the editor holds it, typeset through the print export in its preview form; one page of it for
// the writing room with every block's box and glyphs, the pages one chapter covers, and
// pictures of single passages as set.
#include "src/commands/writing/pages/writing_pages.hpp"

#include <map>
#include <mutex>
#include <vector>

#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/commands/writing/pages/page_jobs.hpp"

namespace sorvel::commands {

namespace {

struct Requests {
  std::mutex mutex;
  std::map<std::string, std::weak_ptr<std::atomic<bool>>> tokens;
};

Requests& writing_page_requests() {
  static Requests registry;
  return registry;
}

app::Answer writing_page(app::Call& call) {
  std::string project = path_arg(call, "projectPath");
  auto book = std::make_shared<const model::Book>(call.arg<model::Book>("book"));
  const auto page = call.arg<std::uint32_t>("page");
  std::string revision = call.arg<std::string>("revision");
  std::optional<Caret> caret;
  if (auto node = call.optional_arg<std::string>("nodeId")) caret = Caret{*node, 0};
  if (auto offset = call.optional_arg<std::uint64_t>("offset"); offset && caret) caret->offset = *offset;
  CancelToken token = register_writing_page_request(call.optional_arg<std::string>("requestId"));
  return run_page_job(call.app().runtime(), [=, book = std::move(book)] {
    return writing_page_job(project, book, revision, page, caret, token);
  });
}

app::Answer writing_chapter_pages(app::Call& call) {
  std::string project = path_arg(call, "projectPath");
  auto book = std::make_shared<const model::Book>(call.arg<model::Book>("book"));
  std::string revision = call.arg<std::string>("revision");
  std::string section_id = call.arg<std::string>("sectionId");
  auto node_ids = call.arg<std::vector<std::string>>("nodeIds");
  CancelToken token = register_writing_page_request(call.arg<std::string>("requestId"));
  return run_page_job(call.app().runtime(), [=, book = std::move(book)] {
    return chapter_pages_job(project, book, revision, section_id, node_ids, token);
  });
}

app::Answer writing_passage_art(app::Call& call) {
  std::string project = path_arg(call, "projectPath");
  std::string revision = call.arg<std::string>("revision");
  const auto page = call.arg<std::uint32_t>("page");
  auto ids = call.arg<std::vector<std::string>>("ids");
  CancelToken token = register_writing_page_request(call.arg<std::string>("requestId"));
  // The shared layout is looked up here, so a request that cannot be served never waits for the
  // pool; the job keeps its reference.
  auto layout = passage_art_layout(project, revision);
  if (!layout) return std::move(layout).take_error();
  return run_page_job(call.app().runtime(), [=, layout = std::move(*layout)]() -> Result<std::string> {
    return passage_art_for_page(*layout, page, ids, token);
  });
}

app::Answer cancel_writing_page(app::Call& call) {
  cancel_writing_page_request(call.arg<std::string>("requestId"));
  return app::null_answer();
}

}  // namespace

CancelToken register_writing_page_request(const std::optional<std::string>& id) {
  auto token = std::make_shared<std::atomic<bool>>(false);
  if (!id) return token;
  auto& registry = writing_page_requests();
  std::lock_guard lock(registry.mutex);
  // Entries of finished requests reach nothing; they go when the map is next written.
  std::erase_if(registry.tokens, [](const auto& entry) { return entry.second.expired(); });
  registry.tokens[*id] = token;
  return token;
}

void cancel_writing_page_request(const std::string& id) {
  auto& registry = writing_page_requests();
  std::lock_guard lock(registry.mutex);
  auto found = registry.tokens.find(id);
  if (found == registry.tokens.end()) return;
  if (auto token = found->second.lock()) token->store(true);
}

Result<std::string> run_page_job(app::Runtime& runtime, std::function<Result<std::string>()> job) {
  // A job that stops abnormally answers the runtime's own text, as it comes.
  return runtime.run_blocking<std::string>(std::move(job));
}

void register_writing_page_commands(app::AppContext& app) {
  app::register_command(app, "writing_page", writing_page);
  app::register_command(app, "writing_chapter_pages", writing_chapter_pages);
  app::register_command(app, "writing_passage_art", writing_passage_art);
  app::register_command(app, "cancel_writing_page", cancel_writing_page);
}

}  // namespace sorvel::commands
