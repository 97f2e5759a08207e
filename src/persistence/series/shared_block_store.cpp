/*
 * Keeps a list of reusable back matter blocks in one JSON file and ties book sections to them by
 * block id. Promoting copies a section into a new block, pushing overwrites the linked block from
 * the section, and syncing copies blocks back into the sections that differ. Whether two sides
 * differ is decided by a hash of their nodes in which node ids are replaced by positions. Changes
 * to the list go through change_shared_blocks, which holds the storage lock and then a lock file;
 * commands that rewrite a book take a snapshot of the saved book first.
 */
#include "src/persistence/series/shared_block_store.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "json/record.hpp"
#include "json/text.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/timestamp.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/project_folders.hpp"
#include "src/persistence/projects/project_store.hpp"
#include "src/persistence/snapshots/book_snapshots.hpp"

namespace sorvel::persistence {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDamaged = "Your shared blocks file appears to be damaged and could not be read.";
constexpr std::string_view kNotSaved = "Your shared blocks could not be saved.";
constexpr std::string_view kFolderNotCreated = "The Sorvel settings folder could not be created.";
constexpr std::string_view kBookNotOpened =
    "This book could not be opened. Check that the project folder still exists and is a valid Sorvel "
    "project.";
constexpr std::string_view kSectionMissing = "That back matter section could not be found in this book.";
constexpr std::string_view kNotLinked = "That section is not linked to a shared block.";
constexpr std::string_view kBlockMissing = "That shared block could not be found. It may have been deleted.";
constexpr std::string_view kBookNotSaved = "The updated book could not be saved.";

Result<void> ensure_settings_folder(const fs::path& path) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) return make_error(std::string(kFolderNotCreated));
  return {};
}

// The lock sits on a file of its own next to the blocks file, so it can be taken before the first
// save. The folder has to exist first, or the lock file has no place to go. The caller must hold
// the returned lock until its write is done.
Result<FileLock> lock_blocks_file(const fs::path& path) {
  if (auto r = ensure_settings_folder(path); !r) return std::move(r).take_error();
  auto lock = lock_file_exclusively(path.parent_path() / ".shared-blocks.lock");
  if (!lock) return make_error(std::string(kNotSaved));
  return lock;
}

// Compact JSON with every object's keys in ascending byte order.
void write_sorted(const json::Value& value, std::string& out) {
  if (value.is_array()) {
    out += '[';
    bool first = true;
    for (const json::Value& item : value.as_array()) {
      if (!first) out += ',';
      first = false;
      write_sorted(item, out);
    }
    out += ']';
    return;
  }
  if (value.is_object()) {
    std::vector<const json::Member*> members;
    for (const json::Member& m : value.as_object()) members.push_back(&m);
    // Sorting pointers leaves the value itself unchanged. The order matters because this text is
    // hashed: {"b":1,"a":2} and {"a":2,"b":1} both come out as {"a":2,"b":1}, so the order of keys
    // cannot make equal nodes look different.
    std::stable_sort(members.begin(), members.end(),
                     [](const json::Member* a, const json::Member* b) { return a->first < b->first; });
    out += '{';
    bool first = true;
    for (const json::Member* m : members) {
      if (!first) out += ',';
      first = false;
      json::append_quoted(out, m->first);
      out += ':';
      write_sorted(m->second, out);
    }
    out += '}';
    return;
  }
  json::write_compact(value, out);
}

// 64-bit FNV-1a: each byte is mixed in by XOR before the multiplication, which wraps modulo 2^64.
// Results are stored as content hashes and compared as text, so another step order or a missing
// leading zero would make unchanged sections look changed. Empty input gives "cbf29ce484222325".
std::string fnv1a_hex(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return digits;
}

void write_node_array(const std::vector<json::Value>& values, std::string& out) {
  out += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    write_sorted(values[i], out);
  }
  out += ']';
}

struct OpenedBook {
  model::Book book;
};

Result<OpenedBook> open_book_for_shared_blocks(const fs::path& project) {
  auto loaded = load_project(project);
  if (!loaded) return make_error(std::string(kBookNotOpened));
  return OpenedBook{std::move(loaded->book)};
}

Result<void> save_changed_book(const fs::path& project, model::Book& book) {
  book.updated_at = current_timestamp();
  if (!save_updated_member_book(project, book)) return make_error(std::string(kBookNotSaved));
  return {};
}

model::SharedBlock* find_block(std::vector<model::SharedBlock>& blocks, std::string_view id) {
  auto it =
      std::find_if(blocks.begin(), blocks.end(), [&](const model::SharedBlock& b) { return b.id == id; });
  return it == blocks.end() ? nullptr : &*it;
}

