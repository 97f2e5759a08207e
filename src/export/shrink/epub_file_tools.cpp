/*
 * Measures an existing EPUB and makes it smaller, holding all its entries in memory. Weighing and
 * shrinking both read the entries, then run the package rewrite with no renames and no drops, just
 * to learn which files are used. Shrinking then drops unused pictures, tries to re-encode the
 * others, and runs the rewrite again with the real renames and drops, so that references and files
 * change together. The new archive goes to a temporary file beside the book, and only the final
 * rename touches the book itself. The two results are turned into JSON at the end.
 */
#include "src/export/shrink/epub_file_tools.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "json/text.hpp"
#include "src/archive/zip_reader.hpp"
#include "src/archive/zip_writer.hpp"
#include "src/domain/layout/pictures/raster/lanczos.hpp"
#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/export/shrink/package_rewrite.hpp"
#include "src/persistence/files/file_system.hpp"
#include "src/persistence/files/reads/file_reads.hpp"
#include "src/persistence/files/uuid.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/files/writes/new_files.hpp"

namespace sorvel::exporting::shrink {
namespace {

// Everything is held in memory: a hostile archive is refused long before it fills it.
archive::ZipLimits epub_tool_limits() {
  // At most 50,000 entries, 256 MiB for one entry and 1 GiB for all of them together. Limits not
  // set here, such as `max_archive_size`, keep the defaults of ZipLimits.
  archive::ZipLimits limits;
  limits.max_entries = 50'000;
  limits.max_entry_size = 256ull * 1024 * 1024;
  limits.max_total_size = 1024ull * 1024 * 1024;
  // Nothing is unpacked to disk: every entry is read as it is named, whatever its name.
  limits.refuse_unsafe_entries = false;
  return limits;
}

// `prefix` opens the error message, so the caller says which step failed. A symbolic link is
// followed, so the size is that of the file it points to.
Result<std::uint64_t> file_size(const std::filesystem::path& path, const char* prefix) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return make_error(std::string(prefix) + std::strerror(errno));
  return static_cast<std::uint64_t>(info.st_size);
}

// `translucent` is worked out once, from the source bytes, and later decides between PNG and JPEG
// output.
struct DecodedImage {
  domain::RgbaPicture picture;
  bool translucent = false;
};

// The entry is in memory already, so neither its encoded size nor a long side is a reason to
// leave it undecoded. The pixel count still bounds the decoded picture: a 50-megapixel photograph
// or a 6000 × 8000 cover is read (the picture and the resampling's working rows together stay
// under about 700 MB), a small file that claims billions of pixels is not. A progressive JPEG
// keeps its coefficients (at most three components of two bytes a pixel) while it is read.
domain::RasterLimits epub_picture_limits() {
  domain::RasterLimits limits;
  limits.max_bytes = epub_tool_limits().max_entry_size;
  limits.max_side = std::numeric_limits<std::uint32_t>::max();
  limits.max_pixels = 50'000'000;
  // Six bytes a pixel for the coefficients plus a fixed 16 million: 316,000,000 bytes in all. It
  // follows `max_pixels`, so raising that one raises this too.
  limits.max_memory = 6 * limits.max_pixels + 16'000'000;
  return limits;
}

// A picture that cannot be decoded, or is over the limits, gives nothing; callers take that as
// "size unknown" and carry on, so one bad picture does not fail the whole book.
std::optional<DecodedImage> decode(const std::string& bytes) {
  auto picture = domain::decode_raster_rgba(bytes, epub_picture_limits());
  if (!picture) return std::nullopt;
  // Has to come before the next line, which moves the pixels away.
  const bool translucent = has_translucent_pixels(*picture, bytes);
  return DecodedImage{std::move(*picture), translucent};
}

// Swaps the extension for ".jpg": "images/cover.png" gives "images/cover.jpg", and
// "images/photo.jpeg" gives "images/photo.jpg", so a JPEG can be renamed too. A path that already
// ends in ".jpg" comes back unchanged.
std::string jpeg_path_for(std::string_view path) {
  const auto dot = path.rfind('.');
  const auto slash = path.rfind('/');
  // A dot before the last slash belongs to a folder: "v1.2/cover" has no extension and gives
  // "v1.2/cover.jpg", not "v1.jpg".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return std::string(path) + ".jpg";
  return std::string(path.substr(0, dot)) + ".jpg";
}

// `candidate` must end in a four-character extension, as the results of `jpeg_path_for` do. With
// "cover.jpg" taken, the answer is "cover-sorvel-shrunk-1.jpg", or the next number that is free.
std::string unclaimed_path(std::string candidate, const std::unordered_set<std::string>& names) {
  if (!names.contains(candidate)) return candidate;
  const auto stem = candidate.substr(0, candidate.size() - 4);
  for (std::uint64_t n = 1;; ++n) {
    auto attempt = stem + "-sorvel-shrunk-" + std::to_string(n) + ".jpg";
    if (!names.contains(attempt)) return attempt;
  }
}

// `path` is the name wished for, which the caller may still change when another entry holds it;
// `action` is the word shown in the result.
struct Reencoded {
  std::string bytes;
  std::string path;
  std::string action;
};

// The new bytes of a used picture, or nothing when it stays as it is.
std::optional<Reencoded> reencode(const EpubEntry& entry) {
  // Asked before decoding, because decoding and encoding again would lose an animation.
  if (keep_image_as_is(entry.data, entry.name)) return std::nullopt;
  auto decoded = decode(entry.data);
  if (!decoded) return std::nullopt;
  const ImageDimensions size{decoded->picture.width, decoded->picture.height};
  // `referenced` is passed as true because the caller has already dropped the unused pictures and
  // does not send them here.
  const auto plan = plan_epub_image(entry.name, entry.data.size(), true, size, decoded->translucent);
  if (plan != EpubImagePlan::resize && plan != EpubImagePlan::recompress) return std::nullopt;
  const auto scaled = scaled_to_longest_side(size);
  // Compared after scaling, since a picture planned for "recompress" keeps its size and needs no
  // resampling.
  const bool resized = scaled.width != size.width || scaled.height != size.height;
  const auto& picture =
      resized ? domain::resize_lanczos3(decoded->picture, scaled.width, scaled.height) : decoded->picture;
  std::optional<Reencoded> out;
  // JPEG has no alpha, so a translucent picture stays a PNG under its old name. The plan leaves
  // translucent pictures alone unless they are too large, so "resized" is the right word here.
  if (decoded->translucent) {
    auto png = domain::encode_png(picture);
    if (png) out = Reencoded{std::move(*png), entry.name, "resized"};
  } else {
    auto jpeg = encode_jpeg(picture, kShrinkJpegQuality);
    if (jpeg)
      out = Reencoded{std::move(*jpeg), jpeg_path_for(entry.name), resized ? "resized" : "recompressed"};
  }
  // A result that is not strictly smaller is thrown away, and so is a failed encoding; the entry
  // then keeps its old bytes and name.
  if (!out || out->bytes.size() >= entry.data.size()) return std::nullopt;
  return out;
}

void append_number(std::string& out, std::uint64_t value) { out += std::to_string(value); }

// Book.epub gives Book.epub.<uuid>.shrinking: beside the book, so the move over it is a rename.
std::filesystem::path shrinking_path(const std::filesystem::path& book) {
  // Works on a copy, because `replace_extension` changes the path in place. The fresh UUID keeps
  // two runs on one book from sharing a temporary file.
  auto temporary = book;
  return temporary.replace_extension("epub." + persistence::new_uuid_v4() + ".shrinking");
}

// Writes the new archive beside the book and moves it over the book only when the file written
// is smaller. The EPUB is an output outside any project: no lock is taken.
Result<ShrinkResult> replace_when_smaller(const std::filesystem::path& path, std::string_view archive,
                                          std::uint64_t was_bytes, std::vector<ShrunkImage> images) {
  ShrinkResult result;
  // Both sizes start equal and `images` stays empty, so the early return for an archive that is no
  // smaller already reads as "nothing changed".
  result.was_bytes = result.now_bytes = was_bytes;
  const auto temporary = shrinking_path(path);
  auto fd = persistence::create_new_file(temporary);
  if (!fd) return make_error("Cannot write the smaller book: " + fd.error());
  // The book's place is taken by a new file, which would otherwise carry its own permissions
  // instead of those of the file it replaces.
  persistence::give_mode_of_replaced_or_new(*fd, path);
  auto written = persistence::write_all(*fd, archive);
  // Flushed before the move: a power loss just after it must not leave an empty book.
  if (written && ::fsync(*fd) != 0) written = make_error(persistence::os_error_text(errno));
  // The close runs even after a failed write, so the descriptor does not leak, but its error is
  // kept only when there is no earlier one to report.
  if (::close(*fd) != 0 && written) written = make_error(persistence::os_error_text(errno));
  // Each failing path from here on, and the one where nothing was gained, must call this, or the
  // temporary file stays beside the book.
  const auto discard = [&temporary] { ::unlink(temporary.c_str()); };
  if (!written) {
    discard();
    return std::move(written).take_error();
  }
  auto now_bytes = file_size(temporary, "Cannot measure the smaller book: ");
  if (!now_bytes) {
    discard();
    return std::move(now_bytes).take_error();
  }
  // An equal size counts as no gain: the book is left as it is, and the list of pictures is not
  // reported because none of those changes were kept.
  if (*now_bytes >= was_bytes) {
    discard();
    return result;
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    // Saved first, because the unlink in `discard` may overwrite errno.
    const int error = errno;
    discard();
    return make_error("Cannot replace the book file: " + persistence::os_error_text(error));
  }
  // The book is already replaced at this point, so a failed measurement is not an error; the old
  // size is reported instead.
  auto replaced = file_size(path, "");
  result.now_bytes = replaced ? *replaced : was_bytes;
  result.images = std::move(images);
  return result;
}

}  // namespace

