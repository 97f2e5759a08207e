/*
 * Folds the book's own ledger file and its device segments into one summary, and writes that
 * summary as the request text for the certificate service. For each chain, summarize_ledger checks
 * it, adds its events to running totals shared by all chains, and gathers its writing sessions
 * into one list that is sorted and cut at the end. Times stay in the text they were recorded in;
 * timestamp_instant turns them into instants only to compare them. certificate_request_payload
 * builds on the same summary, so its figures follow the same counting rules. No state outlives a
 * call.
 */
#include "src/persistence/provenance/ledger_reports.hpp"

#include <algorithm>
#include <limits>
#include <set>

namespace sorvel::persistence {
namespace {

using model::EventKind;

// Limits only the sessions listed in the summary; session_count still counts the starts beyond it.
// The cut comes after sorting, so the oldest sessions and those with unreadable start times go
// first.
constexpr std::size_t kMaxSessions = 24;

// Compares with the room left before adding, because a 64-bit sum could wrap before any check on
// it. A total that reaches the maximum stays there.
void add_saturating(std::uint64_t& total, std::uint64_t value) {
  total = value > std::numeric_limits<std::uint64_t>::max() - total
              ? std::numeric_limits<std::uint64_t>::max()
              : total + value;
}

// The sum is formed in 64 bits so that it can be compared with the 32-bit limit before narrowing:
// 4294967290 plus 10 is stored as 4294967295, not as 4.
void add_saturating(std::uint32_t& total, std::uint64_t value) {
  const std::uint64_t sum = std::uint64_t{total} + value;
  total = sum > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                          : static_cast<std::uint32_t>(sum);
}

// Accepts exactly `count` ASCII digits, with no sign or space. The length test comes first, so a
// caller may ask about a position beyond the end. Use `value` only after a true result, since a
// failure can leave it partly built.
bool digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

// Days from 1970-01-01 to a Gregorian date, negative before it. For 1970-01-01 itself the year
// becomes 1969, era 4, year of era 369, day of year 306 and day of era 135080; 4 * 146097 + 135080
// - 719468 gives 0.
std::int64_t days_from_civil(int y, unsigned m, unsigned d) {
  // The year is counted from March, so January and February belong to the year before and a leap
  // day falls at the very end, where it shifts no other month.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // The -3 is converted to unsigned here, and the wraparound still yields m - 3. March becomes
  // month 0 and February month 11.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The first ten bytes of the time (its date as written), or the whole text when shorter or when
// the cut would split a character.
std::string event_day(const std::string& ts) {
  if (ts.size() < 10) return ts;
  if (ts.size() > 10 && (static_cast<unsigned char>(ts[10]) & 0xC0) == 0x80) return ts;
  return ts.substr(0, 10);
}

// Carries the running totals from chain to chain. The days are a set, so a day with events in
// several chains counts once; the summary is held by reference and must outlive this.
struct Totals {
  model::LedgerSummary& summary;
  std::set<std::string> days;
};

void add_events_to_summary(Totals& totals, const std::vector<model::LedgerEvent>& events) {
  auto& s = totals.summary;
  add_saturating(s.event_count, events.size());
  const std::string* previous_ts = nullptr;
  for (const auto& event : events) {
    // Runs of one time (every event of one recording call) share their day.
    if (!previous_ts || *previous_ts != event.ts) totals.days.insert(event_day(event.ts));
    previous_ts = &event.ts;
    // Word figures are added for every kind of event, while the counters in the switch depend on
    // the kind.
    add_saturating(s.words_added, event.words_added);
    add_saturating(s.words_removed, event.words_removed);
    add_saturating(s.paste_words, event.paste_words);
    s.largest_paste_words = std::max(s.largest_paste_words, event.paste_words);
    switch (event.kind) {
      case EventKind::session_start:
        add_saturating(s.session_count, 1);
        break;
      case EventKind::paste:
        add_saturating(s.paste_count, 1);
        break;
      case EventKind::import:
        add_saturating(s.import_count, 1);
        break;
      case EventKind::ai_assist:
        s.max_ai_span_words = std::max(s.max_ai_span_words, event.span_words);
        if (event.ai_kind) {
          // The map key is the kind's JSON name without its two surrounding quotes, so the summary
          // uses the same spelling as the stored events.
          const std::string name = json::write_compact(json::to_value(*event.ai_kind));
          add_saturating(s.ai_counts[name.substr(1, name.size() - 2)], 1);
        }
        break;
      default:
        break;
    }
  }
}

// Pairs starts with ends within one chain, in event order. Words count towards a session only
// while it is open, so events before the first start or after an end appear in the totals but in
// no session.
void collect_sessions(const std::vector<model::LedgerEvent>& events, const std::optional<std::string>& device,
                      std::vector<model::LedgerSession>& sessions) {
  std::optional<model::LedgerSession> open;
  for (const auto& event : events) {
    if (event.kind == EventKind::session_start) {
      // A start with no end before it closes the earlier session without an end time. Start, 5
      // words, start, 3 words, end gives two sessions: one of 5 words with no end, one of 3 words
      // with an end.
      if (open) sessions.push_back(*open);
      open = model::LedgerSession{device, event.ts, std::nullopt, 0, 0};
    } else if (event.kind == EventKind::session_end) {
      if (!open) continue;
      open->end_ts = event.ts;
      sessions.push_back(*open);
      open.reset();
    } else if (open) {
      add_saturating(open->words_added, event.words_added);
      add_saturating(open->words_removed, event.words_removed);
    }
  }
  // The chain may stop in the middle of a session; it is still reported, with no end time.
  if (open) sessions.push_back(*open);
}

std::uint64_t count_kind(const std::vector<model::LedgerEvent>& events, EventKind kind) {
  return static_cast<std::uint64_t>(
      std::count_if(events.begin(), events.end(), [&](const auto& e) { return e.kind == kind; }));
}

// Later readable instants first; unreadable texts last.
bool starts_later(const model::LedgerSession& a, const model::LedgerSession& b) {
  // Two unreadable times compare as equal, which keeps this a valid ordering for the sort.
  const auto x = timestamp_instant(a.start_ts), y = timestamp_instant(b.start_ts);
  if (!x || !y) return x.has_value() && !y.has_value();
  return *x > *y;
}

const char* reason_of(int status) {
  return status == 0 ? "changed" : status == 1 ? "different" : "unreadable";
}

}  // namespace

std::optional<__int128> timestamp_instant(std::string_view t) {
  int year, month, day, hour, minute, second;
  // The length test runs before any fixed position is indexed, and `||` stops at the first
  // failure, so a short text is rejected without reading past its end.
  if (!digits(t, 0, 4, year) || t.size() < 19 || t[4] != '-' || !digits(t, 5, 2, month) || t[7] != '-' ||
      !digits(t, 8, 2, day) || (t[10] != 'T' && t[10] != 't' && t[10] != ' ') || !digits(t, 11, 2, hour) ||
      t[13] != ':' || !digits(t, 14, 2, minute) || t[16] != ':' || !digits(t, 17, 2, second))
    return std::nullopt;
  // February is listed with 29 days; the leap test below refuses the 29th in other years.
  static constexpr int kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // Second 60 is let through for leap seconds and gives the same instant as second 0 of the next
  // minute.
  if (month < 1 || month > 12 || day < 1 || day > kMonthDays[month - 1] ||
      (month == 2 && day == 29 && !leap) || hour > 23 || minute > 59 || second > 60)
    return std::nullopt;
  std::size_t at = 19;
  __int128 nanos = 0;
  if (at < t.size() && t[at] == '.') {
    ++at;
    std::size_t count = 0;
    while (at < t.size() && t[at] >= '0' && t[at] <= '9') {
      // Digits after the ninth are consumed but dropped. Shorter fractions are padded below: ".25"
      // gives 25, then seven multiplications by ten make 250000000.
      if (count < 9) nanos = nanos * 10 + (t[at] - '0');
      ++count;
      ++at;
    }
    if (count == 0) return std::nullopt;
    for (std::size_t i = count; i < 9; ++i) nanos *= 10;
  }
  std::int64_t offset = 0;
  if (at < t.size() && (t[at] == 'Z' || t[at] == 'z')) {
    ++at;
  } else if (at < t.size() && (t[at] == '+' || t[at] == '-')) {
    int oh, om;
    if (!digits(t, at + 1, 2, oh) || at + 3 >= t.size() || t[at + 3] != ':' || !digits(t, at + 4, 2, om) ||
        oh > 23 || om > 59)
      return std::nullopt;
    // The offset is later subtracted to reach UTC: 10:00:00+02:00 has an offset of 7200 seconds
    // and becomes 08:00:00Z.
    offset = (t[at] == '+' ? 1 : -1) * (oh * 3600 + om * 60);
    at += 6;
  } else {
    return std::nullopt;
  }
  if (at != t.size()) return std::nullopt;
  const std::int64_t seconds =
      days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 + hour * 3600 +
      minute * 60 + second - offset;
  // 128 bits are needed because nanoseconds in a signed 64-bit number run out in the year 2262,
  // while years up to 9999 are accepted.
  return __int128{seconds} * 1000000000 + nanos;
}

// Compares instants, not text: 10:00:00+02:00 replaces a stored 09:00:00Z, though its text sorts
// later. An equal or unreadable candidate leaves the stored time alone.
void keep_earlier_timestamp(std::optional<std::string>& stored, const std::string& candidate) {
  if (!stored) {
    stored = candidate;
    return;
  }
  const auto old = timestamp_instant(*stored), fresh = timestamp_instant(candidate);
  if (old && fresh && *fresh < *old) stored = candidate;
}

// A readable candidate also replaces a stored text that cannot be read. On a tie the stored text
// stays.
void keep_later_timestamp(std::optional<std::string>& stored, const std::string& candidate) {
  if (!stored) {
    stored = candidate;
    return;
  }
  const auto old = timestamp_instant(*stored), fresh = timestamp_instant(candidate);
  if (fresh && (!old || *fresh > *old)) stored = candidate;
}

// With one side missing the other is returned, and with both missing nothing. Ties and two
// unreadable texts keep the first.
std::optional<std::string> later_timestamp(const std::optional<std::string>& first,
                                           const std::optional<std::string>& second) {
  if (!first || !second) return first ? first : second;
  const auto a = timestamp_instant(*first), b = timestamp_instant(*second);
  if (b && (!a || *b > *a)) return second;
  return first;
}

model::LedgerSummary summarize_ledger(const model::ProvenanceFile& file,
                                      const std::vector<model::SegmentFile>& segments,
                                      const std::vector<SetAsideEntry>& entries,
                                      const std::optional<std::string>& this_device) {
  model::LedgerSummary summary;
  summary.enabled = file.enabled;
  summary.mark_in_exports = file.mark_in_exports;
  summary.certificate = file.certificate;
  Totals totals{summary, {}};
  std::vector<model::LedgerSession> sessions;

  const ChainCheck earlier = verify_chain(file.salt, file.events, file.head);
  // The book's own file is reported first, even with no events, and belongs to no device.
  summary.chains.push_back(
      {"legacy", std::nullopt, "", "", file.events.size(), earlier.intact, earlier.broken_at_seq});
  add_events_to_summary(totals, file.events);
  collect_sessions(file.events, std::nullopt, sessions);
  if (!file.events.empty()) {
    summary.first_ts = file.events.front().ts;
    summary.last_ts = file.events.back().ts;
  }

  for (const auto& segment : segments) {
    const ChainCheck check = check_segment(segment);
    summary.chains.push_back({segment.segment_id, segment.device_key, segment.device_name, segment.platform,
                              segment.events.size(), check.intact, check.broken_at_seq});
    add_events_to_summary(totals, segment.events);
    collect_sessions(segment.events, segment.device_key, sessions);
    if (!segment.events.empty()) {
      keep_earlier_timestamp(summary.first_ts, segment.events.front().ts);
      keep_later_timestamp(summary.last_ts, segment.events.back().ts);
    }
    // Segments with the same device key share one device report, so a device with several segments
    // is listed once.
    auto device = std::find_if(summary.devices.begin(), summary.devices.end(),
                               [&](const auto& d) { return d.device_key == segment.device_key; });
    if (device == summary.devices.end()) {
      model::DeviceReport report;
      report.device_key = segment.device_key;
      report.device_name = segment.device_name;
      report.platform = segment.platform;
      report.this_device = this_device && *this_device == segment.device_key;
      summary.devices.push_back(std::move(report));
      device = summary.devices.end() - 1;
    }
    add_saturating(device->event_count, segment.events.size());
    if (!segment.events.empty()) {
      add_saturating(device->session_count, count_kind(segment.events, EventKind::session_start));
      keep_earlier_timestamp(device->first_ts, segment.events.front().ts);
      const std::string& last = segment.events.back().ts;
      const auto last_instant = timestamp_instant(last);
      // The name follows the segment with the latest final event, so a renamed device shows its
      // newer name. This must run before last_ts is updated below, because it compares with the
      // old value.
      if (!device->last_ts) {
        device->device_name = segment.device_name;
      } else {
        const auto known = timestamp_instant(*device->last_ts);
        if (last_instant && (!known || *last_instant > *known)) device->device_name = segment.device_name;
      }
      keep_later_timestamp(device->last_ts, last);
    }
    device->sent_at = later_timestamp(device->sent_at, segment.sent_at);
    // The first broken segment in list order supplies the position reported for the device; later
    // ones do not overwrite it.
    if (!check.intact && device->intact) {
      device->intact = false;
      device->broken_at_seq = check.broken_at_seq;
    }
  }
  // Devices without events are dropped only after all segments are added up, since a later segment
  // may bring the first events. Their chains stay in the chain reports.
  std::erase_if(summary.devices, [](const auto& d) { return d.event_count == 0; });
  // Covers the chains in use only; files kept aside do not change it.
  summary.chain_intact =
      std::all_of(summary.chains.begin(), summary.chains.end(), [](const auto& c) { return c.intact; });
  summary.active_days = static_cast<std::uint32_t>(
      std::min<std::size_t>(totals.days.size(), std::numeric_limits<std::uint32_t>::max()));
  // The sort is stable, so sessions with equal or unreadable start times keep their chain order
  // and the same input gives the same list.
  std::stable_sort(sessions.begin(), sessions.end(), starts_later);
  if (sessions.size() > kMaxSessions) sessions.resize(kMaxSessions);
  summary.sessions = std::move(sessions);

  for (const auto& entry : entries) {
    model::FlaggedRecord record;
    record.reason = reason_of(entry.status);
    if (entry.segment) {
      record.device_key = entry.segment->device_key;
      record.device_name = entry.segment->device_name;
      record.platform = entry.segment->platform;
      record.broken_at_seq = check_segment(*entry.segment).broken_at_seq;
    } else if (entry.ledger_file) {
      record.broken_at_seq =
          verify_chain(entry.ledger_file->salt, entry.ledger_file->events, entry.ledger_file->head)
              .broken_at_seq;
    }
    summary.set_aside.push_back(std::move(record));
  }
  return summary;
}

std::vector<SummaryFlagEntry> summary_flag_entries(const model::LedgerSummary& summary) {
  // One broken chain and two records kept aside give a flaggedRecords value of 3.
  const auto broken =
      std::count_if(summary.chains.begin(), summary.chains.end(), [](const auto& c) { return !c.intact; });
  std::vector<SummaryFlagEntry> entries{
      {"flaggedRecords", static_cast<std::uint64_t>(broken) + summary.set_aside.size()}};
  if (!summary.devices.empty()) entries.push_back({"deviceCount", summary.devices.size()});
  return entries;
}

std::string certificate_request_payload(const model::ProvenanceFile& file,
                                        const std::vector<model::SegmentFile>& segments,
                                        const std::vector<SetAsideEntry>& entries, std::string_view title,
                                        std::string_view author) {
  const model::LedgerSummary s = summarize_ledger(file, segments, entries, std::nullopt);
  // Each value here is already JSON text, so numbers go in bare and strings must pass through
  // json_string first.
  std::vector<std::pair<std::string, std::string>> members = {
      {"activeDays", std::to_string(s.active_days)},
      {"importCount", std::to_string(s.import_count)},
      {"pasteCount", std::to_string(s.paste_count)},
      {"sessionCount", std::to_string(s.session_count)},
      {"eventCount", std::to_string(s.event_count)},
      {"largestPasteWords", std::to_string(s.largest_paste_words)},
      {"maxAiSpanWords", std::to_string(s.max_ai_span_words)},
      {"pasteWords", std::to_string(s.paste_words)},
      {"wordsAdded", std::to_string(s.words_added)},
      {"wordsRemoved", std::to_string(s.words_removed)},
      {"firstTs", json_string(s.first_ts.value_or(""))},
      {"lastTs", json_string(s.last_ts.value_or(""))},
  };
  for (const auto& [key, value] : summary_flag_entries(s))
    members.push_back({std::string(key), std::to_string(value)});
  std::string ai = "{";
  for (const auto& [name, count] : s.ai_counts) {
    if (ai.size() > 1) ai += ",";
    ai += json_string(name) + ":" + std::to_string(count);
  }
  members.push_back({"aiCounts", ai + "}"});
  // Sorting by key makes the order of the list above irrelevant to the result. The outer object
  // below is written by hand in the same alphabetical order.
  std::sort(members.begin(), members.end());
  std::string summary;
  for (const auto& [key, value] : members) {
    if (!summary.empty()) summary += ",";
    summary += json_string(key) + ":" + value;
  }
  return "{\"author\":" + json_string(author) +
         ",\"ledgerHead\":" + json_string(ledger_head(file, segments)) + ",\"schema\":1,\"summary\":{" +
         summary + "},\"title\":" + json_string(title) + "}";
}

}  // namespace sorvel::persistence
