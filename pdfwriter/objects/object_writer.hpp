// The low level of a PDF file: numbered indirect objects, streams, the cross-reference table
// and the trailer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::pdfwriter {

class ObjectWriter {
 public:
  explicit ObjectWriter(std::string_view version);

  // A fresh object number, written later with begin_object or write_stream.
  int reserve();
  // Starts the body of the object; the caller appends to out() and then calls end_object.
  std::string& begin_object(int number);
  void end_object();
  // A stream object; the dictionary entries (without /Length) are given as text.
  void write_stream(int number, std::string_view dictionary_entries, std::string_view data);

  std::string& out() { return out_; }
  // Appends the cross-reference table and trailer and gives the file.
  std::string finish(int root, int info, std::string_view file_id);

 private:
  std::string out_;
  std::vector<std::size_t> offsets_{0};
};

std::string reference(int number);

}  // namespace sorvel::pdfwriter
