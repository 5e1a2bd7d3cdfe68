// Texts into the XML tag reader of the old client list: whatever the text,
// the reader gives a tree or null and reads nothing but the text. The
// parser's diagnostics are thrown away.
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>

#include "convert/XmlTagReader.h"
#include "core/HTag.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::ostringstream sink;
  static const bool quiet = [] {
    std::cerr.rdbuf(sink.rdbuf());
    std::cout.rdbuf(sink.rdbuf());
    return true;
  }();
  (void)quiet;
  sink.str(std::string());
  qmconvert::XmlTagReader reader;
  reader.SetInput(reinterpret_cast<const char*>(data), static_cast<int>(size));
  std::unique_ptr<HTag> tree(reader.Parse());
  if (tree) {
    std::ostringstream out;
    tree->WriteXml(out, 0, 0);
  }
  return 0;
}