Result<std::vector<EpubEntry>> read_epub_entries(const std::filesystem::path& path) {
  // A file that cannot be opened (no permission, a socket) is told apart from one that opens
  // and holds no package.
  const auto limits = epub_tool_limits();
  // The size cap is applied while opening, and the archive is then read from this same open file
  // rather than by opening the path again.
  auto opened = persistence::open_for_reading(path, persistence::Links::Follow, limits.max_archive_size);
  using persistence::OpenProblem;
  // A missing file carries no error number of its own here, so ENOENT supplies the usual system
  // text.
  if (opened.problem == OpenProblem::Missing || opened.problem == OpenProblem::System)
    return make_error(std::string("Cannot open the book file: ") +
                      std::strerror(opened.problem == OpenProblem::Missing ? ENOENT : opened.error));
  // Too large is worded as an unreadable EPUB, not as a failure to open, since the file itself
  // could be reached.
  if (opened.problem == OpenProblem::TooLarge)
    return make_error(
        "That file is not a readable EPUB: " +
        persistence::open_problem_text(path, opened.problem, opened.error, persistence::FileKind::Asset));
  if (opened.problem != OpenProblem::None)
    return make_error(
        "Cannot open the book file: " +
        persistence::open_problem_text(path, opened.problem, opened.error, persistence::FileKind::Asset));
  auto zip = archive::ZipArchive::from_open_file(std::move(opened.file), limits);
  if (!zip) return make_error("That file is not a readable EPUB: " + zip.error());
  std::vector<EpubEntry> entries;
  for (std::size_t i = 0; i < zip->entries().size(); ++i) {
    const auto& entry = zip->entries()[i];
    // An entry that cannot be opened at all (encrypted, an unknown method, a damaged header) is
    // the archive's fault, told in its own words; one that opens but does not read is the entry's.
    if (auto opened_entry = zip->open_entry(i); !opened_entry) return std::move(opened_entry).take_error();
    // Folder entries hold no data. They are skipped only after the opening check above, so a
    // damaged one still fails the read, but before the name check, so its name need not be valid
    // UTF-8.
    if (!entry.raw_name.empty() && (entry.raw_name.back() == '/' || entry.raw_name.back() == '\\')) continue;
    if (!entry.name_is_valid)
      return make_error("Cannot decode EPUB entry name: ZIP entry name is not valid UTF-8");
    auto data = zip->read(i);
    if (!data) return make_error("Cannot read " + entry.name + ": " + data.error());
    entries.push_back({entry.name, std::move(*data)});
  }
  return entries;
}

