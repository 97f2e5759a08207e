#include "src/export/epub/epub_package.hpp"

#include <algorithm>
#include <ctime>

#include "json/text.hpp"
#include "src/archive/zip_writer.hpp"
#include "src/domain/apparatus/apparatus_render.hpp"
#include "src/domain/layout/pictures/raster/bitmap_pictures.hpp"
#include "src/domain/layout/pictures/raster/raster_codec.hpp"
#include "src/domain/layout/pictures/raster/raster_end.hpp"
#include "src/domain/layout/pictures/svg/svg_canvas.hpp"
#include "src/domain/layout/pictures/svg/svg_sanitiser.hpp"
#include "src/domain/layout/styles/pro_typography.hpp"
#include "src/domain/style/effective_style.hpp"
#include "src/domain/style/typography.hpp"
#include "src/export/checks/music_checks.hpp"
#include "src/export/common/certificate/provenance_certificate.hpp"
#include "src/export/common/folders/export_folders.hpp"
#include "src/export/common/folders/export_preparation.hpp"
#include "src/export/common/folders/project_assets.hpp"
#include "src/export/common/sections/note_numbering.hpp"
#include "src/export/common/sections/sections.hpp"
#include "src/export/epub/asset_names.hpp"
#include "src/export/epub/chapters/chapter_design_styles.hpp"
#include "src/export/epub/cover_reduction.hpp"
#include "src/export/epub/figures/epub_picture_assets.hpp"
#include "src/export/epub/package_documents.hpp"
#include "src/export/epub/packed_images.hpp"
#include "src/export/epub/pictures/epub_pictures.hpp"
#include "src/export/epub/print_only_assets.hpp"
#include "src/export/epub/provenance_mark.hpp"
#include "src/export/epub/style_sheet.hpp"
#include "src/export/epub/text/emoji_license.hpp"
#include "src/export/epub/text/emoji_pages.hpp"
#include "src/export/epub/xhtml_text.hpp"
#include "src/export/fonts/ebook_fonts.hpp"
#include "src/export/fonts/epub_font_subset.hpp"
#include "src/export/playlist/playlist_links.hpp"
#include "src/export/playlist/playlist_markup.hpp"
#include "src/fonts/faces/export_faces.hpp"
#include "src/fonts/shaping/emoji_xhtml.hpp"
#include "src/fonts/shaping/run_clusters.hpp"
#include "src/persistence/apparatus/apparatus_store.hpp"
#include "src/persistence/branches/referenced_files.hpp"
#include "src/persistence/files/storage_lock.hpp"
#include "src/persistence/files/writes/atomic_write.hpp"
#include "src/persistence/projects/export_outputs.hpp"
#include "src/persistence/recovery/recovery_gates.hpp"

namespace sorvel::exporting {
namespace fs = std::filesystem;
namespace {

std::string utc_now_text() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return buffer;
}

const model::StyleProfile* active_profile(const model::Book& book) {
  for (const model::StyleProfile& profile : book.style_profiles)
    if (profile.id == book.active_style_profile_id) return &profile;
  return book.style_profiles.empty() ? nullptr : &book.style_profiles.front();
}

// The profile with the ebook's own typography laid over the print values it sets.
model::StyleProfile ebook_profile(const model::StyleProfile& profile) {
  model::StyleProfile out = profile;
  if (!profile.ebook_typography) return out;
  domain::apply_ebook_typography_override(out.typography, *profile.ebook_typography);
  return out;
}

std::string with_direction_attribute(std::string text, const model::Book& book) {
  const auto& direction = book.metadata.writing_direction;
  if (direction != "rtl" && direction != "ltr") return text;
  if (auto at = text.find("<html "); at != std::string::npos)
    text.replace(at, 6, "<html dir=\"" + *direction + "\" ");
  return text;
}

// The pages' playlist and cue markers resolved in place; the QR pictures they show.
Result<std::vector<NamedPng>> playlist_pages(const model::Book& book,
                                             std::vector<ChapterDocument>& documents) {
  DocumentTexts pages;
  pages.reserve(documents.size());
  for (ChapterDocument& document : documents)
    pages.emplace_back(document.file_name, std::move(document.content));
  auto images = resolve_playlist_links(book, pages);
  for (std::size_t n = 0; n < documents.size(); ++n) documents[n].content = std::move(pages[n].second);
  return images;
}

}  // namespace

