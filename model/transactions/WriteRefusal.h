#pragma once
#include <string>

class HTransDAO;

// Why the store's last write through dao was not stored, in words a message
// can show after naming the trade: the refused re-apply of the corporate
// actions at its commit (naming the action and the lot), the trade a hold
// refused, or the server's own reason. Read on the thread that wrote, so a
// job hands the text back to the window that started it.
std::string WriteRefusalText(const HTransDAO& dao);
