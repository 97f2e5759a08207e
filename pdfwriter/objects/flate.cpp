#include "pdfwriter/objects/flate.hpp"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

#include "pdfwriter/parallel_jobs.hpp"

namespace sorvel::pdfwriter {

std::string flate_compress(std::string_view data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  // Level 6 is zlib's default: most of the gain of 9 at a fraction of the time.
  int status = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                         reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), 6);
  if (status != Z_OK) throw std::runtime_error("zlib compression failed");
  out.resize(size);
  // The bound is the input's size and more: what is kept holds only the compressed bytes.
  out.shrink_to_fit();
  return out;
}

std::vector<std::string> run_compression_jobs(const std::vector<std::function<std::string()>>& jobs) {
  std::vector<std::string> results(jobs.size());
  // Half the machine's threads, at least four: the other half stays with the rest of the
  // program.
  const unsigned threads = std::max(4u, std::thread::hardware_concurrency() / 2);
  run_jobs_in_parallel(jobs.size(), threads, [&](std::size_t i) { results[i] = jobs[i](); });
  return results;
}

}  // namespace sorvel::pdfwriter
