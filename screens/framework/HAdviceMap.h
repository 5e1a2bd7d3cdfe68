#pragma once
#include <map>
#include <random>
#include <string>
#include <vector>

// The helpful-advice texts of the "Helpful Advice/Tip" dialog: per main
// screen a list the user steps through, the five start-up prompts, and the
// welcome screen's list from which the tip of the day is drawn. The texts are
// built in, in UTF-8. Used on the user-interface thread only.
//
// Keys: 61345 the start-up prompts (prompt n shows text n + 1), 126 Accounts,
// 127 Transactions, 128 Research, 129 Groups, 130 Performance, 131 the welcome
// screen, 137 Tax reports.
class HAdviceMap {
 public:
  // Directions passed, and statuses reported by Step.
  enum Code {
    kStart = 0,
    kNext = 1000,
    kPrevious = 2000,
    kOpened = 3000,
    kAtLast = 1001,
    kAtFirst = 2001,
    kSingle = 3001,
  };
  static constexpr int kStartupKey = 61345;
  static constexpr int kWelcomeKey = 131;

  // The program's one map, made on first use.
  static HAdviceMap& Instance();

  // Every key with its texts; the random pick seeded from the clock.
  HAdviceMap();
  virtual ~HAdviceMap() = default;

  // The text at the moved position: reset starts the position over;
  // direction 0, or a key other than the last one asked for, starts at the
  // first text; 1000 moves to the next, 2000 to the previous one, never past
  // either end. A key without texts gives NoAdviceText().
  std::string GetAdvice(bool reset, int key, int direction);
  // After GetAdvice: 1001 when the last text is shown (direction 1000), 2001
  // when the first is (2000), 3001 when the key has one text (3000) or none
  // (any direction; the key is then entered with an empty list); otherwise
  // status stays as the caller set it.
  void Step(int key, int& status, int direction);
  // The key's text at the index (from 0); NoAdviceText() for an unknown key or
  // an index outside its list.
  std::string GetAdviceAt(int key, int index) const;
  // The tip of the day: a text of the welcome list at PickRandomIndex; the
  // only text of a one-text list, NoAdviceText() for an empty one.
  std::string GetCurrentAdvice();
  // A random index of the welcome list other than the previous pick (which is
  // 0 at start, so the first pick is never text 1); 0 for a one-text list, -1
  // for an empty one.
  int PickRandomIndex();
  // The random pick starts over from the seed (tests).
  void Seed(unsigned seed) { m_random.seed(seed); }
  // Replaces a key's texts (tests of short welcome lists).
  void SetTexts(int key, std::vector<std::string> texts) { m_texts[key] = std::move(texts); }
  // The number of texts of the key; 0 for an unknown key.
  int GetCount(int key) const;

  static std::string NoAdviceText() { return "No Helpful Advice available for this view"; }

 private:
  void LoadTexts();

  int m_position = 0;
  std::map<int, std::vector<std::string>> m_texts;
  int m_lastKey = 0;
  int m_shownIndex = 0;
  int m_previousPick = 0;
  std::mt19937 m_random;
};
