#pragma once
#include <string>

#include "platform/MessageBox.h"

// Message boxes through which the program shows its messages. Each returns the
// id of the button pressed (platform::kIdOk, kIdYes, ...).

// The text with the application's title as caption.
int ShowMessage(std::string text, unsigned int type);
// A text of the string table by id.
int ShowMessageId(unsigned int stringId, unsigned int type);
// The text with the given caption.
int ShowMessageCaption(std::string text, std::string caption, unsigned int type);
