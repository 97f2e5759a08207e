// A book folder in a test's own home, and devices of its own to record in it.
#pragma once

#include <string>
#include <vector>

#include "src/persistence/provenance/ledger_chain.hpp"
#include "src/persistence/provenance/provenance_store.hpp"
#include "tests/persistence/temp_folder.hpp"

namespace sorvel::persistence::testing {

// The key is derived from the installation id and not from the name, which is only carried along.
inline ProvenanceDevice device_named(const std::string& name, const std::string& install_id) {
  return {device_key_for_install(install_id), name, "linux"};
}

// Only the kind and the two word counts are set; tests fill in other fields, such as paste or span
// words, on the returned event.
inline model::IncomingEvent input(model::EventKind kind, std::uint64_t added = 0, std::uint64_t removed = 0) {
  model::IncomingEvent e;
  e.kind = kind;
  e.words_added = added;
  e.words_removed = removed;
  return e;
}

// A writing session of `words` words.
inline std::vector<model::IncomingEvent> session(std::uint64_t words) {
  // The delta also removes one word. Appended to a new segment, these three events make four, as
  // the segment opens with its genesis event.
  return {input(model::EventKind::session_start), input(model::EventKind::delta, words, 1),
          input(model::EventKind::session_end)};
}

class LedgerTest : public TempFolderTest {
 protected:
  // The base class must run first, since root() is used right after it. The book folder is created
  // empty, without a book.json.
  void SetUp() override {
    TempFolderTest::SetUp();
    book_ = root() / "book";
    std::filesystem::create_directories(book_);
  }
  std::filesystem::path book_;
  const ProvenanceDevice desk_ = device_named("desk", "0f9a5c1e-2b7d-4c3a-9e8f-1a2b3c4d5e6f");
  const ProvenanceDevice laptop_ = device_named("laptop", "7c1d2e3f-4a5b-4c6d-8e7f-9a0b1c2d3e4f");
};

}  // namespace sorvel::persistence::testing