Result<ShrinkResult> shrink_epub(const std::filesystem::path& path) {
  auto was_bytes = file_size(path, "Cannot read the book file: ");
  if (!was_bytes) return std::move(was_bytes).take_error();
  auto entries = read_epub_entries(path);
  if (!entries) return std::move(entries).take_error();
  // A trial run with nothing renamed or dropped. It proves that the references can be followed and
  // collects the used files; with no renames, those names are the names in the archive.
  auto plan = rewrite_epub_package(*entries, {}, {});
  if (!plan) return std::move(plan).take_error();
  const auto used = std::move(plan->used_resources);

  // Holds the names of all entries, dropped pictures included, so a new name cannot match any name
  // the book had before.
  std::unordered_set<std::string> names;
  for (const auto& entry : *entries) names.insert(entry.name);
  std::unordered_set<std::string> drops;
  std::unordered_map<std::string, std::string> renames;
  std::unordered_map<std::string, std::string> replacements;
  ShrinkResult result;
  result.was_bytes = result.now_bytes = *was_bytes;
  std::vector<ShrunkImage> images;
  for (const auto& entry : *entries) {
    if (epub_entry_kind(entry.name) != "image") continue;
    if (!used.contains(entry.name)) {
      // The rewrite needs the name in `drops` to take the picture out of the manifest as well; the
      // result lists it with a new size of 0.
      drops.insert(entry.name);
      images.push_back({entry.name, entry.data.size(), 0, "dropped"});
      continue;
    }
    auto reencoded = reencode(entry);
    if (!reencoded) continue;
    auto final_path = reencoded->path == entry.name ? entry.name : unclaimed_path(reencoded->path, names);
    // Recorded at once for the pictures still to come: "a.png" and "a.jpeg" both ask for "a.jpg",
    // and the second one then gets "a-sorvel-shrunk-1.jpg".
    names.insert(final_path);
    // Must stay ahead of the move into `replacements` below, which empties `bytes` before its size
    // could be read.
    images.push_back({entry.name, entry.data.size(), reencoded->bytes.size(), reencoded->action});
    if (final_path != entry.name) renames.emplace(entry.name, final_path);
    replacements.emplace(entry.name, std::move(reencoded->bytes));
  }
  // Nothing dropped and nothing re-encoded: the book is not written at all, and both sizes are
  // equal.
  if (images.empty()) return result;

  // Starts again from the untouched entries, this time with the real changes. The new picture
  // bytes are not part of it; they are put in while the archive is written.
  auto rewritten = rewrite_epub_package(*entries, renames, drops);
  if (!rewritten) return std::move(rewritten).take_error();
  std::unordered_map<std::string, std::string> old_name_of;
  // Turned round because the rewritten entries carry new names while `replacements` is keyed by
  // the old ones. No pair is lost, since the new names are unique.
  for (const auto& [old_name, new_name] : renames) old_name_of.emplace(new_name, old_name);
  archive::ZipWriter writer(archive::zip_time_now());
  for (auto& entry : rewritten->entries) {
    const auto renamed = old_name_of.find(entry.name);
    const auto& original = renamed == old_name_of.end() ? entry.name : renamed->second;
    if (auto replacement = replacements.find(original); replacement != replacements.end())
      entry.data = std::move(replacement->second);
    // The EPUB container format requires the "mimetype" entry to be uncompressed, so that readers
    // can recognise the file from its first bytes.
    auto added = entry.name == "mimetype" ? writer.add_stored(entry.name, entry.data)
                                          : writer.add_deflated(entry.name, entry.data);
    if (!added) return std::move(added).take_error();
  }
  const auto archive_bytes = writer.finish();
  return replace_when_smaller(path, archive_bytes, *was_bytes, std::move(images));
}

