#include "src/appconfig/front_end_assets.hpp"

#include <brotli/decode.h>

#include "src/appconfig/siphash.hpp"

namespace sorvel::appconfig {

std::optional<std::size_t> perfect_hash_slot(std::uint64_t hash_key,
                                             std::span<const Displacement> displacements,
                                             std::size_t slot_count, std::string_view key) {
  if (displacements.empty() || slot_count == 0) return std::nullopt;
  const Hash128 h = siphash13_128(0, hash_key, key);
  const auto g = static_cast<std::uint32_t>(h.h1 >> 32);
  const auto f1 = static_cast<std::uint32_t>(h.h1);
  const auto f2 = static_cast<std::uint32_t>(h.h2);
  const Displacement& d = displacements[g % displacements.size()];
  const std::uint32_t mixed = d.d2 + f1 * d.d1 + f2;  // wraps modulo 2^32 on purpose
  return mixed % slot_count;
}

std::optional<std::string> brotli_decode(std::span<const unsigned char> stored) {
  BrotliDecoderState* decoder = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!decoder) return std::nullopt;
  std::string out;
  out.reserve(stored.size());
  const uint8_t* next_in = stored.data();
  size_t avail_in = stored.size();
  unsigned char chunk[4096];
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    uint8_t* next_out = chunk;
    size_t avail_out = sizeof chunk;
    result = BrotliDecoderDecompressStream(decoder, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(chunk), sizeof chunk - avail_out);
  }
  // A stream that wants more input when all of it has been given is truncated.
  const bool whole = result == BROTLI_DECODER_RESULT_SUCCESS && avail_in == 0;
  BrotliDecoderDestroyInstance(decoder);
  if (!whole) return std::nullopt;
  return out;
}

std::optional<std::string> FrontEndAssets::get_file(std::string_view key) const {
  const AssetSlot* slot = files.find(key);
  if (!slot) return std::nullopt;
  return brotli_decode({slot->data, slot->size});
}

std::vector<std::pair<std::string_view, std::span<const unsigned char>>> FrontEndAssets::list_files() const {
  std::vector<std::pair<std::string_view, std::span<const unsigned char>>> out;
  out.reserve(files.slots.size());
  for (const AssetSlot& slot : files.slots) out.emplace_back(slot.key, std::span{slot.data, slot.size});
  return out;
}

std::vector<CspDigest> FrontEndAssets::digests_for_page(std::string_view page_key) const {
  std::vector<CspDigest> out(global_digests.begin(), global_digests.end());
  if (const PageDigestsSlot* page = page_digests.find(page_key))
    out.insert(out.end(), page->digests.begin(), page->digests.end());
  return out;
}

}  // namespace sorvel::appconfig
