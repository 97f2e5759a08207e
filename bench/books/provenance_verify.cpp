// Checking a book's whole authorship ledger of 100,000 events (reading the segment file, reading
// its records and recomputing every event's SHA-256) beside OpenSSL's SHA-256 over the same bytes
// once, and `sha256sum` of the file; alternated in one run. A plain program with its own main.
#include <openssl/sha.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/side_by_side.hpp"
#include "src/persistence/provenance/ledger_chain.hpp"
#include "src/persistence/provenance/ledger_operations.hpp"
#include "src/persistence/provenance/provenance_store.hpp"

namespace fs = std::filesystem;
namespace p = sorvel::persistence;

int main() {
  std::string pattern = "/var/tmp/sorvel-bench-ledger-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path book = pattern;
  // The ledger keeps this device's identity in the home folder: the benchmark's own, never the
  // real one of whoever runs it.
  fs::create_directories(book / "home");
  ::setenv("HOME", (book / "home").c_str(), 1);
  const p::ProvenanceDevice device{p::device_key_for_install("0f9a5c1e-2b7d-4c3a-9e8f-1a2b3c4d5e6f"), "desk",
                                   "linux"};
  const std::string id = p::segment_id_for_attempt(device.device_key, p::project_path_text(book), 0);
  auto segment = p::new_segment(id, device, "2024-03-01T09:00:00.123+00:00");
  for (std::uint64_t i = 1; segment.events.size() < 100000; ++i) {
    sorvel::model::LedgerEvent e;
    e.seq = segment.events.size() + 1;
    e.ts = "2024-03-01T09:00:00.123+00:00";
    e.kind = i % 50 == 0 ? sorvel::model::EventKind::session_start : sorvel::model::EventKind::delta;
    e.section_id = "chapter-" + std::to_string(i % 40);
    e.words_added = i % 300;
    e.words_removed = i % 7;
    e.prev_hash = segment.head;
    e.hash = p::event_hash(e, segment.salt);
    segment.events.push_back(e);
    segment.head = e.hash;
  }
  if (!p::write_segment_file(book, segment)) return 1;
  const fs::path file = p::segment_file_path(book, id);
  const std::string bytes = sorvel::bench::read_file(file.c_str());

  std::vector<sorvel::bench::Contender> group;
  group.emplace_back("ours: provenance_verify_chain (100,000 events)", [&] {
    auto check = p::verify_provenance_chains(book);
    if (!check.intact) std::abort();
    return check.chains.size();
  });
  group.emplace_back("  of which: reading the segment file's records", [&] {
    auto read = p::read_segment_file(file, id);
    return std::get<sorvel::model::SegmentFile>(read).events.size();
  });
  group.emplace_back("  of which: checking its chain in memory",
                     [&] { return static_cast<std::size_t>(p::check_segment(segment).intact); });
  group.emplace_back("OpenSSL SHA-256 of the segment file's bytes", [&] {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    return static_cast<std::size_t>(digest[0]);
  });
  const std::string command = "sha256sum '" + file.string() + "' >/dev/null";
  group.emplace_back("sha256sum of the segment file (a process)",
                     [&] { return static_cast<std::size_t>(std::system(command.c_str())); });
  sorvel::bench::run_group("Verifying a ledger of 100,000 events", group, 15, bytes.size());
  std::error_code ignored;
  fs::remove_all(book, ignored);
  return 0;
}
