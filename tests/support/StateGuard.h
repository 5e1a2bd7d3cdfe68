#pragma once

namespace qmtest {

// How long a test waits for a state it needs (a window shown or active, a
// program's answer, a child's line or end) before it gives up: a guard
// against a state that never comes, far beyond what a machine busy with
// other work takes, never a measure of speed.
inline constexpr int kStateGuardMs = 120000;

}  // namespace qmtest
