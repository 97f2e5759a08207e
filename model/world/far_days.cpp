#include "model/world/far_days.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace sorvel::model {
namespace {

constexpr std::int64_t kLargestExact = 9'007'199'254'740'991;  // 2^53 - 1

bool far(WindowNumber number) { return number > kLargestExact || number < -kLargestExact; }

// A number is only ever taken back for the very number the window was given for it.
template <typename Number>
void keep(Number& sent, Number stored) {
  if (far(stored) && window_number_of(sent, stored)) sent = stored;
}

void keep(std::optional<std::int64_t>& sent, const std::optional<std::int64_t>& stored) {
  if (sent && stored) keep(*sent, *stored);
}

std::atomic<std::uint64_t> decimals_read{0};

// The whole number the shortest decimal of `shown` reads as: its digits followed by the exponent's
// zeros, as JSON.stringify writes a double of 2^53 or more. Past 17 significant digits this is not
// the double's exact value: 1234567890123456789 is held as 1234567890123456768 and written
// 1234567890123456800.
WindowNumber shortest_decimal(double shown) {
  decimals_read.fetch_add(1, std::memory_order_relaxed);
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, shown, std::chars_format::scientific);
  const std::string_view decimal(text, static_cast<std::size_t>(written.ptr - text));
  const std::size_t e = decimal.find('e');
  int exponent = 0;
  const char* power = decimal.data() + e + 1;
  if (*power == '+') ++power;
  std::from_chars(power, decimal.data() + decimal.size(), exponent);
  WindowNumber number = 0;
  int fraction_digits = 0;
  bool after_point = false;
  for (const char c : decimal.substr(0, e)) {
    if (c == '.') after_point = true;
    if (c < '0' || c > '9') continue;
    number = number * 10 + (c - '0');
    if (after_point) ++fraction_digits;
  }
  for (int k = fraction_digits; k < exponent; ++k) number *= 10;
  return decimal[0] == '-' ? -number : number;
}

// What the window gives back for any far start held as `shown`, besides the start itself. Every
// number the window gives for a start shares its double, so the stored eras are looked up by it.
struct Shown {
  WindowNumber exact;
  WindowNumber shortest;
  bool gives(WindowNumber sent) const { return sent == exact || sent == shortest; }
};

Shown shown_of(double shown) { return {static_cast<WindowNumber>(shown), shortest_decimal(shown)}; }

// Stored eras not yet taken, grouped by a key, each group in stored order. An era once taken
// stays taken, so a group's first untaken era is found without going over the taken ones again.
template <typename Key>
class Groups {
 public:
  explicit Groups(std::vector<std::pair<Key, std::size_t>> eras) : eras_(std::move(eras)) {
    std::sort(eras_.begin(), eras_.end());
    end_.resize(eras_.size());
    next_.resize(eras_.size());
    untaken_.resize(eras_.size());
    for (std::size_t g = 0, e = 0; g < eras_.size(); g = e) {
      while (e < eras_.size() && eras_[e].first == eras_[g].first) ++e;
      end_[g] = e;
      next_[g] = g;
      untaken_[g] = e - g;
    }
  }

  std::optional<std::size_t> find(const Key& key) const {
    const auto at = std::lower_bound(eras_.begin(), eras_.end(), key,
                                     [](const auto& era, const Key& k) { return era.first < k; });
    if (at == eras_.end() || at->first != key) return std::nullopt;
    return static_cast<std::size_t>(at - eras_.begin());
  }

  std::optional<std::size_t> first(std::size_t group, const std::vector<bool>& taken) {
    std::size_t& next = next_[group];
    while (next < end_[group] && taken[eras_[next].second]) ++next;
    if (next == end_[group]) return std::nullopt;
    return eras_[next].second;
  }

  std::size_t untaken(std::size_t group) const { return untaken_[group]; }
  void took_one_of(const Key& key) { --untaken_[*find(key)]; }

 private:
  std::vector<std::pair<Key, std::size_t>> eras_;
  std::vector<std::size_t> end_, next_, untaken_;
};

// Pairing more sent and stored eras of one double than this (a hostile calendar) is left to the
// passes that follow: the table would grow with the product of the two.
constexpr std::size_t kMostPairingCells = std::size_t{1} << 22;