// Reads only. It uses the same trial rewrite as shrinking, so a book that shrinking would refuse
// there gives an error here too, not a report.
Result<EpubWeightReport> weigh_epub(const std::filesystem::path& path) {
  auto total = file_size(path, "Cannot read the book file: ");
  if (!total) return std::move(total).take_error();
  auto entries = read_epub_entries(path);
  if (!entries) return std::move(entries).take_error();
  auto plan = rewrite_epub_package(*entries, {}, {});
  if (!plan) return std::move(plan).take_error();

  EpubWeightReport report;
  report.path = path.string();
  report.total_bytes = *total;
  for (const auto& entry : *entries) {
    EpubWeightEntry row;
    row.path = entry.name;
    row.bytes = entry.data.size();
    row.kind = std::string(epub_entry_kind(entry.name));
    // Other kinds keep the defaults of the row: referenced, and planned as "leave".
    if (row.kind == "image") {
      row.referenced = plan->used_resources.contains(entry.name);
      bool translucent = false;
      if (auto decoded = decode(entry.data)) {
        row.dimensions = ImageDimensions{decoded->picture.width, decoded->picture.height};
        translucent = decoded->translucent;
      }
      // The check for use comes first so that an unused GIF or animated PNG is still planned as
      // "drop"; being kept as it is protects only pictures in use.
      row.plan = row.referenced && keep_image_as_is(entry.data, entry.name)
                     ? EpubImagePlan::leave
                     : plan_epub_image(entry.name, row.bytes, row.referenced, row.dimensions, translucent);
      if (row.plan == EpubImagePlan::drop) report.unreferenced_image_bytes += row.bytes;
      // Adds the present size of the picture, not the saving. An encoding that turns out no
      // smaller is discarded later, so `can_shrink` is a forecast, not a promise.
      if (row.plan == EpubImagePlan::resize || row.plan == EpubImagePlan::recompress)
        report.oversized_image_bytes += row.bytes;
    }
    report.entries.push_back(std::move(row));
  }
  // Largest first, and by path where sizes are equal, so the order does not depend on the
  // archive's.
  std::stable_sort(report.entries.begin(), report.entries.end(), [](const auto& a, const auto& b) {
    if (a.bytes != b.bytes) return a.bytes > b.bytes;
    return a.path < b.path;
  });
  report.can_shrink = report.unreferenced_image_bytes > 0 || report.oversized_image_bytes > 0;
  return report;
}

