// Typesetting is the slow part, so the last typeset layout is kept by the revision the room names
// it with: asking for the facing page, or paging through the book, typesets nothing. A new
// revision of the same project starts from the page facts of the previous one, which spares the
// driver its second pass while pagination holds.
#include "src/commands/writing/pages/print_layout.hpp"

#include <mutex>
#include <utility>

#include "json/text.hpp"
#include "src/commands/print/print_commands.hpp"
#include "src/commands/projects/project_support.hpp"
#include "src/domain/layout/helpers/node_region.hpp"
#include "src/persistence/projects/project_error.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/recovery/pending_recoveries.hpp"

namespace sorvel::commands {

namespace {

// A lock-guarded holder of at most one layout. The lock is held only to look at the slot or to
// replace what it holds; an operation that fails abnormally while holding it breaks the slot for
// good, since what it holds can no longer be trusted.
class LayoutSlot {
 public:
  // Runs `use` on the held layout under the lock; false when the slot is broken.
  template <class Use>
  bool with(Use&& use) {
    std::lock_guard lock(mutex_);
    if (broken_) return false;
    try {
      use(layout_);
    } catch (...) {
      broken_ = true;
      throw;
    }
    return true;
  }

 private:
  std::mutex mutex_;
  bool broken_ = false;
  // Shared, so that a job keeps reading its layout while a newer revision replaces it.
  std::shared_ptr<const PrintLayout> layout_;
};

// The print layout cache: the layout of the most recent composition.
LayoutSlot& layout_cache() {
  static LayoutSlot cache;
  return cache;
}

// Filled by the chapter pages with the layout their pages came from; passage art reads it.
LayoutSlot& passage_art_slot() {
  static LayoutSlot slot;
  return slot;
}

constexpr const char* kCacheBroken = "Reopen the paged manuscript.";
constexpr const char* kPassageSlotBroken = "Reopen the manuscript";

}  // namespace

std::string project_key(const std::string& path) {
  // Component by component: repeated and final separators and "." make no component. ".." stays
  // one, since where it leads depends on the links on disk.
  std::string key = path.starts_with('/') ? "/" : "";
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string_view component(path.data() + start, end - start);
    if (!component.empty() && component != ".") {
      if (!key.empty() && key.back() != '/') key += '/';
      key += component;
    }
    start = end + 1;
  }
  return key;
}

Result<void> check_print_update_superseded(const std::atomic<bool>& token) {
  if (token.load()) return make_error(kPrintSuperseded);
  return {};
}

namespace {

// A layout of the whole book, or with `partial`, possibly of the edited chapter alone. The
// storage lock is held for the whole run, so compositions are serialised with each other and
// with every save; the cache's lock only while the slot is looked at or replaced.
Result<std::shared_ptr<const PrintLayout>> obtain_layout(const std::string& project,
                                                         std::shared_ptr<const model::Book> book,
                                                         const std::string& revision,
                                                         const CancelToken& token, bool partial,
                                                         bool flowing_frames_only) {
  auto guard = persistence::check_project_folder_state(project);
  if (!guard) return make_error(guard.error());
  if (auto ok = check_print_update_superseded(*token); !ok) return std::move(ok).take_error();
  if (auto state = persistence::companion_book_state(project, *book); !state)
    return make_error(persistence::format_project_error(state.error()));

  auto& cache = layout_cache();
  const std::string key = project_key(project);
  std::shared_ptr<const PrintLayout> hit;
  std::shared_ptr<const PrintLayout> hint;  // the previous layout of this project, another revision
  if (!cache.with([&](const std::shared_ptr<const PrintLayout>& kept) {
        if (!kept || kept->project != key) return;
        if (kept->revision == revision && kept->flowing_frames_only == flowing_frames_only &&
            (partial || !kept->window))
          hit = kept;
        else
          hint = kept;
      }))
    return make_error(kCacheBroken);
  if (hit) return hit;

  auto stored = load_print_project(project);
  if (!stored) return std::move(stored).take_error();
  if (stored->book.id != book->id) return make_error("Reopen this manuscript before typesetting its pages.");
  release_in_background(std::move(*stored));
  print::PdfExportRequest composing(*book, project);
  composing.preview = true;
  composing.superseded = token;
  if (hint) {
    composing.known_facts = hint->facts;
    composing.known_passages = hint->places.passage_ranges;
  }
  // Pages are set again over a base of the same book only.
  if (hint && partial && hint->flowing_frames_only == flowing_frames_only) composing.window_base = hint->base;
  hint.reset();
  auto composed = print::run_pdf_export(composing);
  if (!composed) return std::move(composed).take_error();
  if (auto ok = check_print_update_superseded(*token); !ok) return std::move(ok).take_error();
  const auto count = static_cast<std::uint32_t>(composed->facts.page_labels.size());
  auto made = std::make_shared<const PrintLayout>(
      PrintLayout{key, revision, std::move(composed->bytes), std::move(composed->regions),
                  std::move(composed->facts), std::move(composed->frame_overflows), count, composed->window,
                  std::move(composed->base), std::move(composed->places), flowing_frames_only});
  // The layout let go holds a whole book: it is taken apart away from the answer.
  std::shared_ptr<const PrintLayout> gone;
  if (!cache.with([&](std::shared_ptr<const PrintLayout>& kept) { gone = std::exchange(kept, made); })) {
    release_in_background(std::move(made));
    return make_error(kCacheBroken);
  }
  release_in_background(std::move(gone));
  return made;
}

}  // namespace

