#include "src/export/print/pictures/prepared_drawings.hpp"

#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>

namespace sorvel::print {

namespace {

// The renderer's form of a drawing is some dozen times its text, so a run keeps only the most
// recently asked for up to this much text (a drawing may hold 8 MB); one let go is prepared again.
constexpr std::size_t kKeptDrawingBytes = 16u << 20;

struct Slot {
  std::mutex making;  // held while it is prepared
  std::optional<Result<domain::PreparedSvg>> made;
  std::shared_ptr<std::mutex> drawing = std::make_shared<std::mutex>();
};

struct Kept {
  std::shared_ptr<Slot> slot;
  std::list<const std::string*>::iterator age;
};

struct Drawings {
  std::mutex lock;
  int open_runs = 0;
  std::unordered_map<std::string, Kept> by_bytes;
  std::list<const std::string*> ages;  // most recently asked for first
  std::size_t kept_bytes = 0;
};

Drawings& drawings() {
  static Drawings all;
  return all;
}

void let_go_oldest(Drawings& all) {
  const std::string* oldest = all.ages.back();
  all.ages.pop_back();
  all.kept_bytes -= oldest->size();
  all.by_bytes.erase(*oldest);
}

// The slot of the bytes in an open run, made when new; null outside a run.
std::shared_ptr<Slot> slot_for(std::string_view bytes) {
  Drawings& all = drawings();
  const std::lock_guard guard(all.lock);
  if (all.open_runs == 0) return nullptr;
  std::string key(bytes);
  if (auto found = all.by_bytes.find(key); found != all.by_bytes.end()) {
    all.ages.splice(all.ages.begin(), all.ages, found->second.age);
    return found->second.slot;
  }
  while (!all.ages.empty() && all.kept_bytes + key.size() > kKeptDrawingBytes) let_go_oldest(all);
  const auto placed = all.by_bytes.emplace(std::move(key), Kept{std::make_shared<Slot>(), {}}).first;
  all.ages.push_front(&placed->first);
  placed->second.age = all.ages.begin();
  all.kept_bytes += placed->first.size();
  return placed->second.slot;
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
    gone.swap(all.by_bytes);
    all.ages.clear();
    all.kept_bytes = 0;
  }
  // The renderer's handles are freed here, outside the lock.
}

PreparedDrawing prepared_drawing(std::string_view bytes, const PrepareDrawing& prepare) {
  std::shared_ptr<Slot> slot = slot_for(bytes);
  if (!slot) return {prepare(bytes), std::make_shared<std::mutex>()};
  const std::lock_guard making(slot->making);
  if (!slot->made) slot->made = prepare(bytes);
  return {*slot->made, slot->drawing};
}

}  // namespace sorvel::print
