// Every byte of a small two-device ledger changed in turn: where the segment still reads, the chain
// check fails at the very event that holds the byte; a file that no longer reads is a flagged
// record of the status and fails the check too, with no event named.
#include <gtest/gtest.h>

#include "src/persistence/provenance/ledger_operations.hpp"
#include "src/persistence/provenance/ledger_reports.hpp"
#include "src/persistence/provenance/ledger_set_aside.hpp"
#include "tests/provenance/ledger_fixture.hpp"

namespace sorvel::persistence::testing {
namespace {

namespace fs = std::filesystem;

// The event (from 1) whose written object holds `offset`; 0 before the events, n + 1 after.
std::uint64_t event_at(const std::string& text, std::size_t offset) {
  const std::size_t events = text.find("\"events\": [");
  std::uint64_t seq = 0;
  std::size_t at = events;
  while (true) {
    const std::size_t open = text.find("\n    {", at);
    if (open == std::string::npos || open > text.find("\n  ],", events)) break;
    const std::size_t close = text.find("\n    }", open);
    ++seq;
    if (offset <= close + 6 && offset > open) return seq;
    at = close + 1;
  }
  return offset < events ? 0 : seq + 1;
}

TEST_F(LedgerTest, EveryChangedByteOfAReadableSegmentFailsTheCheck) {
  ASSERT_TRUE(append_to_device_segment(book_, desk_, session(120), "2024-03-01T09:00:00+00:00"));
  ASSERT_TRUE(append_to_device_segment(book_, laptop_, session(80), "2024-03-02T10:00:00+00:00"));
  ASSERT_TRUE(verify_provenance_chains(book_).intact);

  std::size_t bytes = 0, at_event = 0, unreadable = 0;
  for (const auto& entry : fs::directory_iterator(book_ / "provenance" / "segments")) {
    const fs::path path = entry.path();
    const std::string sound = read_text(path);
    const std::string id = path.stem();
    const std::uint64_t events = 4;
    for (std::size_t i = 0; i < sound.size(); ++i) {
      std::string changed = sound;
      changed[i] = static_cast<char>(changed[i] ^ 0x01);
      write_text(path, changed);
      const auto check = verify_provenance_chains(book_);
      ++bytes;
      const auto is_this = [&](const auto& c) { return c.chain_id == id; };
      if (!list_segments(book_).entries.empty()) {
        ASSERT_FALSE(check.intact) << "byte " << i << " of " << id;
        EXPECT_EQ(check.broken_at_seq, std::nullopt);
        EXPECT_EQ(std::count_if(check.chains.begin(), check.chains.end(), is_this), 0);
        EXPECT_EQ(check.chains.size(), 2u);  // the earlier record and the other device's segment
        const auto status = compute_provenance_status(book_);
        EXPECT_FALSE(status.chain_intact) << "byte " << i << " of " << id;
        EXPECT_EQ(status.set_aside.size(), 1u) << "byte " << i << " of " << id;
        EXPECT_EQ(summary_flag_entries(status).front().value, 1u) << "byte " << i << " of " << id;
        ++unreadable;
        continue;
      }
      ASSERT_FALSE(check.intact) << "byte " << i << " of " << id;
      const auto chain = std::find_if(check.chains.begin(), check.chains.end(), is_this);
      ASSERT_NE(chain, check.chains.end());
      const std::uint64_t within = event_at(sound, i);
      // The segment's own fields are bound to its first event; its head to the last.
      const std::uint64_t expected = within == 0 ? 1 : within > events ? events : within;
      EXPECT_EQ(chain->broken_at_seq, expected)
          << "byte " << i << " of " << id << ": " << sound.substr(i, 20);
      ++at_event;
    }
    write_text(path, sound);
  }
  EXPECT_TRUE(verify_provenance_chains(book_).intact);
  std::cout << "[ ledger ] " << bytes << " bytes changed: " << at_event
            << " broke the chain at their own event, " << unreadable
            << " left a segment that no longer reads (flagged, and not intact)\n";
}

}  // namespace
}  // namespace sorvel::persistence::testing
