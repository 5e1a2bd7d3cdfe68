#pragma once
#include <string>

// The lot a refused re-apply met, for the notice that tells of it: the
// trade an action made that another event uses (and that the change would
// alter or take away), with that use; kept per thread for the unit that
// refused.
struct RefusedLot {
  std::string heldId;
  std::string use;  // "a Journal Out of 10/01/2012"
};

// Notes the first refused lot of the running unit (a later one is not
// noted over it).
void NoteRefusedLot(const std::string& heldId, const std::string& use);
// Forgets it (a unit starts).
void ForgetRefusedLot();
// The lot noted, in words: the lot first bought that the change takes from,
// followed back through the lots the actions made of it, and the event that
// holds what they made ("the lot of 100 CS bought on 01/10/2012, held by
// a Journal Out event of 10/01/2012"); empty when none was noted or it
// cannot be read.
std::string RefusedLotText();
