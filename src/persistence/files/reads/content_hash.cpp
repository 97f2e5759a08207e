/*
 * Makes content hashes and recognises their form; the check looks at length and digits alone, so
 * upper-case hex fails.
 */
#include "src/persistence/files/reads/content_hash.hpp"

#include "model/hash/sha256.hpp"

namespace sorvel::persistence {

std::string content_hash_hex(std::string_view bytes) { return model::sha256_hex(bytes); }

bool is_content_hash(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace sorvel::persistence
