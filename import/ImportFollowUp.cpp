/*
 * Runs the work that follows a store and turns its outcome into text for the user. An empty string
 * from the run means success; any other result is the failure text that the message builder puts
 * in parentheses. Corporate action notices are appended separately.
 */
#include "import/ImportFollowUp.h"

#include <exception>
#include <new>

#include "model/tax/HGroupManager.h"
#include "screens/ChangeNotification.h"

std::string RunAfterStoring(const std::function<void()>& steps) {
  try {
    const HGroupManager* groups = GetGroupManager();
    // The count is compared before and after: 3 then 4 means a read was refused during these
    // steps, while 3 then 3 ignores older refusals.
    const std::size_t refusedBefore = groups ? groups->ReadFailures() : 0;
    if (steps) steps();
    // A refused read fails no step, but leaves the gains and losses to be
    // rebuilt: it is told as a failure of the follow-up.
    if (groups && GetGroupManager() == groups && groups->ReadFailures() != refusedBefore)
      return "the stored trades could not be read";
    return std::string();
  } catch (const std::bad_alloc&) {
    // The manager is fetched again because the steps may have replaced it before throwing.
    if (HGroupManager* groups = GetGroupManager()) groups->MarkRegroupAll();
    return "there was not enough memory";
  } catch (const std::exception& e) {
    if (HGroupManager* groups = GetGroupManager()) groups->MarkRegroupAll();
    return e.what();
  } catch (...) {
    if (HGroupManager* groups = GetGroupManager()) groups->MarkRegroupAll();
  }
  // Reached only after an exception of unknown type.
  return "an unexpected error occurred";
}

std::string StoredThenFailedMessage(const std::string& stored, const std::string& failure, bool imported) {
  std::string text = stored.empty() ? std::string() : stored + "\n\n";
  text += "Bringing the gains and losses up to date afterwards failed (" + failure +
          "). They will be rebuilt the next time they are used.";
  if (!stored.empty() && imported) text += "\nWhat was stored stays stored: do not import it again.";
  return text;
}

std::string WithCorporateActionNotices(const std::string& text, bool* warning) {
  const std::string notices = TakeCorporateActionNotices();
  if (warning) *warning = !notices.empty();
  if (notices.empty()) return text;
  return text.empty() ? notices : text + "\n\n" + notices;
}
