/*
 * Fills a buffer from the file with repeated positional reads, holding the mutex until the range
 * is complete or has failed.
 */
#include "src/ambient_server/audio_range.hpp"

#include <unistd.h>

#include <cerrno>

#include "src/persistence/files/file_system.hpp"

namespace sorvel::ambient_server {

AudioRange read_audio_range(const persistence::OpenFile& file, std::mutex& file_mutex, std::uint64_t offset,
                            std::size_t length) {
  AudioRange range;
  // On failure the buffer keeps its full length with zeros in the unread part, so callers must
  // check error first.
  range.bytes.resize(length);
  std::lock_guard lock(file_mutex);
  std::size_t done = 0;
  while (done < length) {
    // Positional reads: no file position is shared between the connections.
    const ssize_t got =
        ::pread(file.fd(), range.bytes.data() + done, length - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      range.error = persistence::os_error_text(errno);
      return range;
    }
    if (got == 0) {
      range.error = "failed to fill whole buffer";
      return range;
    }
    // A read may return less: 40000 of 65536 leaves 25536 for the next turn.
    done += static_cast<std::size_t>(got);
  }
  return range;
}

}  // namespace sorvel::ambient_server
