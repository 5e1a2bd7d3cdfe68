#pragma once
#include <map>
#include <string>

// The help texts of one window: one sentence per control id. Storing an id
// again replaces its text. Lives and dies with its window; nothing of it is
// stored.
class GToolTipMap {
 public:
  // Tooltips show at most this many characters of a text.
  static constexpr int kToolTipLength = 79;

  virtual ~GToolTipMap() = default;
  void SetToolTip(unsigned int id, const std::string& text) { m_texts[id] = text; }
  // The stored text; empty when the id has none.
  std::string GetToolTip(unsigned int id) const;
  // The text as a tooltip shows it: cut to kToolTipLength characters (whole
  // UTF-8 characters).
  std::string GetToolTipLine(unsigned int id) const;
  bool empty() const { return m_texts.empty(); }

 private:
  std::map<unsigned int, std::string> m_texts;
};