const model::SharedBlock* find_block(const std::vector<model::SharedBlock>& blocks, std::string_view id) {
  auto it =
      std::find_if(blocks.begin(), blocks.end(), [&](const model::SharedBlock& b) { return b.id == id; });
  return it == blocks.end() ? nullptr : &*it;
}

// The block's nodes with fresh ids, references among them following.
Result<std::vector<model::ContentNode>> fresh_copy_of_nodes(const std::vector<model::ContentNode>& nodes) {
  constexpr std::string_view kNotCopied = "The shared block content could not be copied into this book.";
  std::vector<json::Value> values;
  values.reserve(nodes.size());
  for (const model::ContentNode& node : nodes) values.push_back(model::write_content_node(node));
  // The ids are collected in a first pass, so a reference to a node further down is already known
  // when its holder is rewritten. With nodes A and B, an endnoteRef "B" inside A becomes the new
  // id of B. A reference to an id outside the map stays as it is.
  std::map<std::string, std::string> fresh;
  for (const json::Value& v : values) {
    if (!v.is_object()) continue;
    const json::Value* id = v.find("id");
    if (id != nullptr && id->is_string()) fresh[id->as_string()] = new_uuid_v4();
  }
  std::vector<model::ContentNode> copied;
  copied.reserve(values.size());
  for (json::Value& v : values) {
    rewrite_node_references(v, fresh);
    auto node = model::read_content_node_tagged(std::move(v));
    if (!node) return make_error(std::string(kNotCopied));
    copied.push_back(std::move(*node));
  }
  return copied;
}

}  // namespace

Result<std::vector<model::SharedBlock>> load_shared_blocks(const fs::path& path) {
  // Read whole: blocks are copies of book sections, so promoting several long ones may take the
  // list past any cap, and a list Sorvel wrote must read back.
  auto text = read_whole_file_if_present(path, FileKind::Book, Links::Follow);
  if (!text) return make_error("Your shared blocks could not be read.");
  // No file yet means no blocks. Text that cannot be parsed is an error instead, which stops
  // change_shared_blocks before it could replace that file with a new list.
  if (!text->has_value()) return std::vector<model::SharedBlock>();
  auto blocks = json::read_text<std::vector<model::SharedBlock>>(**text);
  if (!blocks) return make_error(std::string(kDamaged));
  return std::move(*blocks);
}

Result<void> save_shared_blocks(const fs::path& path, const std::vector<model::SharedBlock>& blocks) {
  if (auto r = ensure_settings_folder(path); !r) return std::move(r).take_error();
  std::string text = blocks.empty() ? std::string("[]") : json::write_pretty(blocks);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  if (!write_file_atomically(path, text)) return make_error(std::string(kNotSaved));
  return {};
}

Result<void> change_shared_blocks(
    const fs::path& path, const std::function<Result<bool>(std::vector<model::SharedBlock>&)>& change) {
  // Callers such as promote_section_to_shared_block already hold the storage lock, so it has to
  // allow a second acquisition by the same thread. It is taken before the lock file; keeping to
  // one order prevents two holders from waiting for each other.
  StorageGuard guard = storage_lock();
  auto lock = lock_blocks_file(path);
  if (!lock) return std::move(lock).take_error();
  auto blocks = load_shared_blocks(path);
  if (!blocks) return std::move(blocks).take_error();
  // The callback works on the loaded list and answers whether to write it. False ends in success
  // without a write, and an error leaves the file as it was; in both cases its edits to the list
  // are lost.
  auto write = change(*blocks);
  if (!write) return std::move(write).take_error();
  if (!*write) return {};
  return save_shared_blocks(path, *blocks);
}

Result<std::vector<model::SharedBlockSummary>> list_shared_blocks(const fs::path& path) {
  auto blocks = load_shared_blocks(path);
  if (!blocks) return std::move(blocks).take_error();
  std::stable_sort(
      blocks->begin(), blocks->end(),
      [](const model::SharedBlock& a, const model::SharedBlock& b) { return a.updated_at > b.updated_at; });
  std::vector<model::SharedBlockSummary> rows;
  rows.reserve(blocks->size());
  for (const model::SharedBlock& b : *blocks) rows.push_back({b.id, b.name, b.role, b.updated_at});
  return rows;
}

