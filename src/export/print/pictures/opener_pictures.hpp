// The pictures of chapter openings and scene breaks: the chapter's header image, its ornament,
// the full-page opener background and the scene-break ornament. Each is flattened onto the
// paper (a print file carries no transparency here) and placed centred in the column, or over
// the whole page for the background. A picture the book names but cannot be read, or may not print
// (a name leaving the assets folder, a picture past the pixel limit), leaves its place empty.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "model/book/book.hpp"
#include "model/story/story.hpp"
#include "pdfwriter/pdf_images.hpp"
#include "src/export/print/driver/composition.hpp"

namespace sorvel::print {

using PaperColour = std::array<std::uint8_t, 3>;
inline constexpr PaperColour kWhitePaper{255, 255, 255};

// The book's picture of the asset id (the first asset of that id), decoded: nothing when the book
// names no such asset or its file cannot be read, decoded or printed.
std::optional<pdfwriter::RgbaImage> load_cover_asset(const model::Book& book,
                                                     const std::filesystem::path& project,
                                                     const std::string& asset_id);

// The paper's colour in bytes (each component rounded, clamped to 0-255).
PaperColour paper_bytes(const pdfwriter::RgbColor& paper);

// The paper of the current page: its background colour when it has one, else white.
PaperColour page_paper(const PdfWriterContext& context);

// Each pixel laid on the paper by its alpha, then faded towards the paper by the opacity.
pdfwriter::RgbImage flatten_image_onto_color(const pdfwriter::RgbaImage& picture, PaperColour paper,
                                       double opacity = 1);

// The picture `factor` text sizes high (never wider than the column), centred at the cursor, on
// the next page when it would reach below the text area; the cursor ends one ascender below it.
bool place_centered_image(PdfWriterContext& context, const PlacedPicture& picture, float factor,
                           float size_pt);

// The chapter's header image: at most 50 mm high and never enlarged, then a gap (in ems of the
// style's base size).
void draw_chapter_header_image(PdfWriterContext& context, const std::vector<model::ImageAsset>& assets,
                               const std::filesystem::path& project, const model::Chapter& chapter);
// The room the header picture and the gap below it take in the opening (0 without a picture):
// never taller than 50 mm, never enlarged. The gap's ems are of `gap_size_pt` when given, else of
// the style's base size.
float chapter_header_image_height(const PdfWriterContext& context,
                                  const std::vector<model::ImageAsset>& assets,
                                  const std::filesystem::path& project, const model::Chapter& chapter,
                                  std::optional<float> gap_size_pt = std::nullopt);

// The chapter's opener background over the whole page (trim and bleed), faded to its opacity;
// nothing when it cannot be had: it reports no error.
void draw_opener_background(PdfWriterContext& context, const model::Chapter& chapter,
                            const std::vector<model::ImageAsset>& assets,
                            const std::filesystem::path& project);

// The chapter's ornament (its own, else the profile's), flattened; nothing when none is set,
// the print settings turn ornaments off, or it cannot be had.
std::optional<PlacedPicture> chapter_ornament_picture(const PdfWriterContext& context,
                                                      const model::Book& book,
                                                      const std::filesystem::path& project,
                                                      const model::Chapter& chapter);

// The scene break's ornament in place of its glyph: the break's own picture, else the profile's
// picture, else its built-in ornament, `body_size_pt` sizes high. False when there is none to place.
bool draw_scene_break_ornament(PdfWriterContext& context, const model::Book& book,
                               const std::filesystem::path& project, const model::SceneBreak& scene_break,
                               float body_size_pt);

}  // namespace sorvel::print
