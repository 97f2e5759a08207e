#include "src/export/print/pictures/prepared_drawings.hpp"

#include <algorithm>
#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/hash/sha256.hpp"

namespace sorvel::print {

namespace {

// The renderer's tree of a drawing, measured, is some thirty times the text it reads, and never
// less than about 1.1 KB for each element, however short its text (an empty group is four bytes).
constexpr std::uint64_t kTreeBytesPerTextByte = 32;
constexpr std::uint64_t kTreeBytesPerElement = 1536;
// A style sheet's rule costs the renderer some eighty times its text, however short: 60,000 empty
// rules are 180 KB of text and some 14 MB once read.
constexpr std::uint64_t kTreeBytesPerRule = 256;

struct Slot {
  std::mutex making;  // held while it is prepared
  std::optional<Result<domain::PreparedSvg>> made;
  std::shared_ptr<std::mutex> drawing = std::make_shared<std::mutex>();
};

struct Kept {
  std::shared_ptr<Slot> slot;
  std::list<const std::string*>::iterator age;
  std::uint64_t memory = 0;  // counted once it is made
};

// Keyed by the digest of the file's bytes, so that a large file, even one refused, is not held
// again as its own key.
struct Drawings {
  std::mutex lock;
  int open_runs = 0;
  std::unordered_map<std::string, Kept> by_digest;
  std::list<const std::string*> ages;  // most recently asked for first
  std::uint64_t kept_memory = 0;
  // The sizes of every drawing made in the runs, kept when the drawing is let go: the layout asks
  // them of all of a book's drawings before it draws any, and they cost a few bytes each.
  std::unordered_map<std::string, Result<DrawingSize>> sizes;
};

// Enough sizes for any book; past it they are let go, to be made again.
constexpr std::size_t kKeptSizes = 1u << 16;

Drawings& drawings() {
  static Drawings all;
  return all;
}

std::string digest_of(std::string_view bytes) {
  const model::Sha256Digest digest = model::sha256_digest(bytes);
  return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

// The elements of the text the renderer reads, as written out again after the rules: every '<'
// not closing one opens one, since text and attributes hold theirs escaped; a comment or a
// CDATA section counts as one too, which errs towards keeping less.
std::uint64_t elements_in(std::string_view text) {
  std::uint64_t elements = 0;
  for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1))
    if (at + 1 == text.size() || text[at + 1] != '/') ++elements;
  return elements;
}

// The rules of the style sheets in the text: each opens a block with '{', which text and
// attributes outside a sheet seldom hold, and count as one each, which errs towards keeping less.
std::uint64_t rules_in(std::string_view text) {
  return static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '{'));
}

// What a made slot holds: a refusal its words only; a drawing the text the renderer reads, its tree
// of it and, once drawn, the renderer's own decoded copy of each embedded picture.
std::uint64_t memory_of(const Result<domain::PreparedSvg>& made) {
  if (!made) return sizeof(Slot) + made.error().size();
  const std::string_view text = domain::prepared_svg_text(*made);
  const std::uint64_t tree =
      std::max(text.size() * kTreeBytesPerTextByte, elements_in(text) * kTreeBytesPerElement) +
      rules_in(text) * kTreeBytesPerRule;
  return sizeof(Slot) + text.size() + tree + made->embedded_bytes;
}

void let_go(Drawings& all, std::unordered_map<std::string, Kept>::iterator kept) {
  all.ages.erase(kept->second.age);
  all.kept_memory -= kept->second.memory;
  all.by_digest.erase(kept);
}

// The slot of the digest in an open run, made when new; null outside a run.
std::shared_ptr<Slot> slot_for(const std::string& digest) {
  Drawings& all = drawings();
  const std::lock_guard guard(all.lock);
  if (all.open_runs == 0) return nullptr;
  if (auto found = all.by_digest.find(digest); found != all.by_digest.end()) {
    all.ages.splice(all.ages.begin(), all.ages, found->second.age);
    return found->second.slot;
  }
  const auto placed = all.by_digest.emplace(digest, Kept{std::make_shared<Slot>(), {}, 0}).first;
  all.ages.push_front(&placed->first);
  placed->second.age = all.ages.begin();
  return placed->second.slot;
}

Result<DrawingSize> size_of(const Result<domain::PreparedSvg>& made) {
  if (!made) return make_error(made.error());
  const std::uint64_t memory = memory_of(made);
  return DrawingSize{made->width, made->height, made->scale, memory > kKeptDrawingMemory ? memory : 0,
                     memory};
}

// Counts what the slot now holds, and lets go of the least recently asked for until what is kept
// is within the bound; a drawing larger than the bound alone is not kept at all. The handles let go
// of are freed by the caller, outside the lock.
void count_made(const std::string& digest, const std::shared_ptr<Slot>& slot,
                std::vector<std::shared_ptr<Slot>>& gone) {
  Drawings& all = drawings();
  const std::lock_guard guard(all.lock);
  if (all.open_runs == 0) return;
  if (all.sizes.size() >= kKeptSizes) all.sizes.clear();
  all.sizes.insert_or_assign(digest, size_of(*slot->made));
  const auto found = all.by_digest.find(digest);
  // Let go of already, or the run closed and another began.
  if (found == all.by_digest.end() || found->second.slot != slot) return;
  found->second.memory = memory_of(*slot->made);
  all.kept_memory += found->second.memory;
  while (all.kept_memory > kKeptDrawingMemory) {
    const auto oldest = all.by_digest.find(*all.ages.back());
    gone.push_back(oldest->second.slot);
    let_go(all, oldest);
  }
}

}  // namespace

DrawingPreparationRun::DrawingPreparationRun() {
  Drawings& all = drawings();
  const std::lock_guard guard(all.lock);
  ++all.open_runs;
}

DrawingPreparationRun::~DrawingPreparationRun() {
  Drawings& all = drawings();
  std::unordered_map<std::string, Kept> gone;
  {
    const std::lock_guard guard(all.lock);
    if (--all.open_runs > 0) return;
    gone.swap(all.by_digest);
    all.ages.clear();
    all.kept_memory = 0;
    all.sizes.clear();
  }
  // The renderer's handles are freed here, outside the lock.
}

namespace {

PreparedDrawing prepared_with(const std::string& digest, std::string_view bytes,
                              const PrepareDrawing& prepare) {
  std::shared_ptr<Slot> slot = slot_for(digest);
  if (!slot) return {prepare(bytes), std::make_shared<std::mutex>()};
  std::vector<std::shared_ptr<Slot>> gone;
  const std::lock_guard making(slot->making);
  if (!slot->made) {
    slot->made = prepare(bytes);
    count_made(digest, slot, gone);
  }
  return {*slot->made, slot->drawing};
}

}  // namespace

PreparedDrawing prepared_drawing(std::string_view bytes, const PrepareDrawing& prepare) {
  return prepared_with(digest_of(bytes), bytes, prepare);
}

Result<DrawingSize> prepared_drawing_size(std::string_view bytes, const PrepareDrawing& prepare) {
  const std::string digest = digest_of(bytes);
  {
    Drawings& all = drawings();
    const std::lock_guard guard(all.lock);
    if (auto found = all.sizes.find(digest); all.open_runs > 0 && found != all.sizes.end())
      return found->second;
  }
  return size_of(prepared_with(digest, bytes, prepare).prepared);
}

}  // namespace sorvel::print
