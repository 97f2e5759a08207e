// writing_page, writing_chapter_pages and cancel_writing_page: the book as the editor holds it,
// typeset through the print export in its preview form; one page of it drawn for the writing
// room's preview pane, or the pages one chapter covers.
//
// Typesetting is the slow part, so the last typeset pages of each project are kept by the
// revision the room names them with: asking for the facing page, or paging through the book,
// typesets nothing. A new revision starts from the page facts of the previous one, which spares
// the driver its second pass while pagination holds.
#include "src/commands/writing/writing_pages.hpp"

#include <cmath>
#include <filesystem>
#include <list>
#include <map>
#include <mutex>
#include <variant>
#include <vector>

#include "src/app/arguments.hpp"
#include "src/app/command_registry.hpp"
#include "src/commands/print/print_commands.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/export/print/driver/pdf_export.hpp"
#include "src/export/print/preview/page_picture.hpp"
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

  std::shared_ptr<const TypesetPages> find(const std::string& project) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->first != project) continue;
      entries_.splice(entries_.begin(), entries_, it);  // most recent first
      return entries_.front().second;
    }
    return nullptr;
  }
  std::shared_ptr<const TypesetPages> put(const std::string& project, TypesetPages pages) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->first == project) {
        entries_.erase(it);
        break;
      }
    }
    entries_.emplace_front(project, std::make_shared<const TypesetPages>(std::move(pages)));
    if (entries_.size() > kProjects) entries_.pop_back();
    return entries_.front().second;
  }

 private:
  // Shared, so that a job keeps drawing from its pages while a newer revision replaces them.
  std::list<std::pair<std::string, std::shared_ptr<const TypesetPages>>> entries_;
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

// What the typesetting of one request needs: the same for a page and for a chapter.
struct TypesetRequest {
  std::string project;
  std::shared_ptr<const model::Book> book;
  std::string revision;
  Token token;
};

struct PageRequest : TypesetRequest {
  std::uint32_t page = 1;
  std::optional<std::string> node_id;
};

struct ChapterRequest : TypesetRequest {
  std::string section_id;
  std::vector<std::string> node_ids;
};

// The layout the last chapter pages were taken from, which passage pictures are cut from.
struct PassageArtSlot {
  std::mutex mutex;
  std::string project;  // as project_key spells it
  std::string revision;
  std::shared_ptr<const TypesetPages> pages;
};

PassageArtSlot& passage_art_slot() {
  static PassageArtSlot slot;
  return slot;
}

