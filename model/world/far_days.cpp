#include "model/world/far_days.hpp"

#include <map>
#include <optional>
#include <string>

namespace sorvel::model {
namespace {

constexpr std::int64_t kLargestExact = 9'007'199'254'740'991;  // 2^53 - 1
constexpr double kPastInt64 = 9'223'372'036'854'775'808.0;     // 2^63

bool far(std::int64_t day) { return day > kLargestExact || day < -kLargestExact; }

// A day is only ever taken back for the very number the window was given for it.
void keep(std::int64_t& sent, std::int64_t stored) {
  if (far(stored) && window_day_of(sent, stored)) sent = stored;
}

void keep(std::optional<std::int64_t>& sent, const std::optional<std::int64_t>& stored) {
  if (sent && stored) keep(*sent, *stored);
}

}  // namespace

bool window_day_of(std::int64_t sent, std::int64_t stored) {
  if (sent == stored) return true;
  const double shown = static_cast<double>(stored);
  // Within 512 of the limit the window's number lies past it and never reads as a day here.
  return far(stored) && shown < kPastInt64 && shown >= -kPastInt64 &&
         sent == static_cast<std::int64_t>(shown);
}

bool holds_far_days(const World& world) {
  for (const auto& event : world.events)
    if (far(event.day)) return true;
  for (const auto& entity : world.entities)
    if ((entity.born_day && far(*entity.born_day)) || (entity.died_day && far(*entity.died_day))) return true;
  if (world.calendar) {
    if (far(world.calendar->epoch_year)) return true;
    for (const auto& era : world.calendar->eras)
      if (far(era.starts_on_day)) return true;
  }
  return false;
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
    auto& eras = sent.calendar->eras;
    const auto& kept = stored.calendar->eras;
    for (std::size_t k = 0; k < eras.size() && k < kept.size(); ++k)
      if (eras[k].name == kept[k].name) keep(eras[k].starts_on_day, kept[k].starts_on_day);
  }
}

bool window_world_eq(const World& sent, const World& saved) {
  if (!holds_far_days(sent)) return sent == saved;
  World restored = sent;
  keep_exact_far_days(restored, saved);
  return restored == saved;
}

}  // namespace sorvel::model