void rewrite_node_references(json::Value& value, const std::map<std::string, std::string>& replacements) {
  if (value.is_array()) {
    for (json::Value& item : value.as_array()) rewrite_node_references(item, replacements);
    return;
  }
  if (!value.is_object()) return;
  for (json::Member& member : value.as_object()) {
    const bool reference_key =
        member.first == "id" || member.first == "endnoteRef" || member.first == "footnoteRef";
    if (reference_key && member.second.is_string()) {
      auto found = replacements.find(member.second.as_string());
      if (found != replacements.end()) {
        // Each value is looked up once and the result is not looked up again, so a map with a to b
        // and b to a swaps the two ids instead of chaining them.
        member.second = json::Value(found->second);
        continue;
      }
    }
    rewrite_node_references(member.second, replacements);
  }
}

Result<std::vector<json::Value>> normalized_node_values(const std::vector<model::ContentNode>& nodes) {
  std::vector<json::Value> values;
  values.reserve(nodes.size());
  for (const model::ContentNode& node : nodes) values.push_back(model::write_content_node(node));
  // Ids give way to positions, so copies with different ids compare equal: ids x and y, or p and
  // q, both become node-0 and node-1, and references follow. Ids are taken from the top level, as
  // in fresh_copy_of_nodes; if that function renewed ids this one does not replace, a fresh copy
  // would hash differently from its block.
  std::map<std::string, std::string> positions;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!values[i].is_object()) continue;
    const json::Value* id = values[i].find("id");
    if (id != nullptr && id->is_string()) positions[id->as_string()] = "node-" + std::to_string(i);
  }
  for (json::Value& v : values) rewrite_node_references(v, positions);
  return values;
}

// Title and role are left out of the hash, so a difference in them alone does not mark a section
// as changed. The wrapper text around the nodes is part of the hashed bytes, and changing it would
// make stored hashes stop matching.
Result<std::string> shared_block_content_hash(const std::vector<model::ContentNode>& nodes) {
  auto values = normalized_node_values(nodes);
  if (!values) return make_error(std::string(kSectionNotComparable));
  std::string text = "{\"nodes\":";
  write_node_array(*values, text);
  text += '}';
  return fnv1a_hex(text);
}

// This form includes the title, and a missing title (null) hashes differently from an empty one
// (""). check_section_for_sync compares against it to recognise blocks whose stored hash was made
// this way.
Result<std::string> legacy_shared_block_hash(const std::optional<std::string>& title,
                                             const std::vector<model::ContentNode>& nodes) {
  auto values = normalized_node_values(nodes);
  if (!values) return make_error(std::string(kSectionNotComparable));
  std::string text = "{\"title\":";
  if (title) {
    json::append_quoted(text, *title);
  } else {
    text += "null";
  }
  text += ",\"nodes\":";
  write_node_array(*values, text);
  text += '}';
  return fnv1a_hex(text);
}

Result<std::string> titled_section_fingerprint(const std::optional<std::string>& title,
                                               const std::vector<model::ContentNode>& nodes) {
  auto hash = shared_block_content_hash(nodes);
  if (!hash) return std::move(hash).take_error();
  std::string bytes = title.value_or(std::string());
  bytes += '\x1f';
  bytes += *hash;
  return fnv1a_hex(bytes);
}

// Visits in document order and goes into volumes at any depth. The callback may change a block but
// must not add or remove sections, because the loops hold references into these vectors.
void for_each_back_matter(std::vector<model::Section>& sections,
                          const std::function<void(model::BackMatterBlock&)>& visit) {
  for (model::Section& section : sections) {
    if (auto* back = std::get_if<model::BackMatterBlock>(&section)) {
      visit(*back);
    } else if (auto* volume = std::get_if<model::Volume>(&section)) {
      for_each_back_matter(volume->sections, visit);
    }
  }
}

// The first match in document order wins, inside volumes too. The pointer leads into the book, so
// edits through it are saved with the book; it must not be used once the vector holding the
// section is resized.
model::BackMatterBlock* find_back_matter_section(std::vector<model::Section>& sections, std::string_view id) {
  for (model::Section& section : sections) {
    if (auto* back = std::get_if<model::BackMatterBlock>(&section)) {
      if (back->id == id) return back;
    } else if (auto* volume = std::get_if<model::Volume>(&section)) {
      if (auto* found = find_back_matter_section(volume->sections, id)) return found;
    }
  }
  return nullptr;
}

Result<void> check_stale_shared_section(const model::BackMatterBlock& section,
                                        const std::vector<model::SharedBlock>& blocks,
                                        std::vector<std::string>& stale) {
  if (!section.shared_block_id) return {};
  const model::SharedBlock* block = find_block(blocks, *section.shared_block_id);
  if (block == nullptr) return {};
  auto hash = shared_block_content_hash(section.nodes);
  if (!hash) return std::move(hash).take_error();
  if (*hash != block->content_hash) stale.push_back(section.id);
  return {};
}