// The window keeps eras in their order: it adds them at the end and takes them away. So the far
// eras sent are paired with the stored far eras in order, the most of one name first and then the
// most in all, which gives an era renamed, moved, or both, its own start even where several
// starts share one double. Of equal pairings, the earliest stored era goes to the earliest sent.
// An era can only be one whose start shares its double, so each double's eras are paired apart.
template <typename Take>
void pair_far_eras_in_order(const std::vector<SentEra>& sent, const std::vector<Era>& stored,
                            const std::vector<std::pair<double, Shown>>& shown, Take take) {
  std::map<double, std::pair<std::vector<std::size_t>, std::vector<std::size_t>>> by_double;
  for (std::size_t k = 0; k < sent.size(); ++k)
    if (sent[k].start && far(*sent[k].start))
      by_double[static_cast<double>(*sent[k].start)].first.push_back(k);
  for (std::size_t s = 0; s < stored.size(); ++s)
    if (far(stored[s].starts_on_day))
      by_double[static_cast<double>(stored[s].starts_on_day)].second.push_back(s);
  for (const auto& entry : by_double) {
    const std::vector<std::size_t>& from = entry.second.first;
    const std::vector<std::size_t>& to = entry.second.second;
    if (from.empty() || to.empty() || (from.size() + 1) * (to.size() + 1) > kMostPairingCells) continue;
    const Shown& given =
        std::lower_bound(shown.begin(), shown.end(), entry.first, [](const auto& held, double d) {
          return held.first < d;
        })->second;
    // One more era of its own name outweighs any number of renamed ones.
    const std::size_t own_name = from.size() + 1;
    const auto weight = [&](std::size_t i, std::size_t j) -> std::size_t {
      const SentEra& era = sent[from[i]];
      const Era& was = stored[to[j]];
      if (*era.start != was.starts_on_day && !given.gives(*era.start)) return 0;
      return era.name == was.name ? own_name : 1;
    };
    // best[i][j]: the heaviest pairing of from[i..] with to[j..].
    const std::size_t width = to.size() + 1;
    std::vector<std::size_t> best((from.size() + 1) * width, 0);
    const auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return best[i * width + j]; };
    for (std::size_t i = from.size(); i-- > 0;)
      for (std::size_t j = to.size(); j-- > 0;) {
        const std::size_t w = weight(i, j);
        at(i, j) = std::max({at(i + 1, j), at(i, j + 1), w ? w + at(i + 1, j + 1) : 0});
      }
    for (std::size_t i = 0, j = 0; i < from.size() && j < to.size();) {
      const std::size_t w = weight(i, j);
      if (w && w + at(i + 1, j + 1) == at(i, j)) {
        take(from[i++], to[j++]);
      } else if (at(i, j + 1) == at(i, j)) {
        ++j;
      } else {
        ++i;
      }
    }
  }
}

}  // namespace

bool window_number_of(WindowNumber sent, WindowNumber stored) {
  if (sent == stored) return true;
  if (!far(stored)) return false;
  // A double of 2^53 or more is a whole number, well within 2^127.
  const double shown = static_cast<double>(stored);
  return sent == static_cast<WindowNumber>(shown) || sent == shortest_decimal(shown);
}

bool holds_far_days(const World& world) {
  for (const auto& event : world.events)
    if (far(event.day)) return true;
  for (const auto& entity : world.entities)
    if ((entity.born_day && far(*entity.born_day)) || (entity.died_day && far(*entity.died_day))) return true;
  if (world.calendar) {
    if (far(world.calendar->epoch_year) || far(world.calendar->week_offset)) return true;
    for (const auto& era : world.calendar->eras)
      if (far(era.starts_on_day)) return true;
  }
  return false;
}

std::uint64_t far_decimals_read() { return decimals_read.load(std::memory_order_relaxed); }

