#pragma once
#include <chrono>
#include <string>

#include "services/QmServices.h"

// How a broker-file import tells its caller how far it got: the step it is in
// and the rows done in that step. A step is reported when it begins; rows are
// reported at least every half second while the step runs. Without a callback
// nothing is reported.
//
// The import holds its database transaction while it writes, so the callback
// must not wait for another thread (a progress dialog that only stores the
// text and value is the intended receiver).
class ImportProgress {
 public:
  explicit ImportProgress(ProgressCallback callback);

  void Step(const std::string& step, unsigned rows = 0);
  void Rows(unsigned rows);

 private:
  using Clock = std::chrono::steady_clock;
  void Report(unsigned rows);

  ProgressCallback m_Callback;
  std::string m_Step;
  Clock::time_point m_Last;
};
