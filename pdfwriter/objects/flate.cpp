#include "pdfwriter/objects/flate.hpp"

#include <libdeflate.h>

#include <memory>
#include <stdexcept>

#include "pdfwriter/parallel_jobs.hpp"

namespace sorvel::pdfwriter {

namespace {

struct CompressorFree {
  void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

}  // namespace

std::string flate_compress(std::string_view data) {
  // libdeflate writes the same zlib format as zlib in about half the time, and a little smaller
  // at the same level; level 6, as zlib's default, keeps most of the gain of the higher ones.
  // Each thread keeps its compressor: making one takes longer than compressing a small stream.
  thread_local std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(libdeflate_alloc_compressor(6));
  if (!compressor) throw std::bad_alloc();
  std::string out(libdeflate_zlib_compress_bound(compressor.get(), data.size()), '\0');
  const std::size_t size =
      libdeflate_zlib_compress(compressor.get(), data.data(), data.size(), out.data(), out.size());
  if (size == 0) throw std::runtime_error("zlib compression failed");
  out.resize(size);
  // The bound is the input's size and more: what is kept holds only the compressed bytes.
  out.shrink_to_fit();
  return out;
}

std::vector<std::string> run_compression_jobs(const std::vector<std::function<std::string()>>& jobs,
                                              unsigned threads) {
  std::vector<std::string> results(jobs.size());
  run_jobs_in_parallel(jobs.size(), threads, [&](std::size_t i) { results[i] = jobs[i](); });
  return results;
}

}  // namespace sorvel::pdfwriter