std::vector<std::optional<std::size_t>> stored_eras_of(const std::vector<SentEra>& sent,
                                                       const std::vector<Era>& stored) {
  std::vector<std::optional<std::size_t>> matched(sent.size());
  std::vector<bool> taken(stored.size(), false);
  const auto take = [&](std::size_t k, std::size_t s) {
    matched[k] = s;
    taken[s] = true;
  };
  std::vector<std::pair<double, Shown>> shown;
  for (const Era& era : stored)
    if (far(era.starts_on_day)) shown.push_back({static_cast<double>(era.starts_on_day), {}});
  std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  shown.erase(std::unique(shown.begin(), shown.end(),
                          [](const auto& a, const auto& b) { return a.first == b.first; }),
              shown.end());
  for (auto& [held, given] : shown) given = shown_of(held);
  // Whether the window gives back every far stored start of the sent era's double for it, rather
  // than only the very start sent.
  const auto gives_any = [&](WindowNumber start) {
    const double held = static_cast<double>(start);
    const auto at = std::lower_bound(shown.begin(), shown.end(), held,
                                     [](const auto& entry, double d) { return entry.first < d; });
    return at != shown.end() && at->first == held && at->second.gives(start);
  };
  pair_far_eras_in_order(sent, stored, shown, take);
  // Two eras of one name whose starts share one double reach the window as one number, and in the
  // order they are stored, so each takes the first stored one not yet taken.
  {
    std::vector<std::pair<std::pair<double, std::string_view>, std::size_t>> far_eras;
    std::vector<std::pair<std::pair<WindowNumber, std::string_view>, std::size_t>> all_eras;
    for (std::size_t s = 0; s < stored.size(); ++s) {
      if (taken[s]) continue;
      const std::int64_t day = stored[s].starts_on_day;
      if (far(day)) far_eras.push_back({{static_cast<double>(day), stored[s].name}, s});
      all_eras.push_back({{day, stored[s].name}, s});
    }
    Groups far_of_name(std::move(far_eras));
    Groups starting_so(std::move(all_eras));
    for (std::size_t k = 0; k < sent.size(); ++k) {
      if (matched[k] || !sent[k].start) continue;
      const WindowNumber start = *sent[k].start;
      std::optional<std::size_t> found;
      if (gives_any(start)) {
        if (const auto group = far_of_name.find({static_cast<double>(start), sent[k].name}))
          found = far_of_name.first(*group, taken);
      } else if (const auto group = starting_so.find({start, sent[k].name})) {
        found = starting_so.first(*group, taken);
      }
      if (found) take(k, *found);
    }
  }
  for (std::size_t k = 0; k < sent.size() && k < stored.size(); ++k)
    if (!matched[k] && !taken[k] && far(stored[k].starts_on_day) && sent[k].start &&
        (*sent[k].start == stored[k].starts_on_day ||
         (static_cast<double>(*sent[k].start) == static_cast<double>(stored[k].starts_on_day) &&
          gives_any(*sent[k].start))))
      take(k, k);
  // Renamed and moved out of order: only a stored era the window can give for no other is taken.
  std::vector<std::pair<double, std::size_t>> far_eras;
  std::vector<std::pair<WindowNumber, std::size_t>> far_starts;
  for (std::size_t s = 0; s < stored.size(); ++s)
    if (const std::int64_t day = stored[s].starts_on_day; !taken[s] && far(day)) {
      far_eras.push_back({static_cast<double>(day), s});
      far_starts.push_back({day, s});
    }
  Groups of_double(std::move(far_eras));
  Groups starting_so(std::move(far_starts));
  for (std::size_t k = 0; k < sent.size(); ++k) {
    if (matched[k] || !sent[k].start) continue;
    const WindowNumber start = *sent[k].start;
    // Every far stored era of its double gives the start sent, or only those that start so.
    const bool any = gives_any(start);
    const auto group = any ? of_double.find(static_cast<double>(start)) : starting_so.find(start);
    if (!group || (any ? of_double.untaken(*group) : starting_so.untaken(*group)) != 1) continue;
    const std::size_t s = *(any ? of_double.first(*group, taken) : starting_so.first(*group, taken));
    take(k, s);
    of_double.took_one_of(static_cast<double>(stored[s].starts_on_day));
    starting_so.took_one_of(stored[s].starts_on_day);
  }
  return matched;
}

void keep_exact_far_days(World& sent, const World& stored) {
  std::map<std::string, const WorldEvent*> events;
  for (const auto& event : stored.events) events.emplace(event.id, &event);
  for (auto& event : sent.events)
    if (auto found = events.find(event.id); found != events.end()) keep(event.day, found->second->day);
  std::map<std::string, const WorldEntity*> entities;
  for (const auto& entity : stored.entities) entities.emplace(entity.id, &entity);
  for (auto& entity : sent.entities)
    if (auto found = entities.find(entity.id); found != entities.end()) {
      keep(entity.born_day, found->second->born_day);
      keep(entity.died_day, found->second->died_day);
    }
  if (sent.calendar && stored.calendar) {
    keep(sent.calendar->epoch_year, stored.calendar->epoch_year);
    keep(sent.calendar->week_offset, stored.calendar->week_offset);
    std::vector<SentEra> eras;
    for (const auto& era : sent.calendar->eras) eras.push_back({era.name, era.starts_on_day});
    const auto matched = stored_eras_of(eras, stored.calendar->eras);
    for (std::size_t k = 0; k < matched.size(); ++k)
      if (matched[k]) sent.calendar->eras[k].starts_on_day = stored.calendar->eras[*matched[k]].starts_on_day;
  }
}

bool window_world_eq(const World& sent, const World& saved) {
  if (!holds_far_days(sent)) return sent == saved;
  World restored = sent;
  keep_exact_far_days(restored, saved);
  return restored == saved;
}

}  // namespace sorvel::model