Result<std::shared_ptr<const PrintLayout>> obtain_print_layout(const std::string& project,
                                                               std::shared_ptr<const model::Book> book,
                                                               const std::string& revision,
                                                               const CancelToken& token) {
  return obtain_layout(project, std::move(book), revision, token, false, false);
}

Result<std::shared_ptr<const PrintLayout>> obtain_flowing_frames_layout(
    const std::string& project, std::shared_ptr<const model::Book> book, const std::string& revision,
    const CancelToken& token) {
  return obtain_layout(project, std::move(book), revision, token, false, true);
}

Result<std::shared_ptr<const PrintLayout>> obtain_writing_layout(const std::string& project,
                                                                 std::shared_ptr<const model::Book> book,
                                                                 const std::string& revision,
                                                                 const CancelToken& token) {
  return obtain_layout(project, std::move(book), revision, token, true, false);
}

Result<void> keep_passage_art_layout(std::shared_ptr<const PrintLayout> layout) {
  std::shared_ptr<const PrintLayout> gone;
  if (!passage_art_slot().with(
          [&](std::shared_ptr<const PrintLayout>& kept) { gone = std::exchange(kept, std::move(layout)); }))
    return make_error(kPassageSlotBroken);
  release_in_background(std::move(gone));
  return {};
}

Result<std::shared_ptr<const PrintLayout>> passage_art_layout(const std::string& project,
                                                              const std::string& revision) {
  std::shared_ptr<const PrintLayout> found;
  const std::string key = project_key(project);
  if (!passage_art_slot().with([&](const std::shared_ptr<const PrintLayout>& kept) {
        if (kept && kept->project == key && kept->revision == revision) found = kept;
      }))
    return make_error(kPassageSlotBroken);
  if (!found) return make_error("The print layout changed");
  return found;
}

namespace {

bool holds_chapter(const std::vector<model::Section>& sections) {
  for (const model::Section& section : sections) {
    if (std::holds_alternative<model::Chapter>(section)) return true;
    if (const auto* volume = std::get_if<model::Volume>(&section); volume && holds_chapter(volume->sections))
      return true;
  }
  return false;
}

}  // namespace

void drop_empty_box_set_books(std::vector<model::BoxSetBook>& books, bool& any_chapter) {
  bool seen = false;
  std::erase_if(books, [&](const model::BoxSetBook& member) {
    const bool has = holds_chapter(member.sections);
    const bool drop = seen && !has;
    seen = seen || has;
    return drop;
  });
  if (seen) any_chapter = true;
}

std::string anchor_pages_json(const print::PageFacts& facts, const print::PagePlaces& places) {
  print::AnchorPageMap table = facts.chapter_ranges;
  table.insert(places.passage_ranges.begin(), places.passage_ranges.end());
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
    domain::NodeRegion written{std::nullopt, region.block_id, region.page, region.top, region.bottom};
    if (region.placed) written.frame = region.box;
    domain::write_node_region(written, out);
  }
  return out + "]";
}

}  // namespace sorvel::commands
