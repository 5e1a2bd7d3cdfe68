#include "ui/controls/GToolTipMap.h"

std::string GToolTipMap::GetToolTip(unsigned int id) const {
  auto it = m_texts.find(id);
  return it == m_texts.end() ? std::string() : it->second;
}

std::string GToolTipMap::GetToolTipLine(unsigned int id) const {
  std::string text = GetToolTip(id);
  int characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A byte that does not continue a character starts the next one.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++characters > kToolTipLength) {
      text.resize(i);
      break;
    }
  }
  return text;
}