// The typeset pages of the request's revision, typeset now unless they are kept.
Result<std::shared_ptr<const TypesetPages>> typeset(const TypesetRequest& request) {
  auto& cache = typeset_cache();
  std::lock_guard lock(cache.mutex);
  const std::string key = project_key(request.project);
  auto kept = cache.find(key);
  if (kept && kept->revision == request.revision) return kept;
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

// Only the check holds the storage lock: the preview composes its own copy of the book.
Result<std::shared_ptr<const TypesetPages>> checked_typeset(const TypesetRequest& request) {
  {
    auto guard = enter_project(request.project);
    if (!guard) return std::move(guard).take_error();
  }
  if (request.token->load()) return make_error(kSuperseded);
  return typeset(request);
}

std::string anchor_pages_json(const print::PageFacts& facts) {
  std::string anchors = "{";
  for (const auto& [id, page] : facts.anchor_pages) {
    if (anchors.size() > 1) anchors += ',';
    anchors += json_text(id) + ":" + std::to_string(page);
  }
  return anchors + "}";
}

std::string page_record_json(const print::PagePicture& picture, const print::PageFacts& facts) {
  const auto mm = [](double pt) { return std::to_string(static_cast<float>(pt * 25.4 / 72.0)); };
  return ObjectText()
      .raw("frameOverflow", "[]")
      .raw("anchorPages", anchor_pages_json(facts))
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
  auto typeset_pages = checked_typeset(request);
  if (!typeset_pages) return std::move(typeset_pages).take_error();
  const TypesetPages& pages = **typeset_pages;
  // The caret's page, where the typesetting noted where that block or section landed.
  std::uint32_t page = request.page;
  if (request.node_id) {
    if (auto found = pages.facts.anchor_pages.find(*request.node_id); found != pages.facts.anchor_pages.end()) {
      page = found->second;
    }
  }
  auto picture = print::draw_pdf_page(pages.pdf, page);
  if (!picture) return std::move(picture).take_error();
  return page_record_json(*picture, pages.facts);
}

// Text boxes that the text flows around stay; pictures, adjustments of typeset items and boxes
// laid over the text are left out of a chapter's pages, whose text the editor lays over them.
void keep_flowing_text_frames(model::Book& book) {
  auto& objects = book.export_settings.print.page_objects;
  std::erase_if(objects, [](const model::PrintPageObject& object) {
    const auto* text = std::get_if<model::PrintPageText>(&object);
    return !text || (text->wrap != "aboveBelow" && text->wrap != "inline" && text->wrap != "square");
  });
}

// The pages the chapter covers: from where its section starts to the last page one of its
// blocks was recorded on. The composition records the opening page of each section and anchored
// block and the page range of each chapter; the range's end stands for the chapter's later blocks.
std::optional<std::pair<std::uint32_t, std::uint32_t>> chapter_span(const ChapterRequest& request,
                                                                    const print::PageFacts& facts) {
  std::optional<std::uint32_t> first, last;
  const auto on = [](std::optional<std::uint32_t>& bound, std::uint32_t page, bool lower) {
    if (!bound || (lower ? page < *bound : page > *bound)) bound = page;
  };
  for (const auto& id : request.node_ids) {
    if (auto found = facts.anchor_pages.find(id); found != facts.anchor_pages.end()) {
      on(first, found->second, true);
      on(last, found->second, false);
    }
  }
  if (auto start = facts.anchor_pages.find(request.section_id); start != facts.anchor_pages.end()) {
    first = start->second;
  }
  if (!first) return std::nullopt;
  if (!request.node_ids.empty()) {
    if (auto range = facts.chapter_ranges.find("chapter/" + request.section_id); range != facts.chapter_ranges.end()) {
      on(last, range->second.second, false);
    }
  }
  return std::pair{*first, std::max(*first, last.value_or(*first))};
}

std::string float_json(double value) {
  const auto single = static_cast<float>(value);
  return std::isfinite(single) ? std::to_string(single) : "null";
}

Result<std::string> chapter_pages_job(ChapterRequest request) {
  auto book = std::make_shared<model::Book>(*request.book);
  keep_flowing_text_frames(*book);
  request.book = std::move(book);
  auto typeset_pages = checked_typeset(request);
  if (!typeset_pages) return std::move(typeset_pages).take_error();
  const auto& pages = *typeset_pages;
  auto sizes = print::pdf_page_sizes(pages->pdf);
  if (!sizes) return std::move(sizes).take_error();

  auto span = chapter_span(request, pages->facts);
  if (!span) return std::string("[]");  // the passage pictures keep the layout they had
  const auto end = std::min<std::uint32_t>(static_cast<std::uint32_t>(sizes->size()), span->second);
  std::string list = "[";
  for (std::uint32_t page = span->first; page <= end; ++page) {
    if (request.token->load()) return make_error(kSuperseded);
    ObjectText record;
    if (page == span->first) record.raw("anchorPages", anchor_pages_json(pages->facts));
    list += (list.size() > 1 ? "," : "") + record.raw("page", std::to_string(page))
                                              .raw("widthPt", float_json((*sizes)[page - 1].width_pt))
                                              .raw("heightPt", float_json((*sizes)[page - 1].height_pt))
                                              .raw("items", "[]")
                                              .raw("starts", "{}")
                                              .done();
  }
  if (request.token->load()) return make_error(kSuperseded);
  auto& slot = passage_art_slot();
  std::lock_guard lock(slot.mutex);
  slot.project = project_key(request.project);
  slot.revision = request.revision;
  slot.pages = pages;
  return list + "]";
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

app::Answer writing_chapter_pages(app::Call& call) {
  ChapterRequest request;
  request.project = path_arg(call, "projectPath");
  request.book = std::make_shared<const model::Book>(call.arg<model::Book>("book"));
  request.revision = call.arg<std::string>("revision");
  request.section_id = call.arg<std::string>("sectionId");
  request.node_ids = call.arg<std::vector<std::string>>("nodeIds");
  request.token = register_writing_page_request(call.arg<std::string>("requestId"));
  return storage_job(call, [request = std::move(request)] { return chapter_pages_job(request); });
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
  app::register_command(app, "writing_chapter_pages", writing_chapter_pages);
  app::register_command(app, "cancel_writing_page", cancel_writing_page);
}

}  // namespace sorvel::commands
