#pragma once
// The line forms of the XML dumps of the pair model: an element's start and
// end tags at a depth of tabs, and one member as an element with its type
// name and value. Values go through the stream as it is set; texts are
// written unescaped.
#include <ostream>

namespace taxdump {

inline void Indent(std::ostream& out, int depth) {
  for (int i = 0; i < depth; ++i) out << '\t';
}

inline void StartTag(std::ostream& out, int depth, const char* name) {
  Indent(out, depth);
  out << '<' << name << '>' << std::endl;
}

inline void EndTag(std::ostream& out, int depth, const char* name) {
  Indent(out, depth);
  out << "</" << name << '>' << std::endl;
}

template <typename Value>
void Member(std::ostream& out, int depth, const char* name, const char* typeName, const Value& value) {
  Indent(out, depth);
  out << '<' << name << " type=\"" << typeName << "\">" << value << "</" << name << '>' << std::endl;
}

}  // namespace taxdump