Result<model::SharedBlock> promote_section_to_shared_block(const fs::path& blocks_path,
                                                           const fs::path& project,
                                                           std::string_view section_id,
                                                           std::string_view name) {
  const std::string trimmed = trim_unicode_space(std::string(name));
  if (trimmed.empty()) return make_error("A shared block needs a name.");
  StorageGuard guard = storage_lock();
  auto opened = open_book_for_shared_blocks(project);
  if (!opened) return std::move(opened).take_error();
  model::BackMatterBlock* section = find_back_matter_section(opened->book.sections, section_id);
  if (section == nullptr) return make_error(std::string(kSectionMissing));
  auto hash = shared_block_content_hash(section->nodes);
  if (!hash) return std::move(hash).take_error();
  // The block receives its own copy of the nodes with their ids unchanged, and the hash of those
  // same nodes, so the promoted section starts out equal to its block.
  model::SharedBlock block{new_uuid_v4(),       trimmed, section->role, section->title, section->nodes,
                           current_timestamp(), *hash};
  section->shared_block_id = block.id;
  // The block is stored before the book. If the snapshot or the book save then fails, the list
  // holds a block that the saved book does not link to, rather than the book holding a link to a
  // block that was not stored.
  auto appended =
      change_shared_blocks(blocks_path, [&](std::vector<model::SharedBlock>& blocks) -> Result<bool> {
        blocks.push_back(block);
        return true;
      });
  if (!appended) return std::move(appended).take_error();
  if (auto snapshot = snapshot_saved_book(project, "shared-promote"); !snapshot)
    return std::move(snapshot).take_error();
  if (auto saved = save_changed_book(project, opened->book); !saved) return std::move(saved).take_error();
  return block;
}

Result<model::SharedBlock> push_section_to_shared_block(const fs::path& blocks_path, const fs::path& project,
                                                        std::string_view section_id) {
  StorageGuard guard = storage_lock();
  auto opened = open_book_for_shared_blocks(project);
  if (!opened) return std::move(opened).take_error();
  const model::BackMatterBlock* section = find_back_matter_section(opened->book.sections, section_id);
  if (section == nullptr) return make_error(std::string(kSectionMissing));
  if (!section->shared_block_id) return make_error(std::string(kNotLinked));
  model::SharedBlock pushed;
  auto changed =
      change_shared_blocks(blocks_path, [&](std::vector<model::SharedBlock>& blocks) -> Result<bool> {
        model::SharedBlock* block = find_block(blocks, *section->shared_block_id);
        if (block == nullptr) return make_error(std::string(kBlockMissing));
        // Computed before any field changes. Hash and nodes must be replaced together: with the
        // old hash, the section just pushed would look different from its block at the next check.
        // The block keeps its id and name.
        auto hash = shared_block_content_hash(section->nodes);
        if (!hash) return std::move(hash).take_error();
        block->role = section->role;
        block->title = section->title;
        block->nodes = section->nodes;
        block->updated_at = current_timestamp();
        block->content_hash = *hash;
        pushed = *block;
        return true;
      });
  if (!changed) return std::move(changed).take_error();
  return pushed;
}

Result<void> detach_section_from_shared_block(const fs::path& project, std::string_view section_id) {
  StorageGuard guard = storage_lock();
  auto opened = open_book_for_shared_blocks(project);
  if (!opened) return std::move(opened).take_error();
  model::BackMatterBlock* section = find_back_matter_section(opened->book.sections, section_id);
  if (section == nullptr) return make_error(std::string(kSectionMissing));
  if (!section->shared_block_id) return make_error(std::string(kNotLinked));
  // The link goes and the section keeps its current nodes. The blocks list is not read, so a
  // section whose block was deleted can be detached as well.
  section->shared_block_id = std::nullopt;
  if (auto snapshot = snapshot_saved_book(project, "shared-detach"); !snapshot)
    return std::move(snapshot).take_error();
  return save_changed_book(project, opened->book);
}

Result<void> delete_shared_block(const fs::path& blocks_path, std::string_view id) {
  return change_shared_blocks(blocks_path, [&](std::vector<model::SharedBlock>& blocks) -> Result<bool> {
    // Books are not opened here, so sections may keep the id of a deleted block; the stale and
    // sync checks treat such a link as nothing to update.
    const auto removed = std::erase_if(blocks, [&](const model::SharedBlock& b) { return b.id == id; });
    if (removed == 0) return make_error(std::string(kBlockMissing));
    return true;
  });
}

