// writing_page and cancel_writing_page: the book as the editor holds it, typeset through the print
// export in its preview form, and one page of it drawn for the writing room's preview pane.
//
// Typesetting is the slow part, so the last typeset pages of each project are kept by the
// revision the room names them with: asking for the facing page, or paging through the book,
// typesets nothing. A new revision starts from the page facts of the previous one, which spares
// the driver its second pass while pagination holds.
#include "src/commands/writing_pages.hpp"

#include <filesystem>
#include <list>
#include <map>
#include <mutex>

#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/print_commands.hpp"
#include "src/commands/project_support.hpp"
#include "src/domain/print/driver/pdf_export.hpp"
#include "src/domain/print/preview/page_picture.hpp"
#include "src/export/common/base64.hpp"

namespace sorvel::commands {

namespace fs = std::filesystem;

namespace {

using Token = std::shared_ptr<std::atomic<bool>>;

struct Requests {
  std::mutex mutex;
  std::map<std::string, std::weak_ptr<std::atomic<bool>>> tokens;
};

Requests& requests() {
  static Requests registry;
  return registry;
}

// What one typesetting of a project left: its PDF and its page facts, under the revision typeset.
struct TypesetPages {
  std::string revision;
  std::string pdf;
  print::PageFacts facts;
};

// The last typesetting of the few projects previewed most recently; the lock is held while a
// project is typeset, so one revision is typeset once however many pages are asked of it.
class TypesetCache {
 public:
  static constexpr std::size_t kProjects = 4;

  std::mutex mutex;

  const TypesetPages* find(const std::string& project) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->first != project) continue;
      entries_.splice(entries_.begin(), entries_, it);  // most recent first
      return &entries_.front().second;
    }
    return nullptr;
  }
  const TypesetPages& put(const std::string& project, TypesetPages pages) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->first == project) {
        entries_.erase(it);
        break;
      }
    }
    entries_.emplace_front(project, std::move(pages));
    if (entries_.size() > kProjects) entries_.pop_back();
    return entries_.front().second;
  }

 private:
  std::list<std::pair<std::string, TypesetPages>> entries_;
};

TypesetCache& typeset_cache() {
  static TypesetCache cache;
  return cache;
}

constexpr const char* kSuperseded = "Print update superseded";

// One folder spelt two ways ("book", "book/", "./book") is one project.
std::string project_key(const std::string& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  return (ec ? fs::path(path) : absolute).lexically_normal().string();
}

struct PageRequest {
  std::string project;
  std::shared_ptr<const model::Book> book;
  std::string revision;
  std::uint32_t page = 1;
  std::optional<std::string> node_id;
  Token token;
};

// The typeset pages of the request's revision, typeset now unless they are kept.
Result<TypesetPages> typeset(const PageRequest& request) {
  auto& cache = typeset_cache();
  std::lock_guard lock(cache.mutex);
  const std::string key = project_key(request.project);
  const TypesetPages* kept = cache.find(key);
  if (kept && kept->revision == request.revision) return *kept;
  if (request.token->load()) return make_error(kSuperseded);

  auto stored = load_print_project(request.project);
  if (!stored) return std::move(stored).take_error();
  if (stored->book.id != request.book->id) {
    return make_error("Reopen this manuscript before typesetting its pages.");
  }
  release_in_background(std::move(*stored));
  print::PdfExportRequest composing(*request.book, request.project);
  composing.preview = true;
  composing.superseded = request.token;
  if (kept) composing.known_facts = kept->facts;
  auto composed = print::run_pdf_export(composing);
  if (!composed) return std::move(composed).take_error();
  return cache.put(key, TypesetPages{request.revision, std::move(composed->bytes), std::move(composed->facts)});
}

std::string page_record_json(const print::PagePicture& picture, const print::PageFacts& facts) {
  std::string anchors = "{";
  for (const auto& [id, page] : facts.anchor_pages) {
    if (anchors.size() > 1) anchors += ',';
    anchors += json_text(id) + ":" + std::to_string(page);
  }
  anchors += "}";
  const auto mm = [](double pt) { return std::to_string(static_cast<float>(pt * 25.4 / 72.0)); };
  return ObjectText()
      .raw("frameOverflow", "[]")
      .raw("anchorPages", anchors)
      .raw("page", std::to_string(picture.page))
      .raw("count", std::to_string(picture.page_count))
      .raw("width", std::to_string(picture.width_px))
      .raw("widthMm", mm(picture.width_pt))
      .raw("heightMm", mm(picture.height_pt))
      .raw("height", std::to_string(picture.height_px))
      .text("png", exporting::base64_encode(picture.png))
      .raw("items", "[]")
      .text("text", picture.text)
      .raw("glyphs", "[]")
      .raw("regions", "[]")
      .done();
}

Result<std::string> writing_page_job(const PageRequest& request) {
  {
    // Only the check holds the storage lock: the preview composes its own copy of the book.
    auto guard = enter_project(request.project);
    if (!guard) return std::move(guard).take_error();
  }
  if (request.token->load()) return make_error(kSuperseded);
  auto pages = typeset(request);
  if (!pages) return std::move(pages).take_error();
  // The caret's page, where the typesetting noted where that block or section landed.
  std::uint32_t page = request.page;
  if (request.node_id) {
    if (auto found = pages->facts.anchor_pages.find(*request.node_id); found != pages->facts.anchor_pages.end()) {
      page = found->second;
    }
  }
  auto picture = print::draw_pdf_page(pages->pdf, page);
  if (!picture) return std::move(picture).take_error();
  return page_record_json(*picture, pages->facts);
}

app::Answer writing_page(app::Call& call) {
  PageRequest request;
  request.project = path_arg(call, "projectPath");
  request.book = std::make_shared<const model::Book>(call.arg<model::Book>("book"));
  request.page = call.arg<std::uint32_t>("page");
  request.revision = call.arg<std::string>("revision");
  request.node_id = call.optional_arg<std::string>("nodeId");
  (void)call.optional_arg<std::uint64_t>("offset");
  request.token = register_writing_page_request(call.optional_arg<std::string>("requestId"));
  return storage_job(call, [request = std::move(request)] { return writing_page_job(request); });
}

app::Answer cancel_writing_page(app::Call& call) {
  cancel_writing_page_request(call.arg<std::string>("requestId"));
  return app::null_answer();
}

}  // namespace

Token register_writing_page_request(const std::optional<std::string>& id) {
  auto token = std::make_shared<std::atomic<bool>>(false);
  if (!id) return token;
  auto& registry = requests();
  std::lock_guard lock(registry.mutex);
  // Entries of finished requests reach nothing; they go when the map is next written.
  std::erase_if(registry.tokens, [](const auto& entry) { return entry.second.expired(); });
  registry.tokens[*id] = token;
  return token;
}

void cancel_writing_page_request(const std::string& id) {
  auto& registry = requests();
  std::lock_guard lock(registry.mutex);
  auto found = registry.tokens.find(id);
  if (found == registry.tokens.end()) return;
  if (auto token = found->second.lock()) token->store(true);
}

void register_writing_page_commands(app::AppContext& app) {
  app::register_command(app, "writing_page", writing_page);
  app::register_command(app, "cancel_writing_page", cancel_writing_page);
}

}  // namespace sorvel::commands
