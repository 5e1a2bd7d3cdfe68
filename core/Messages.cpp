/*
 * Hands each message to the platform's message box and returns its answer; without a caption of
 * its own, a message gets the application's title.
 */
#include "core/Messages.h"

#include "platform/StringTable.h"

int ShowMessage(std::string text, unsigned int type) {
  return platform::PresentMessage(text, platform::ApplicationTitle(), type);
}

int ShowMessageId(unsigned int stringId, unsigned int type) {
  return platform::PresentMessage(platform::LoadStringById(stringId), platform::ApplicationTitle(), type);
}

int ShowMessageCaption(std::string text, std::string caption, unsigned int type) {
  return platform::PresentMessage(text, caption, type);
}
