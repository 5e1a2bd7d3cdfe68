#pragma once
#include <string>

// The maker's support page, opened from the link buttons of the import pages.

// The setting (section "Settings") that may name another support page.
inline constexpr const char* kSupportUrlSetting = "support_url";

// The support page's address: the setting when it is a plain http or https
// address, else the built-in one. Nothing else from the settings is ever used
// here, so no setting can name a program to start.
std::string SupportPageAddress();
// True for an "http://" or "https://" address without blanks or control
// characters.
bool IsWebAddress(const std::string& text);
// Hands the support page's address to the desktop's browser hand-off; false
// when there is none.
bool OpenSupportPage();
