// The generated World of the World benchmarks: 10,000 entries, 20,000 relations and 5,000 events
// (about 30 MB stored), from a fixed seed, so every run and every process reads the same bytes.
#pragma once

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>

#include "model/world/world_document.hpp"

namespace sorvel::bench {

// An xorshift generator: the state is also the output. Zero would map to zero for ever, but each
// step is reversible, so a state that starts nonzero never becomes zero.
class Random {
 public:
  std::uint64_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  // Returns 0 to n - 1. n must not be zero, as the remainder would be undefined.
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }

 private:
  std::uint64_t state_ = 0x9e3779b97f4a7c15ULL;
};

// The array's length sets the range of the draws, so adding, removing or moving a word changes the
// generated world. The non-ASCII words put multi-byte text into names and bodies.
constexpr std::array kWords{
    "marsh",  "ferry",  "lantern", "harbour", "reed",     "salt",   "tide",    "heron",  "willow", "granite",
    "ember",  "keeper", "north",   "river",   "crossing", "oath",   "silver",  "stone",  "ash",    "hollow",
    "bell",   "tower",  "quiet",   "winter",  "orchard",  "ledger", "captain", "cellar", "thorn",  "mill",
    "rain",   "signal", "chapel",  "market",  "weaver",   "glass",  "copper",  "fen",    "moth",   "causeway",
    "débris", "café",   "ночь",    "城",      "dawn",     "ridge",  "spire",   "hearth", "vault",  "sable"};
// generated_world compares against "person" to decide who gets birth and death days, so renaming
// that entry would silently drop them.
constexpr std::array kKinds{"person", "place", "thing", "faction", "creature", "concept"};
constexpr std::array kRelationKinds{"parent_of",  "child_of",   "married_to", "sibling_of", "member_of",
                                    "has_member", "located_in", "contains",   "custom"};
constexpr std::array kFieldNames{"Eyes",   "Hair",  "Age",    "Origin", "Allegiance", "Occupation",
                                 "Height", "Voice", "Weapon", "Secret", "Motto",      "Fate"};

// Joins count random words with single spaces; a count of zero gives an empty string, even for a
// sentence.
inline std::string words(Random& random, std::size_t count, bool sentence) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i) out += ' ';
    out += kWords[random.below(kWords.size())];
  }
  if (sentence && !out.empty()) {
    // Only the first byte is raised, so "marsh ferry" becomes "Marsh ferry." The cast is needed
    // because toupper is undefined for negative char values, which the lead byte of a word such as
    // "ночь" can be.
    out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    out += '.';
  }
  return out;
}

// Pads to six digits, so ("e", 42) gives "e-000042" and ids of one prefix sort by number.
inline std::string numbered(const char* prefix, std::size_t n) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%s-%06zu", prefix, n);
  return buffer;
}

inline std::string timestamp(Random& random) {
  char buffer[32];
  // The day stops at 28 so that it exists in every month.
  std::snprintf(buffer, sizeof buffer, "2026-%02zu-%02zuT%02zu:%02zu:%02zuZ", 1 + random.below(12),
                1 + random.below(28), random.below(24), random.below(60), random.below(60));
  return buffer;
}

// One generator feeds every field in turn, so an extra draw anywhere shifts all the values that
// come after it.
inline model::World generated_world() {
  constexpr std::size_t kEntries = 10'000, kRelations = 20'000, kEvents = 5'000;
  Random random;
  model::World world = model::new_world("w-bench", "The Generated Marsh", "2026-01-02T03:04:05Z");
  world.description = words(random, 40, true);
  world.entities.reserve(kEntries);
  for (std::size_t i = 0; i < kEntries; ++i) {
    model::WorldEntity e;
    e.id = numbered("e", i);
    e.kind = kKinds[random.below(kKinds.size())];
    e.name = words(random, 2 + random.below(3), false);
    // The count is drawn once, in the initializer, and counted down; drawing it in the condition
    // would take a new number on each pass. This gives zero to three aliases.
    for (std::size_t a = random.below(4); a > 0; --a) e.aliases.push_back(words(random, 2, false));
    // Four to twelve draws, but a name drawn twice replaces its earlier value, so an entry can end
    // up with fewer fields.
    for (std::size_t f = 4 + random.below(9); f > 0; --f)
      e.fields[kFieldNames[random.below(kFieldNames.size())]] = words(random, 1 + random.below(6), false);
    e.summary = words(random, 20 + random.below(30), true);
    for (std::size_t p = 4 + random.below(8); p > 0; --p) {
      if (!e.body.empty()) e.body += "\n\n";
      e.body += words(random, 20 + random.below(30), true);
    }
    for (std::size_t t = 1 + random.below(6); t > 0; --t)
      e.tags.push_back(kWords[random.below(kWords.size())]);
    if (random.below(3) == 0) e.image = numbered("img", i) + ".png";
    e.pinned = random.below(10) == 0;
    // The parent is drawn from the entries before this one, so parent links cannot form a cycle or
    // point at the entry itself. The i > 0 test also keeps below from being called with zero.
    if (i > 0 && random.below(4) == 0) e.parent_id = numbered("e", random.below(i));
    e.created_at = timestamp(random);
    e.updated_at = timestamp(random);
    if (e.kind == std::string_view("person")) {
      // The cast to signed comes before the subtraction, so days run from -100,000 to 699,999
      // instead of wrapping. A death, given to about half, falls 0 to 29,999 days after the birth.
      e.born_day = static_cast<std::int64_t>(random.below(800'000)) - 100'000;
      if (random.below(2)) e.died_day = *e.born_day + static_cast<std::int64_t>(random.below(30'000));
    }
    world.entities.push_back(std::move(e));
  }
  world.relations.reserve(kRelations);
  for (std::size_t i = 0; i < kRelations; ++i) {
    model::WorldRelation r;
    r.id = numbered("r", i);
    // Both ends name generated entries, so no relation dangles, though the two may be the same
    // entry.
    r.from = numbered("e", random.below(kEntries));
    r.to = numbered("e", random.below(kEntries));
    r.kind = kRelationKinds[random.below(kRelationKinds.size())];
    if (random.below(2)) r.label = words(random, 2, false);
    if (random.below(4) == 0) r.inverse_label = words(random, 2, false);
    world.relations.push_back(std::move(r));
  }
  world.events.reserve(kEvents);
  for (std::size_t i = 0; i < kEvents; ++i) {
    model::WorldEvent ev;
    ev.id = numbered("ev", i);
    ev.title = words(random, 3 + random.below(4), true);
    ev.day = static_cast<std::int64_t>(random.below(700'000));
    ev.duration_days = static_cast<std::uint32_t>(random.below(40));
    if (random.below(3)) ev.track = numbered("track", random.below(12));
    // One to five participants, drawn independently, so an entry can appear twice in one event.
    for (std::size_t k = 1 + random.below(5); k > 0; --k)
      ev.entities.push_back(numbered("e", random.below(kEntries)));
    if (random.below(2)) ev.note = words(random, 10 + random.below(20), true);
    if (random.below(5) == 0) ev.first_visible_in = static_cast<std::uint32_t>(1 + random.below(5));
    world.events.push_back(std::move(ev));
  }
  return world;
}

}  // namespace sorvel::bench
