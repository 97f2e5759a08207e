// Duplicate pictures folded in a saved PDF, judged by qpdf: a hand-made file whose page draws
// two identical image objects (their soft masks separate objects, equal too) and a third that
// differs only in its colour space.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include "src/export/print/output/image_folding.hpp"
#include "tests/support/command_output.hpp"

namespace sorvel::print {
namespace {

namespace fs = std::filesystem;

using test_support::run;

std::string pdf_of_objects(const std::vector<std::string>& objects);

// A one-page PDF with a correct cross-reference table; `images` are the dictionaries' extra
// entries and data of the image objects, drawn in order, each with an equal soft mask if asked.
std::string pdf_with_images(const std::vector<std::pair<std::string, std::string>>& images,
                            bool masks = true) {
  std::vector<std::string> objects;
  std::string xobjects, content;
  const std::size_t first_image = 4;  // 1 catalog, 2 pages, 3 page; masks after the images
  std::size_t mask = first_image + images.size();
  for (std::size_t i = 0; i < images.size(); ++i) {
    xobjects += "/Im" + std::to_string(i) + " " + std::to_string(first_image + i) + " 0 R ";
    content += "q 10 0 0 10 " + std::to_string(20 * i) + " 0 cm /Im" + std::to_string(i) + " Do Q ";
  }
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /XObject << " +
                    xobjects + ">> >> /Contents " +
                    std::to_string(first_image + (masks ? 2 : 1) * images.size()) + " 0 R >>");
  for (const auto& [extra, data] : images) {
    std::string soft_mask = masks ? " /SMask " + std::to_string(mask++) + " 0 R" : "";
    objects.push_back("<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 " + extra +
                      soft_mask + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
                      "\nendstream");
  }
  for (std::size_t i = 0; masks && i < images.size(); ++i) {
    objects.push_back(
        "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray "
        "/Length 2 >>\nstream\n\x80\xff\nendstream");
  }
  objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                    "\nendstream");
  return pdf_of_objects(objects);
}

// A PDF of the object bodies, numbered from 1 (the first the catalog), with a correct
// cross-reference table.
std::string pdf_of_objects(const std::vector<std::string>& objects) {
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

class ImageFolding : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("sorvel-image-folding-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // qpdf's check and the number of image objects of the file, as qpdf lists them.
  std::pair<std::string, int> judge(const std::string& bytes) {
    fs::path pdf = dir_ / "folded.pdf";
    std::ofstream(pdf, std::ios::binary) << bytes;
    std::string check = run("qpdf --check '" + pdf.string() + "'");
    std::string objects =
        run("qpdf --qdf --object-streams=disable '" + pdf.string() + "' - | grep -a -c '/Subtype /Image'");
    return {check, std::stoi(objects)};
  }
  fs::path dir_;
};

TEST_F(ImageFolding, TwinImagesWithEqualMasksFoldIntoOneAndTheOddOneStays) {
  const std::string rgb = "\x10\x20\x30\x40\x50\x60";
  std::string input = pdf_with_images({{"/ColorSpace /DeviceRGB", rgb},
                                       {"/ColorSpace /DeviceRGB", rgb},
                                       {"/ColorSpace /DeviceGray /Decode [1 0 1 0 1 0]", rgb}});
  auto [before_check, before] = judge(input);
  ASSERT_NE(before_check.find("No syntax or stream encoding errors"), std::string::npos) << before_check;
  ASSERT_EQ(before, 6);  // three images, three masks

  std::string folded = deduplicate_pdf_images(input);
  ASSERT_NE(folded, input);
  auto [check, after] = judge(folded);
  EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
  // One twin and its mask go; the masks of the kept twin and the odd image are equal and fold too.
  EXPECT_EQ(after, 3);
  fs::path pdf = dir_ / "folded.pdf";
  std::string page = run("qpdf --show-pages --with-images '" + pdf.string() + "'");
  std::smatch first, second;
  ASSERT_TRUE(std::regex_search(page, first, std::regex(R"(/Im0: (\d+) 0 R)"))) << page;
  ASSERT_TRUE(std::regex_search(page, second, std::regex(R"(/Im1: (\d+) 0 R)"))) << page;
  EXPECT_EQ(first[1], second[1]) << page;
}

TEST_F(ImageFolding, FilesWithNothingToFoldComeBackByteForByte) {
  const std::string one = pdf_with_images({{"/ColorSpace /DeviceRGB", "\x01\x02\x03\x04\x05\x06"}});
  EXPECT_EQ(deduplicate_pdf_images(one), one);
  // Lengths coincide, data differ: parsed, nothing folds, the input is answered as it was.
  const std::string same_length = pdf_with_images({{"/ColorSpace /DeviceRGB", "\x01\x02\x03\x04\x05\x06"},
                                                   {"/ColorSpace /DeviceRGB", "\x06\x05\x04\x03\x02\x01"}},
                                                  false);
  EXPECT_EQ(deduplicate_pdf_images(same_length), same_length);
  EXPECT_EQ(deduplicate_pdf_images("not a pdf /Subtype /Image /Length 4 /Subtype /Image /Length 4"),
            "not a pdf /Subtype /Image /Length 4 /Subtype /Image /Length 4");
}

// A colour space given by reference is that reference: twins drawn through two colour-space
// objects, however alike, are not folded, and the file comes back as it was.
TEST_F(ImageFolding, ImagesWhoseColourSpacesAreDifferentObjectsStayApart) {
  const std::string rgb = "\x10\x20\x30\x40\x50\x60";
  const std::string content = "q 10 0 0 10 0 0 cm /Im0 Do Q q 10 0 0 10 20 0 cm /Im1 Do Q ";
  const auto image = [&](int colour_space) {
    return "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace " +
           std::to_string(colour_space) + " 0 R /Length " + std::to_string(rgb.size()) + " >>\nstream\n" +
           rgb + "\nendstream";
  };
  const std::string colour_space = "[/CalRGB << /WhitePoint [0.9505 1 1.089] >>]";
  const std::string page =
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Resources << /XObject << /Im0 4 0 R /Im1 5 0 R "
      ">> >> "
      "/Contents 6 0 R >>";
  const std::string input = pdf_of_objects(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page, image(7),
       image(8), "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
       colour_space, colour_space});
  auto [check, images] = judge(input);
  ASSERT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
  ASSERT_EQ(images, 2);
  EXPECT_EQ(deduplicate_pdf_images(input), input);
}

}  // namespace
}  // namespace sorvel::print
