// The low level of a PDF file: numbered indirect objects, streams, and the cross-reference
// section with the trailer, as a classic table or as a cross-reference stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "pdfwriter/objects/cross_references.hpp"

namespace sorvel::pdfwriter {

class ObjectWriter {
 public:
  explicit ObjectWriter(std::string_view version, CrossReferences form = CrossReferences::table);

  // A fresh object number, written later with begin_object or write_stream.
  int reserve();
  // Starts the body of the object; the caller appends to out() and then calls end_object.
  std::string& begin_object(int number);
  void end_object();
  // A stream object; the dictionary entries (without /Length) are given as text.
  void write_stream(int number, std::string_view dictionary_entries, std::string_view data);

  // Where the object begun last is being written.
  std::string& out() { return *target_; }
  // Appends the cross-reference section and trailer and gives the file.
  std::string finish(int root, int info, std::string_view file_id);

 private:
  // Where an object lies: at an offset of the file, or as the index-th object of a pack.
  struct Place {
    std::size_t offset = 0;  // in the file
    std::size_t pack = 0;
    std::uint32_t index = 0;
    bool packed = false;
  };
  // Objects written into one object stream: "number offset" pairs and the bodies they point at.
  struct Pack {
    std::string header;
    std::string bodies;
    std::uint32_t count = 0;
  };

  std::string& begin_in_file(int number);
  std::string finish_with_table(int root, int info, std::string_view file_id);
  std::string finish_with_stream(int root, int info, std::string_view file_id);

  CrossReferences form_;
  std::string out_;
  std::string* target_ = &out_;
  std::vector<Place> places_{Place{}};
  std::deque<Pack> packs_;  // a deque: the text begin_object gave stays put while packs are added
};

std::string reference(int number);

}  // namespace sorvel::pdfwriter
