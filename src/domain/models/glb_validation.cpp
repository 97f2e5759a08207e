/*
 * Walks the chunks of a GLB held in memory, parses its JSON description and checks that
 * description against the binary chunk, stopping at the first error. validate_reference_glb drives
 * it: the chunk loop yields the document and the bin view, which the check steps then read without
 * changing. Their order counts, since check_images accepts only buffer 0 once check_buffers has
 * established that there is exactly one. object_array_member hands out pointers into the parsed
 * document, so the document must outlive those lists.
 */
#include "src/domain/models/glb_validation.hpp"

#include <optional>
#include <string>

#include "json/text.hpp"
#include "src/domain/models/texture_headers.hpp"

namespace sorvel::domain::models {
namespace {

// The tags are ASCII text read as little-endian numbers: the bytes 67 6C 54 46 spell "glTF", and
// the chunk tags spell "JSON" and "BIN" plus a zero byte, as pack_gltf_bundle writes them.
constexpr std::uint32_t kMagic = 0x46546C67;
constexpr std::uint32_t kJsonChunk = 0x4E4F534A;
constexpr std::uint32_t kBinChunk = 0x004E4942;
constexpr std::uint64_t kAccessorCountLimit = 2'000'000;
constexpr std::uint64_t kAccessorTotalLimit = 4'000'000;
constexpr std::size_t kImageLimit = 128;
constexpr std::uint32_t kTextureSideLimit = 8'192;
// Bounds the sum over all images and can apply before the side limit does: a single 8192 x 8192
// texture has 67,108,864 pixels and is refused.
constexpr std::uint64_t kTexturePixelLimit = 64'000'000;
constexpr std::uint32_t kTreeDepthLimit = 64;

// Answers null for a null or non-object parent, so lookups can be chained without a test at each
// step: with no "asset", member(asset, "version") is null and is_text turns that into false.
const json::Value* member(const json::Value* object, std::string_view name) {
  if (!object || !object->is_object()) return nullptr;
  return object->as_object().find(name);
}

bool is_text(const json::Value* value, std::string_view text) {
  return value && value->is_string() && value->as_string() == text;
}

Result<void> check_version(const json::Value& document) {
  const json::Value* asset = member(&document, "asset");
  const json::Value* min_version = member(asset, "minVersion");
  if (!is_text(member(asset, "version"), "2.0") || (min_version && !is_text(min_version, "2.0")))
    return make_error("This model needs glTF 2.0.");
  return {};
}

Result<void> check_buffers(const json::Value& document, std::uint64_t bin_length) {
  auto buffers = object_array_member(document, "buffers");
  if (!buffers) return std::move(buffers).take_error();
  const json::Value* length = buffers->size() == 1 ? member((*buffers)[0], "byteLength") : nullptr;
  // The size test comes first because element 0 exists only once it has passed. The declared
  // length may be shorter than the chunk, as when 10 bytes are padded to 12, but not longer.
  if (buffers->size() != 1 || member((*buffers)[0], "uri") || !is_unsigned_integer(length) ||
      length->as_uint() > bin_length)
    return make_error("Export a self-contained GLB with embedded geometry.");
  return {};
}

Result<void> check_accessors(const json::Value& document) {
  auto accessors = object_array_member(document, "accessors");
  if (!accessors) return std::move(accessors).take_error();
  std::uint64_t total = 0;
  for (const json::Value* accessor : *accessors) {
    const json::Value* count = member(accessor, "count");
    if (!is_unsigned_integer(count)) return make_error("Invalid model geometry.");
    if (count->as_uint() > kAccessorCountLimit) return make_error("Export a lighter reference model.");
    total += count->as_uint();  // at most 25,000 × 2,000,000: no overflow
  }
  if (total > kAccessorTotalLimit) return make_error("Export a lighter reference model.");
  return {};
}

Result<void> check_images(const json::Value& document, std::string_view bin) {
  auto images = object_array_member(document, "images");
  if (!images) return std::move(images).take_error();
  auto views = object_array_member(document, "bufferViews");
  if (!views) return std::move(views).take_error();
  if (images->size() > kImageLimit) return make_error("This model has too many textures.");
  std::uint64_t pixels = 0;
  for (const json::Value* image : *images) {
    if (member(image, "uri")) return make_error("Export a self-contained GLB with embedded textures.");
    const json::Value* view_index = member(image, "bufferView");
    if (!is_unsigned_integer(view_index) || view_index->as_uint() >= views->size())
      return make_error("Missing embedded texture.");
    const json::Value* view = (*views)[view_index->as_uint()];
    const json::Value* buffer = member(view, "buffer");
    if (!is_unsigned_integer(buffer) || buffer->as_uint() != 0) return make_error("Invalid texture buffer.");
    const json::Value* offset_value = member(view, "byteOffset");
    const std::uint64_t offset = is_unsigned_integer(offset_value) ? offset_value->as_uint() : 0;
    const json::Value* length_value = member(view, "byteLength");
    if (!is_unsigned_integer(length_value)) return make_error("Invalid texture length.");
    const std::uint64_t length = length_value->as_uint();
    // Tested by subtraction first, because the sum could wrap: offset 2^64 - 4 with length 8 would
    // add up to 4 and look in range. Passing also keeps the substr below inside bin.
    if (offset > UINT64_MAX - length || offset + length > bin.size())
      return make_error("Invalid texture range.");
    const json::Value* mime = member(image, "mimeType");
    const auto format =
        mime && mime->is_string() ? texture_format_of_media_type(mime->as_string()) : std::nullopt;
    if (!format) return make_error("Use PNG, JPEG or WebP textures.");
    const auto size = texture_size(bin.substr(offset, length), *format);
    if (!size) return make_error("This model has an unreadable texture.");
    const std::string too_large = "Export smaller reference textures (up to 8192 pixels).";
    if (size->width > kTextureSideLimit || size->height > kTextureSideLimit) return make_error(too_large);
    pixels += std::uint64_t{size->width} * size->height;
    if (pixels > kTexturePixelLimit) return make_error(too_large);
  }
  return {};
}

Result<void> check_nodes(const json::Value& document) {
  auto nodes = object_array_member(document, "nodes");
  if (!nodes) return std::move(nodes).take_error();
  // Shared by all starts of the loop, so a subtree walked from one node is not walked again from
  // another. Each index is tried as a start because the list may hold several trees in any order.
  std::vector<NodeState> states(nodes->size(), NodeState::not_visited);
  std::vector<std::uint32_t> heights(nodes->size(), 0);
  for (std::size_t i = 0; i < nodes->size(); ++i) {
    if (auto height = check_node_hierarchy(i, 0, *nodes, states, heights); !height)
      return std::move(height).take_error();
  }
  return {};
}

}  // namespace

Result<std::vector<const json::Value*>> object_array_member(const json::Value& document,
                                                            std::string_view name) {
  std::vector<const json::Value*> out;
  const json::Value* list = member(&document, name);
  if (!list) return out;
  if (!list->is_array() || list->as_array().size() > kSceneArrayLimit)
    return make_error("Invalid or oversized model scene.");
  for (const json::Value& item : list->as_array()) {
    if (!item.is_object()) return make_error("Invalid or oversized model scene.");
    out.push_back(&item);
  }
  return out;
}

// Depth-first walk that marks a node in_progress on the way down and done on the way up, so
// meeting an in_progress node means the chain has looped back on itself. After an error those
// marks stay behind, so the vectors cannot be used for another walk.
Result<std::uint32_t> check_node_hierarchy(std::uint64_t index, std::uint32_t depth,
                                           const std::vector<const json::Value*>& nodes,
                                           std::vector<NodeState>& states,
                                           std::vector<std::uint32_t>& heights) {
  const auto invalid = [] { return make_error("Invalid model hierarchy."); };
  // The index comes straight from the file, so its range is tested before states[index] is read.
  // The depth test also bounds the recursion.
  if (depth > kTreeDepthLimit || index >= nodes.size() || states[index] == NodeState::in_progress)
    return invalid();
  if (states[index] == NodeState::done) return heights[index];
  states[index] = NodeState::in_progress;
  const json::Value* children = member(nodes[index], "children");
  if (children && !children->is_array()) return invalid();
  std::uint32_t height = 0;
  if (children) {
    for (const json::Value& child : children->as_array()) {
      if (!is_unsigned_integer(&child)) return invalid();
      auto below = check_node_hierarchy(child.as_uint(), depth + 1, nodes, states, heights);
      if (!below) return below;
      // Depth alone misses long chains when children are listed before parents, since each start
      // then has depth 0 and finds its child done. With a leaf at index 0 and each next node its
      // parent, node 64 has height 64 and passes; node 65 gets 64 + 1 = 65 and is refused.
      if (*below + 1 > kTreeDepthLimit) return invalid();
      height = std::max(height, *below + 1);
    }
  }
  states[index] = NodeState::done;
  heights[index] = height;
  return height;
}

Result<void> validate_reference_glb(std::string_view bytes) {
  // The size test comes first because the header reads need those bytes; 20 is the 12-byte header
  // plus one 8-byte chunk header. The length field must equal the size exactly, so trailing bytes
  // are refused.
  if (bytes.size() < 20 || bytes.size() > kModelBytesLimit || little_endian_u32(bytes, 0) != kMagic ||
      little_endian_u32(bytes, 4) != 2 || little_endian_u32(bytes, 8) != bytes.size())
    return make_error("Choose a binary glTF 2.0 model smaller than 50 MB.");

  std::optional<json::Value> document;
  std::optional<std::string_view> bin;
  std::size_t offset = 12;
  bool first = true;
  while (offset < bytes.size()) {
    if (bytes.size() - offset < 8) return make_error("Incomplete GLB model.");
    const std::uint32_t length = little_endian_u32(bytes, offset);
    const std::uint32_t type = little_endian_u32(bytes, offset + 4);
    // The test above leaves at least 8 bytes, so the subtraction cannot wrap. A length that passes
    // keeps substr and the next offset within the bytes.
    if (length % 4 != 0 || length > bytes.size() - offset - 8) return make_error("Invalid GLB chunk.");
    const std::string_view data = bytes.substr(offset + 8, length);
    if (type == kBinChunk) {
      if (bin) return make_error("Invalid duplicate GLB geometry.");
      bin = data;
    } else if (type == kJsonChunk) {
      // The description must be the very first chunk, so a BIN or unknown chunk before it is
      // refused. Unknown chunks after it are skipped.
      if (document || !first || length > kGlbJsonLimit) return make_error("Invalid GLB description.");
      auto parsed = json::parse(data);
      if (!parsed) return make_error("Invalid GLB description.");
      document = std::move(*parsed);
    }
    first = false;
    offset += 8 + std::size_t{length};
  }
  if (!document) return make_error("Missing GLB description.");
  if (!bin) return make_error("Export a GLB with embedded geometry.");
  if (auto ok = check_version(*document); !ok) return ok;
  if (auto ok = check_buffers(*document, bin->size()); !ok) return ok;
  if (auto ok = check_accessors(*document); !ok) return ok;
  if (auto ok = check_images(*document, *bin); !ok) return ok;
  return check_nodes(*document);
}

}  // namespace sorvel::domain::models