// A linked section whose hash can be computed adds one entry, whose flag says whether its content
// will be replaced; an unlinked one adds none. The current hash is tried first and the titled form
// second, so a match on either leaves the section alone.
Result<void> check_section_for_sync(const model::BackMatterBlock& section,
                                    const std::vector<model::SharedBlock>& blocks,
                                    std::vector<std::string>& renew,
                                    std::vector<model::SharedSyncEntry>& entries) {
  if (!section.shared_block_id) return {};
  const model::SharedBlock* block = find_block(blocks, *section.shared_block_id);
  if (block == nullptr) {
    entries.push_back({section.id, false});
    return {};
  }
  auto hash = shared_block_content_hash(section.nodes);
  if (!hash) return make_error(std::string(kSectionNotComparable));
  if (*hash == block->content_hash) {
    entries.push_back({section.id, false});
    return {};
  }
  auto legacy = legacy_shared_block_hash(section.title, section.nodes);
  if (!legacy) return make_error(std::string(kSectionNotComparable));
  if (*legacy == block->content_hash) {
    // Same content; only the block's stored hash is of the earlier form.
    renew.push_back(block->id);
    entries.push_back({section.id, false});
    return {};
  }
  entries.push_back({section.id, true});
  return {};
}

Result<void> copy_shared_content_into_sections(std::vector<model::Section>& sections,
                                               const std::set<std::string>& chosen,
                                               const std::vector<model::SharedBlock>& blocks) {
  // The visitor cannot return an error, so the first failure is kept here and the remaining
  // sections are skipped. Sections already filled stay changed in memory, and the caller returns
  // without saving the book.
  std::optional<std::string> failure;
  for_each_back_matter(sections, [&](model::BackMatterBlock& section) {
    if (failure || !chosen.contains(section.id) || !section.shared_block_id) return;
    const model::SharedBlock* block = find_block(blocks, *section.shared_block_id);
    if (block == nullptr) return;
    // Copied anew for each section, so two sections linked to one block get different new ids. The
    // nodes alone are replaced; title and role stay the section's own.
    auto copied = fresh_copy_of_nodes(block->nodes);
    if (!copied) {
      failure = copied.error();
      return;
    }
    section.nodes = std::move(*copied);
  });
  if (failure) return make_error(*failure);
  return {};
}

Result<std::vector<model::SharedSyncEntry>> sync_book_from_shared_blocks(const fs::path& blocks_path,
                                                                         const fs::path& project) {
  StorageGuard guard = storage_lock();
  std::vector<model::SharedSyncEntry> entries;
  std::vector<model::SharedBlock> blocks;
  model::Book book;
  // The list stays locked from its read to the renewal of earlier-form hashes.
  auto checked =
      change_shared_blocks(blocks_path, [&](std::vector<model::SharedBlock>& list) -> Result<bool> {
        auto opened = open_book_for_shared_blocks(project);
        if (!opened) return std::move(opened).take_error();
        book = std::move(opened->book);
        std::vector<std::string> renew;
        std::optional<std::string> failure;
        for_each_back_matter(book.sections, [&](model::BackMatterBlock& section) {
          if (failure) return;
          if (auto r = check_section_for_sync(section, list, renew, entries); !r) failure = r.error();
        });
        if (failure) return make_error(*failure);
        for (model::SharedBlock& block : list) {
          // An id may stand in `renew` twice when two sections link to one block; this search
          // still handles the block once. The new hash comes from the block's own nodes, not from
          // the section's.
          if (std::find(renew.begin(), renew.end(), block.id) == renew.end()) continue;
          auto hash = shared_block_content_hash(block.nodes);
          if (!hash) return std::move(hash).take_error();
          block.content_hash = *hash;
        }
        blocks = list;
        return !renew.empty();
      });
  if (!checked) return std::move(checked).take_error();
  std::set<std::string> updated;
  for (const auto& entry : entries)
    if (entry.updated) updated.insert(entry.section_id);
  // With one section equal, one different and one linked to a deleted block, the flags are false,
  // true, false and one id lands in `updated`. If it is empty, no snapshot is taken and the book
  // keeps its time stamp.
  if (updated.empty()) return entries;
  if (auto snapshot = snapshot_saved_book(project, "shared-sync"); !snapshot)
    return std::move(snapshot).take_error();
  if (auto copied = copy_shared_content_into_sections(book.sections, updated, blocks); !copied)
    return std::move(copied).take_error();
  if (auto saved = save_changed_book(project, book); !saved) return std::move(saved).take_error();
  return entries;
}

}  // namespace sorvel::persistence
