#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace qmtest {

// One run of the database probe (tests/tools/qm_dbprobe) with a pipe to its
// input and one from its output. The probe opens a home in a process of its
// own, so a test can kill it at any point and start another on that home.
class Probe {
 public:
  explicit Probe(const std::vector<std::string>& args);
  // Another probe program (a path) run the same way.
  Probe(const std::string& program, const std::vector<std::string>& args);
  ~Probe();
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;

  // The next line of output; "<none>" when the probe ends or says nothing
  // for a long while (a guard against a hanging run, not a measure of speed:
  // making a large home on a machine busy with other work takes minutes).
  std::string Line(int waitMs = 600000);
  void Say(const std::string& line);
  void EndInput();
  void Signal(int sig);
  // The exit status as a shell shows it (128 + signal for a killed probe).
  int Wait();

 private:
  pid_t m_pid = -1;
  int m_in = -1, m_out = -1;
  bool m_reaped = false;
  std::string m_buffer;
};

// Runs the probe to its end and gives its first line of output.
std::string RunProbe(const std::vector<std::string>& args);

}  // namespace qmtest
