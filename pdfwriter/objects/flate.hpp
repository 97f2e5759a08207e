// zlib (Flate) compression of stream data.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::pdfwriter {

std::string flate_compress(std::string_view data);

// Runs the jobs (each gives the compressed bytes of one stream) on `threads` threads at most;
// the results keep the jobs' order. Compression is most of the time of a save, and streams are
// independent.
std::vector<std::string> run_compression_jobs(const std::vector<std::function<std::string()>>& jobs,
                                              unsigned threads);

}  // namespace sorvel::pdfwriter
