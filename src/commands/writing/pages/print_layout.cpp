// Typesetting is the slow part, so the last typeset pages of each project are kept by the
// revision the room names them with: asking for the facing page, or paging through the book,
// typesets nothing. A new revision starts from the page facts of the previous one, which spares
// the driver its second pass while pagination holds.
#include "src/commands/writing/pages/print_layout.hpp"

#include <filesystem>
#include <list>
#include <mutex>

#include "json/text.hpp"
#include "src/commands/print/print_commands.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/persistence/projects/project_error.hpp"
#include "src/persistence/projects/project_store.hpp"

namespace sorvel::commands {

namespace fs = std::filesystem;

namespace {

// The last layouts of the few projects shown most recently; the lock is held while a project
// is typeset, so one revision is typeset once however many pages are asked of it.
class LayoutCache {
 public:
  static constexpr std::size_t kProjects = 4;

  std::mutex mutex;

  std::shared_ptr<const PrintLayout> find(const std::string& project) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if ((*it)->project != project) continue;
      entries_.splice(entries_.begin(), entries_, it);  // most recent first
      return entries_.front();
    }
    return nullptr;
  }
  std::shared_ptr<const PrintLayout> put(PrintLayout layout) {
    // A layout let go holds a whole book: it is taken apart away from the answer.
    std::list<std::shared_ptr<const PrintLayout>> gone;
    for (auto it = entries_.begin(); it != entries_.end();) {
      const auto next = std::next(it);
      if ((*it)->project == layout.project) gone.splice(gone.end(), entries_, it);
      it = next;
    }
    entries_.push_front(std::make_shared<const PrintLayout>(std::move(layout)));
    if (entries_.size() > kProjects) gone.splice(gone.end(), entries_, std::prev(entries_.end()));
    release_in_background(std::move(gone));
    return entries_.front();
  }

 private:
  // Shared, so that a job keeps reading its layout while a newer revision replaces it.
  std::list<std::shared_ptr<const PrintLayout>> entries_;
};

LayoutCache& layout_cache() {
  static LayoutCache cache;
  return cache;
}

struct PassageArtSlot {
  std::mutex mutex;
  std::shared_ptr<const PrintLayout> layout;
};

PassageArtSlot& passage_art_slot() {
  static PassageArtSlot slot;
  return slot;
}

}  // namespace

std::string project_key(const std::string& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  std::string key = (ec ? fs::path(path) : absolute).lexically_normal().string();
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

Result<void> check_print_update_superseded(const std::atomic<bool>& token) {
  if (token.load()) return make_error(kPrintSuperseded);
  return {};
}

namespace {

// A layout of the whole book, or with `partial`, possibly of the edited chapter alone.
Result<std::shared_ptr<const PrintLayout>> obtain_layout(const std::string& project,
                                                         std::shared_ptr<const model::Book> book,
                                                         const std::string& revision,
                                                         const CancelToken& token, bool partial) {
  // Only the checks hold the storage lock: the preview composes its own copy of the book.
  {
    auto guard = enter_project(project);
    if (!guard) return std::move(guard).take_error();
    if (auto ok = check_print_update_superseded(*token); !ok) return std::move(ok).take_error();
    if (auto state = persistence::companion_book_state(project, *book); !state)
      return make_error(persistence::format_project_error(state.error()));
  }
  auto& cache = layout_cache();
  std::lock_guard lock(cache.mutex);
  const std::string key = project_key(project);
  auto kept = cache.find(key);
  if (kept && kept->revision == revision && (partial || !kept->window)) return kept;
  if (auto ok = check_print_update_superseded(*token); !ok) return std::move(ok).take_error();

  auto stored = load_print_project(project);
  if (!stored) return std::move(stored).take_error();
  if (stored->book.id != book->id) return make_error("Reopen this manuscript before typesetting its pages.");
  release_in_background(std::move(*stored));
  print::PdfExportRequest composing(*book, project);
  composing.preview = true;
  composing.superseded = token;
  if (kept) composing.known_facts = kept->facts;
  if (kept && partial) composing.window_base = kept->base;
  auto composed = print::run_pdf_export(composing);
  if (!composed) return std::move(composed).take_error();
  if (auto ok = check_print_update_superseded(*token); !ok) return std::move(ok).take_error();
  const auto count = static_cast<std::uint32_t>(composed->facts.page_labels.size());
  return cache.put(PrintLayout{key, revision, std::move(composed->bytes), std::move(composed->regions),
                               std::move(composed->facts), std::move(composed->frame_overflows), count,
                               composed->window, std::move(composed->base)});
}

}  // namespace

Result<std::shared_ptr<const PrintLayout>> obtain_print_layout(const std::string& project,
                                                               std::shared_ptr<const model::Book> book,
                                                               const std::string& revision,
                                                               const CancelToken& token) {
  return obtain_layout(project, std::move(book), revision, token, false);
}

Result<std::shared_ptr<const PrintLayout>> obtain_writing_layout(const std::string& project,
                                                                 std::shared_ptr<const model::Book> book,
                                                                 const std::string& revision,
                                                                 const CancelToken& token) {
  return obtain_layout(project, std::move(book), revision, token, true);
}

void keep_passage_art_layout(std::shared_ptr<const PrintLayout> layout) {
  auto& slot = passage_art_slot();
  std::lock_guard lock(slot.mutex);
  slot.layout = std::move(layout);
}

Result<std::shared_ptr<const PrintLayout>> passage_art_layout(const std::string& project,
                                                              const std::string& revision) {
  auto& slot = passage_art_slot();
  std::lock_guard lock(slot.mutex);
  if (!slot.layout || slot.layout->project != project_key(project) || slot.layout->revision != revision)
    return make_error("The print layout changed");
  return slot.layout;
}

std::string anchor_pages_json(const print::PageFacts& facts) {
  print::AnchorPageMap table = facts.chapter_ranges;
  table.insert(facts.passage_ranges.begin(), facts.passage_ranges.end());
  for (const auto& [key, page] : facts.anchor_pages) table.try_emplace(key, page, page);
  std::string out = "{";
  for (const auto& [key, pages] : table) {
    if (out.size() > 1) out += ',';
    json::append_quoted(out, key);
    out += ":[" + std::to_string(pages.first) + "," + std::to_string(pages.second) + "]";
  }
  return out + "}";
}

std::string regions_json(const std::vector<print::BlockPageSpan>& regions) {
  std::string out = "[";
  for (const auto& region : regions) {
    if (out.size() > 1) out += ',';
    out += '{';
    if (region.placed) {
      out += "\"frame\":[";
      for (std::size_t i = 0; i < 4; ++i) {
        if (i) out += ',';
        json::append_f32(out, region.box[i]);
      }
      out += "],";
    }
    out += "\"nodeId\":";
    json::append_quoted(out, region.block_id);
    out += ",\"page\":" + std::to_string(region.page) + ",\"top\":";
    json::append_f32(out, region.top);
    out += ",\"bottom\":";
    json::append_f32(out, region.bottom);
    out += '}';
  }
  return out + "]";
}

}  // namespace sorvel::commands
