// One byte range of the open audio file of an ambient stream, read for one connection.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "src/persistence/files/reads/file_reads.hpp"

namespace sorvel::ambient_server {

struct AudioRange {
  std::vector<char> bytes;
  std::string error;  // empty when every byte was read
};

// Exactly `length` bytes from `offset`, under the file's mutex. A file that ends first gives
// "failed to fill whole buffer"; a failed read the system's text. It blocks: the stream runs it
// off its own thread.
AudioRange read_audio_range(const persistence::OpenFile& file, std::mutex& file_mutex, std::uint64_t offset,
                            std::size_t length);

}  // namespace sorvel::ambient_server