// Written by hand with fixed keys; paths and actions go through the JSON quoting. Sizes of 900 and
// 600 with no pictures give {"wasBytes":900,"nowBytes":600,"images":[]}.
std::string write_shrink_result(const ShrinkResult& result) {
  std::string out = "{\"wasBytes\":";
  append_number(out, result.was_bytes);
  out += ",\"nowBytes\":";
  append_number(out, result.now_bytes);
  out += ",\"images\":[";
  for (std::size_t i = 0; i < result.images.size(); ++i) {
    const auto& image = result.images[i];
    if (i) out += ',';
    out += "{\"path\":";
    json::append_quoted(out, image.path);
    out += ",\"wasBytes\":";
    append_number(out, image.was_bytes);
    out += ",\"nowBytes\":";
    append_number(out, image.now_bytes);
    out += ",\"action\":";
    json::append_quoted(out, image.action);
    out += '}';
  }
  return out + "]}";
}

model::WeightReportEntry weight_report_entry(const EpubWeightEntry& entry) {
  model::WeightReportEntry written;
  written.path = entry.path;
  written.bytes = entry.bytes;
  written.kind = entry.kind;
  if (entry.dimensions) {
    written.width = entry.dimensions->width;
    written.height = entry.dimensions->height;
  }
  written.referenced = entry.referenced;
  written.plan = std::string(plan_name(entry.plan));
  return written;
}

// The outer object is written by hand, while each row goes through the model type and its own
// writer, which thus decides the form of a row.
std::string write_weight_report(const EpubWeightReport& report) {
  std::string out = "{\"path\":";
  json::append_quoted(out, report.path);
  out += ",\"totalBytes\":";
  append_number(out, report.total_bytes);
  out += ",\"entries\":[";
  for (std::size_t i = 0; i < report.entries.size(); ++i) {
    if (i) out += ',';
    json::write_compact(weight_report_entry(report.entries[i]), out);
  }
  out += "],\"unreferencedImageBytes\":";
  append_number(out, report.unreferenced_image_bytes);
  out += ",\"oversizedImageBytes\":";
  append_number(out, report.oversized_image_bytes);
  out += report.can_shrink ? ",\"canShrink\":true}" : ",\"canShrink\":false}";
  return out;
}

}  // namespace sorvel::exporting::shrink