const char* epub_target_name(model::EpubTarget target) {
  switch (target) {
    case model::EpubTarget::kindle:
      return "kindle";
    case model::EpubTarget::apple:
      return "apple";
    case model::EpubTarget::kobo:
      return "kobo";
    case model::EpubTarget::generic:
      return "generic";
  }
  return "generic";
}

std::string container_xml() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
         "  <rootfiles>\n"
         "    <rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>\n"
         "  </rootfiles>\n"
         "</container>";
}

namespace {

struct BuiltPackage {
  std::string bytes;
  SectionFiles sections;
};

// A project's apparatus sections added, then the notes numbered: on a copy of `book`, nothing
// when the book needs no change.
std::optional<model::Book> with_apparatus_and_notes(const model::Book& book, std::optional<model::Book> copy,
                                                    const fs::path* apparatus_project) {
  if (apparatus_project) {
    // An absent apparatus file reads as the empty one, which adds nothing.
    const model::ApparatusFile apparatus = persistence::load_apparatus_file(*apparatus_project);
    if (auto rendered =
            domain::apparatus::append_apparatus_back_matter(copy ? *copy : book, apparatus, std::nullopt))
      copy = std::move(rendered);
  }
  if (std::optional<model::Book> numbered = number_notes(copy ? *copy : book)) copy = std::move(numbered);
  return copy;
}

// Branch marks added, named styles resolved and text frames read into their chapters, then (when
// a project is given) its apparatus sections added, then the notes numbered: on a copy, nothing
// when the book needs no change.
Result<std::optional<model::Book>> prepared_for_epub(const model::Book& book,
                                                     const fs::path* apparatus_project) {
  auto prepared = prepare_book_for_text_export(book);
  if (!prepared) return std::move(prepared).take_error();
  return with_apparatus_and_notes(book, std::move(*prepared), apparatus_project);
}

// The fonts a package embeds, or the built-in face it needs and cannot read.
struct PackageFaces {
  std::optional<std::string> unreadable;
  std::vector<EbookFont> fonts;
};

PackageFaces package_faces(const model::Book& book, std::string_view book_text, const fs::path& project,
                           const model::StyleProfile& profile) {
  PackageFaces faces;
  const std::vector<fonts::BuiltinNeed> builtin_needs = fonts::builtin_export_needs_of_text(book_text);
  faces.unreadable = fonts::unreadable_export_font_face(builtin_needs);
  if (!faces.unreadable) faces.fonts = ebook_font_faces(book, project, profile, builtin_needs);
  return faces;
}

// The bytes a picture is packed as. A social post's picture is made for the package; every other
// one is the project's file, and an author's drawing goes in rewritten: a reading system would
// run its scripts and fetch what it links to. The bytes decide: whatever is not a PNG, JPEG, GIF
// or WebP (or a BMP or TIFF, made PNG) by its bytes goes in rewritten as a drawing or not at all,
// so no spelling of the type lets a drawing past, and a raster picture typed as a drawing is
// packed as the picture it is.
Result<std::string> packed_image_bytes(const EpubPackageRequest& request,
                                       const domain::SocialPostPictures& social,
                                       const model::ImageAsset& image, bool cover) {
  const auto social_file =
      std::find_if(social.files.begin(), social.files.end(),
                   [&](const domain::EpubPictureFile& file) { return file.name == image.filename; });
  auto bytes = social_file != social.files.end() ? Result<std::string>(social_file->png)
                                                 : read_project_asset(request.project, image.filename);
  if (!bytes) return make_error("Cannot read asset: " + bytes.error());
  if (social_file == social.files.end() && domain::detect_raster_format(*bytes)) {
    // Markup after a picture's end (a script behind a PNG header) is no part of the picture.
    // One whose structure is broken goes in as the PNG it shows, if it shows one.
    const std::optional<std::string_view> picture = domain::raster_without_trailing_bytes(*bytes);
    if (!picture) {
      auto made = domain::reencode_raster_as_png(*bytes);
      if (auto* png = std::get_if<domain::ReencodedPicture>(&made))
        *bytes = std::move(png->png);
      else
        return make_error("The picture " + image.filename +
                          " cannot go into the EPUB: it is damaged and cannot be read. Save it again as PNG "
                          "or JPEG and put it in again.");
    } else if (picture->size() != bytes->size()) {
      *bytes = std::string(*picture);
    }
  } else if (social_file == social.files.end()) {
    // A BMP or TIFF picture goes in as the PNG it shows: the package may not carry either.
    if (const auto kind = domain::bitmap_kind(*bytes)) {
      auto png = domain::bitmap_as_png(*bytes);
      if (!png)
        return make_error("The picture " + image.filename + " cannot go into the EPUB: it is a " +
                          std::string(*kind) +
                          " picture that cannot be read, or one past 8192 pixels a side. Save it as PNG "
                          "or JPEG and put it in again.");
      *bytes = std::move(*png);
    } else {
      domain::SvgRefusal why = domain::SvgRefusal::unreadable;
      auto safe = domain::sanitised_svg_document(*bytes, &why);
      if (!safe && media_type_for(image) != "image/svg+xml" && !domain::svg_document_bytes(*bytes) &&
          std::string_view(*bytes).substr(0, 512).find('<') == std::string_view::npos)
        return make_error("The picture " + image.filename +
                          " cannot go into the EPUB: it is not a PNG, JPEG, GIF, WebP, BMP or TIFF "
                          "picture, nor a drawing. Replace it with a picture in one of these formats.");
      if (!safe && why == domain::SvgRefusal::too_large)
        return make_error("The drawing " + image.filename +
                          " cannot go into the EPUB: it is larger than 32 MB. Simplify the drawing or save "
                          "it as a PNG or JPEG picture and put it in again.");
      if (!safe && why == domain::SvgRefusal::compressed)
        return make_error("The drawing " + image.filename +
                          " cannot go into the EPUB: it is compressed (an SVGZ file). Save it as a plain SVG "
                          "drawing and put it in again.");
      if (!safe && why == domain::SvgRefusal::costly_filter)
        return make_error("The drawing " + image.filename +
                          " cannot go into the EPUB: it has a convolution filter larger than 20 by 20, which "
                          "cannot be drawn safely. Make the filter smaller and put the drawing in again.");
      if (!safe && why == domain::SvgRefusal::mismatched_filter)
        return make_error("The drawing " + image.filename +
                          " cannot go into the EPUB: it has a convolution filter whose kernel does not hold "
                          "as many numbers as its order asks, which cannot be drawn safely. Mend the filter "
                          "and put the drawing in again.");
      if (!safe && why == domain::SvgRefusal::too_deep)
        return make_error("The drawing " + image.filename +
                          " cannot go into the EPUB: it holds drawings inside drawings more than three deep. "
                          "Save the innermost ones as PNG pictures and put the drawing in again.");
      if (!safe)
        return make_error("The drawing " + image.filename +
                          " cannot go into the EPUB: it cannot be read, or it refers to files or addresses "
                          "outside itself. Replace it with a drawing that holds everything it shows.");
      // A reading system draws it, cover or not: one past the budget would hold it for minutes.
      const domain::SvgDrawingCost cost = domain::svg_drawing_cost(*safe);
      if (cost == domain::SvgDrawingCost::unjudged)
        return make_error(
            "The drawing " + image.filename +
            " cannot go into the EPUB: it cannot be drawn here to judge what it costs a reading system "
            "(our renderer cannot read it, as when its groups are nested too deeply). Flatten its "
            "groups, or save it as a PNG or JPEG picture and put it in again.");
      if (cost == domain::SvgDrawingCost::too_deep)
        return make_error(
            "The drawing " + image.filename +
            " cannot go into the EPUB: one of its patterns takes its tile through a chain of "
            "more than 64 patterns, each naming the next, deeper than a reading system is sure "
            "to follow. Give that pattern its content or shorten the chain, or save the drawing "
            "as a PNG or JPEG picture and put it in again.");
      if (cost == domain::SvgDrawingCost::too_costly)
        return make_error(
            "The drawing " + image.filename +
            " cannot go into the EPUB: it is too costly to draw (its filters, masks, patterns or "
            "markers would keep a reading system busy for minutes). Simplify the drawing or save "
            "it as a PNG or JPEG picture and put it in again.");
      *bytes = std::move(*safe);
    }
  }
  if (cover) *bytes = shrink_cover_image(std::move(*bytes), request.reworked_pictures);
  return bytes;
}

// The package of one target, from the book as `prepared_for_epub` left it.
Result<BuiltPackage> build_package(const EpubPackageRequest& request, const model::Book& numbered_book) {
  // A playlist or cue that points nowhere is the author's first thing to mend.
  if (auto music =
          check_playlist_and_cue_references(numbered_book, request.project, epub_target_name(request.target)))
    return make_error(*music);
  const model::StyleProfile* chosen_profile = active_profile(numbered_book);
  if (!chosen_profile) return make_error("No style profiles defined in this book");
  // Every designed chapter carries its design's chapter settings (indents, drop capital,
  // ornaments, header pictures) from here on; the profile is the same one, taken from the copy.
  const std::optional<model::Book> designed =
      domain::book_with_chapter_designs(numbered_book, *chosen_profile);
  const model::Book& book = designed ? *designed : numbered_book;
  const model::StyleProfile* stored_profile = chosen_profile;
  if (designed) {
    stored_profile = &book.style_profiles.front();
    for (const model::StyleProfile& candidate : book.style_profiles)
      if (candidate.id == chosen_profile->id) {
        stored_profile = &candidate;
        break;
      }
  }
  // The ebook's own typography holds for everything the package shows.
  const model::StyleProfile profile = ebook_profile(*stored_profile);

  DocumentOptions options;
  options.target = epub_target_name(request.target);
  options.arc = request.arc;
  options.recipient = request.recipient;
  options.colophon = request.colophon;
  // The pictures the style draws, made once for the package; the chapters refer to them.
  std::vector<domain::EpubPictureFile> ornaments = domain::chapter_design_ornament_images(book, profile);
  // The candidates: the pictures the book names, with their pixel sizes, in the order of its assets.
  // A picture the book does not name, one it names for print alone, or one whose file is not
  // there, is left out.
  // The book's whole text, written once: it names the pictures and holds the scripts the faces
  // must cover.
  std::string book_text;
  model::write_book(book, book_text);
  const std::set<std::string> named = persistence::referenced_asset_ids_of_text(book_text);
  std::set<std::string> left_out = print_only_asset_ids(book);
  for (const model::ImageAsset& asset : book.assets)
    if (!named.count(asset.id)) left_out.insert(asset.id);
  const std::vector<model::ImageAsset> sized_images =
      epub_picture_assets(book.assets, request.project, left_out);
  const std::vector<domain::OpenerImage> openers = domain::build_opener_images(
      book, profile, request.project, sized_images, options.target, request.reworked_pictures);
  const domain::SocialPostPictures social =
      domain::build_social_post_images(book, request.project, sized_images, request.reworked_pictures);
  options.pictures = {&profile, &openers, &ornaments, &social.assets, &sized_images};
  std::vector<ChapterDocument> documents = assemble_epub_documents(book, options);
  PackageFaces faces = package_faces(book, book_text, request.project, profile);
  if (faces.unreadable) return make_error(*faces.unreadable);
  const std::vector<EbookFont>& fonts = faces.fonts;
  const fonts::FontBytes handwriting = handwriting_font_bytes();
  if (!handwriting)
    return make_error("The handwriting font Caveat-Regular.ttf is missing from this installation.");

  archive::ZipWriter zip(archive::zip_time_now());
  auto add = [&](const std::string& name, std::string_view bytes) { return zip.add_deflated(name, bytes); };
  if (auto r = zip.add_stored("mimetype", "application/epub+zip"); !r) return std::move(r).take_error();
  if (auto r = add("META-INF/container.xml", container_xml()); !r) return std::move(r).take_error();

  std::vector<GeneratedImage> provenance_images;
  bool mark_inserted = false;
  if (request.provenance_certificate) {
    auto marked = insert_provenance_mark(documents, book, provenance_images,
                                         request.provenance_certificate->verify_url);
    if (!marked) return std::move(marked).take_error();
    mark_inserted = *marked;
  }

  // The cover is the candidate the EPUB setting names, else the one the metadata names; a setting
  // that names no candidate gives no cover.
  std::vector<model::ImageAsset> candidates = sized_images;
  candidates.insert(candidates.end(), social.assets.begin(), social.assets.end());
  const model::ImageAsset* cover = nullptr;
  const auto& epub_settings = book.export_settings.epub;
  const std::optional<std::string>& cover_id = epub_settings.cover_image_asset_id
                                                   ? epub_settings.cover_image_asset_id
                                                   : book.metadata.cover_image_asset_id;
  if (cover_id) {
    for (const model::ImageAsset& image : candidates)
      if (image.id == *cover_id) {
        cover = &image;
        break;
      }
  }
  // Only the pictures the pages as written (or the style sheet) refer to go into the package;
  // the first sheet decides which pictures only the style refers to.
  const std::string style_sheet = build_epub_style_sheet(profile, fonts, request.arc, request.colophon);
  std::vector<model::ImageAsset> images = keep_referenced_images(candidates, cover, documents, style_sheet);
  const model::ImageAsset* packed_cover = nullptr;
  for (const model::ImageAsset& image : images)
    if (cover && image.id == cover->id) {
      packed_cover = &image;
      break;
    }

  // Cue and playlist links cross pages: settled now that every page exists.
  auto qr_images = playlist_pages(book, documents);
  if (!qr_images) return std::move(qr_images).take_error();
  // Emoji become pictures of the emoji font's glyphs, shared by every page of the package.
  const bool mono_emoji = fonts::emoji_appearance_is_monochrome(book.export_settings.emoji_appearance);
  fonts::EmojiImageMap emoji_images;
  if (auto shown = emojify_documents(documents, mono_emoji, emoji_images); !shown)
    return std::move(shown).take_error();
  auto navigation =
      fonts::emojify_xhtml(write_navigation_document(book, documents), mono_emoji, emoji_images);
  if (!navigation) return std::move(navigation).take_error();

  // The pictures the package makes itself: every ornament and opener, the provenance QR, the
  // playlist QRs, then the emoji.
  std::vector<std::pair<std::string, std::string_view>> generated;
  for (const domain::EpubPictureFile& file : ornaments) generated.emplace_back(file.name, file.png);
  for (const domain::OpenerImage& file : openers)
    if (!file.png.empty()) generated.emplace_back(file.file_name, file.png);
  for (const GeneratedImage& image : provenance_images)
    generated.emplace_back(
        image.name, std::string_view(reinterpret_cast<const char*>(image.png.data()), image.png.size()));
  for (const NamedPng& image : *qr_images)
    generated.emplace_back(image.first, std::string_view(reinterpret_cast<const char*>(image.second.data()),
                                                         image.second.size()));
  std::optional<std::string> cover_document;
  if (packed_cover) {
    auto shown = fonts::emojify_xhtml(write_cover_document(book, *packed_cover), mono_emoji, emoji_images);
    if (!shown) return std::move(shown).take_error();
    cover_document = std::move(*shown);
  }
  // Every emoji picture is settled now; named without the "images/" every key starts with.
  for (const auto& [path, png] : emoji_images)
    generated.emplace_back(path.starts_with("images/") ? path.substr(7) : path, png);
  // Each picture's bytes after every earlier check, before the package document: its manifest type is what
  // the bytes are.
  std::vector<std::string> image_bytes;
  for (model::ImageAsset& image : images) {
    auto bytes = packed_image_bytes(request, social, image, packed_cover && image.id == packed_cover->id);
    if (!bytes) return std::move(bytes).take_error();
    image.mime_type = media_type_of_bytes(*bytes, image.mime_type);
    image_bytes.push_back(std::move(*bytes));
  }

  // The designs' inline style blocks, now that the pages' texts are final.
  chapter_design_style_element(documents, fonts, mark_inserted);
  PackageContents contents;
  contents.documents = &documents;
  contents.target = request.target;
  contents.arc = request.arc;
  contents.recipient = request.recipient;
  contents.fonts = fonts;
  contents.cover = packed_cover;
  contents.images = images;
  for (const auto& [name, bytes] : generated) contents.generated_images.push_back(name);
  contents.modified = utc_now_text();
  std::string package = write_package_document(book, contents);
  if (book.metadata.writing_direction == "rtl") {
    if (auto at = package.find("<spine>"); at != std::string::npos)
      package.replace(at, 7, "<spine page-progression-direction=\"rtl\">");
  }

  // Every text of the package goes into the character set the embedded fonts are pruned to.
  CharacterSet characters;
  auto add_text = [&](const std::string& name, const std::string& text) {
    collect_text_characters(text, characters);
    return add(name, text);
  };
  if (!emoji_images.empty()) {
    package = with_emoji_license_item(std::move(package));
    if (auto r = add(std::string(kEmojiLicenseEntry), emoji_license_text()); !r)
      return std::move(r).take_error();
  }
  if (auto r = add_text("OEBPS/content.opf", package); !r) return std::move(r).take_error();
  if (auto r = add_text("OEBPS/toc.xhtml", with_direction_attribute(std::move(*navigation), book)); !r)
    return std::move(r).take_error();
  if (cover_document) {
    if (auto r = add_text("OEBPS/cover.xhtml", with_direction_attribute(std::move(*cover_document), book));
        !r)
      return std::move(r).take_error();
  }
  for (const ChapterDocument& document : documents)
    if (auto r = add_text("OEBPS/" + document.file_name, with_direction_attribute(document.content, book));
        !r)
      return std::move(r).take_error();
  const std::string sheet =
      package_style_sheet(style_sheet, documents, book.metadata.writing_direction == "rtl", mark_inserted);
  if (auto r = add_text("OEBPS/styles.css", sheet); !r) return std::move(r).take_error();
  for (std::size_t n = 0; n < fonts.size(); ++n)
    if (auto r = add("OEBPS/fonts/font" + std::to_string(n) + "." + fonts[n].extension,
                     subset_epub_font(*fonts[n].data, characters).bytes());
        !r)
      return std::move(r).take_error();
  if (auto r = add(std::string(kHandwritingFontEntry), subset_epub_font(*handwriting, characters).bytes());
      !r)
    return std::move(r).take_error();
  for (std::size_t n = 0; n < images.size(); ++n)
    if (auto r = add("OEBPS/images/" + asset_file_name(images[n].filename), image_bytes[n]); !r)
      return std::move(r).take_error();
  for (const auto& [name, bytes] : generated)
    if (auto r = add("OEBPS/images/" + name, bytes); !r) return std::move(r).take_error();
  BuiltPackage built;
  for (const ChapterDocument& document : documents)
    built.sections.emplace_back(document.section_id, document.file_name);
  built.bytes = zip.finish();
  return built;
}

}  // namespace

