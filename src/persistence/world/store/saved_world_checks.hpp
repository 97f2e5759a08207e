// The checks of the `world.json` already on disk before a save replaces it, and the serialising
// of a World for saving. The file is read and parsed once; every check looks at that one value.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/result.hpp"
#include "json/value.hpp"
#include "model/book/book.hpp"
#include "model/world/world_document.hpp"
#include "src/persistence/world/store/world_file_store.hpp"

namespace sorvel::persistence {

// The stored file as the checks see it: absent, text that is not JSON (with the parser's
// reason), or its parsed value.
struct StoredWorldFile {
  bool present = false;
  std::string bytes;
  std::optional<json::Value> value;  // absent when the text is not JSON
  std::string parse_error;
};

// "Expected a regular World file: {path}" for a directory or a link; other read errors give
// their text. With `parse` false the bytes are kept unparsed.
Result<StoredWorldFile> read_stored_world_file(const std::filesystem::path& world_file, bool parse = true);
// Parses the bytes read into `value` (or `parse_error`).
void parse_stored_world(StoredWorldFile& stored);

// The `terrainV2` member of each object in the document's `drawnMaps` array, in order, whatever
// its value (null included); empty when there is no such array. Points into `document`.
std::vector<const json::Value*> drawn_map_terrain_values(const json::Value& document);

// `schemaVersion` (when present and not null) a whole number from 1 to 37; no drawn map and no
// `worldBuilding` of a version above 1.
Result<void> check_world_json_versions(const json::Value& stored);

// The version guard of the saved `world.json` before it is replaced: no file, or text that is not
// JSON, passes (the World reader of the caller reports damage); otherwise the checks above.
Result<void> check_saved_world_versions(const std::filesystem::path& world_file);

// The parts this release must keep when it rewrites the saved `world.json` still read: each
// drawn map's `terrainV2`, `worldBuilding`, and each entity's `voiceMemos` and
// `mediaReferences`. No file, or text that is not JSON, passes.
Result<void> saved_world_parts(const std::filesystem::path& world_file);

// The branch record of the stored document: none, the record, or "Invalid World branch
// identity: " with the reason.
Result<std::optional<model::ExperimentalBranch>> branch_record_of(const json::Value& stored);

// The quick road of the checks above for text that is the file's content: the few keys they look
// at are read without building the rest, and the text is read as a World. Answers the branch
// record when every check passes, and none when the text needs the full road (a refusal, or a
// branch record it cannot tell from the text alone), which then gives the exact answer.
std::optional<std::optional<model::ExperimentalBranch>> stored_world_passes(std::string_view bytes);

// The branch record alone by the quick road; none when the text needs the full road.
std::optional<std::optional<model::ExperimentalBranch>> quick_branch_record(std::string_view bytes);

// The same read from the file: none when it is not there, the parser's text when it is not JSON.
Result<std::optional<model::ExperimentalBranch>> check_branch_ownership(
    const std::filesystem::path& world_file);

// The World written into a parsed value, its identities audited on that value, and the value read
// back as a World (then dropped): a World that would not open again is refused with the reader's
// text.
Result<void> check_world_reads_back(const model::World& world);

// That read back, run on the caller's thread when its answer is asked for. `world` must stay
// unchanged until then.
class WorldReadBack {
 public:
  // `keep_document`: the value is kept for `document` (a branch's save stores it with the
  // branch's record), and read back by the borrowed reading after the audit. Otherwise the read
  // back takes the value over, audited first, and `document` writes the World again.
  WorldReadBack(const model::World& world, bool keep_document);
  WorldReadBack(const WorldReadBack&) = delete;
  WorldReadBack& operator=(const WorldReadBack&) = delete;
  // Runs the read back; answers once, by one of these three.
  Result<void> result();
  // The value the World was written into, when it passed.
  Result<json::Value> document();
  // The same for a branch's World: the reader's refusal comes before the audit's, and the value
  // carries `schemaVersion` of at least 37.
  Result<json::Value> branch_document();

 private:
  Result<json::Value> run();

  const model::World& world_;
  bool kept_;
  std::optional<std::string> reader_refusal_;  // the reader's text when the audit refused too
};

// The pretty bytes of a World without a branch, `schemaVersion` at least 37, and no checks: for
// a save that takes the read back and the drawn maps' validation itself.
std::string canonical_world_text(const model::World& world, std::size_t likely_size = 0);

// The pretty bytes to store: drawn maps validated again; every World needs identities that pass
// the audit and must read back from its parsed value; every World gets `schemaVersion` of at
// least 37. `owner`, the book that owns the destination World as the caller looked it up (null:
// none), is read for its branch record only. Without an owner the World is audited first and
// written in the World writer's key order; with one it is read back first and written as its
// parsed value, keys in byte order, carrying the owner's branch record when the owner has one.
// `likely_size` (the size of the file it replaces, say) is room reserved for the bytes at once.
// `started`: the read back of this same World made by the caller; else one is made here.
Result<std::string> world_document_bytes(const model::World& world, const model::Book* owner,
                                         std::size_t likely_size = 0, WorldReadBack* started = nullptr);

}  // namespace sorvel::persistence