Result<std::string> build_epub_package(const EpubPackageRequest& request) {
  auto prepared = prepared_for_epub(*request.book, nullptr);
  if (!prepared) return std::move(prepared).take_error();
  auto built = build_package(request, *prepared ? **prepared : *request.book);
  if (!built) return std::move(built).take_error();
  return std::move(built->bytes);
}

Result<SectionFiles> write_epub_package(const EpubPackageRequest& request) {
  auto built = build_package(request, *request.book);
  if (!built) return std::move(built).take_error();
  if (auto written = persistence::write_file_atomically_owned(request.output, std::move(built->bytes));
      !written)
    return make_error("Cannot write output: " + written.error());
  return std::move(built->sections);
}

Result<std::vector<EpubWritten>> export_epub_for_targets(const model::Book& book, const fs::path& project,
                                                         const fs::path& output, bool colophon,
                                                         const ReviewCopyRecipient* recipient) {
  persistence::StorageGuard guard = persistence::storage_lock();
  if (auto r = persistence::ensure_output_outside_pending_recovery(project); !r)
    return std::move(r).take_error();
  if (auto r = persistence::check_export_output(output); !r) return std::move(r).take_error();
  // Asked of the book as the author wrote it: a bibliography or index alone is no book.
  const bool has_box_set = book.box_set_books && !book.box_set_books->empty();
  if (book.sections.empty() && !has_box_set)
    return make_error("This book has no sections. Add at least one chapter before exporting.");
  // Prepared once for every target: marked and styled, then its text frames read in; the
  // apparatus (which may set a damaged file aside) is read only once every output path has
  // passed its checks.
  auto marked = prepare_book_for_export(book);
  if (!marked) return std::move(marked).take_error();
  auto framed = domain::pro_typography_frames(*marked ? **marked : book, false, true);
  if (!framed) return std::move(framed).take_error();
  const model::Book& prepared = *framed ? **framed : *marked ? **marked : book;
  std::vector<model::EpubTarget> targets = prepared.export_settings.epub.targets.value_or(
      std::vector<model::EpubTarget>{model::EpubTarget::kindle, model::EpubTarget::apple,
                                     model::EpubTarget::kobo, model::EpubTarget::generic});
  if (targets.empty()) return make_error("No platform targets selected for EPUB export.");

  const fs::path base = output.has_parent_path() ? output.parent_path() : fs::path(".");
  std::string stem = output.stem().string();
  if (stem.empty() || !json::is_valid_utf8(stem)) stem = "book";
  std::vector<fs::path> paths;
  if (targets.size() == 1) {
    paths.push_back(output);
  } else {
    for (model::EpubTarget target : targets) {
      paths.push_back(base / epub_target_name(target) / (stem + ".epub"));
      if (auto r = persistence::check_export_output(paths.back()); !r) return std::move(r).take_error();
    }
  }

  const bool arc = prepared.export_settings.epub.arc.value_or(false);
  // Read under the storage lock, once for every target.
  const std::optional<ExportCertificate> certificate = provenance_certificate_for_exports(project);
  const std::optional<model::Book> finished = with_apparatus_and_notes(prepared, std::nullopt, &project);
  const model::Book& ready = finished ? *finished : prepared;
  std::vector<EpubWritten> written;
  // Every store's package shows the same pictures: each is reworked once.
  domain::ReworkedPictures reworked;
  // Store by store: its folder, then its package. Nothing is taken back on a failure: the folders
  // made and the files written before it stay.
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const fs::path folder = paths[i].has_parent_path() ? paths[i].parent_path() : fs::path(".");
    if (auto made = probe_output_path(folder); !made) return make_error("Cannot create dir: " + made.error());
    const EpubPackageRequest request{&ready,   project,   paths[i], targets[i],
                                     arc,      recipient, colophon, certificate ? &*certificate : nullptr,
                                     &reworked};
    auto sections = write_epub_package(request);
    if (!sections) return std::move(sections).take_error();
    written.push_back({paths[i], std::move(*sections)});
  }
  return written;
}

}  // namespace sorvel::exporting
