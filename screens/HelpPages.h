#pragma once
#include <functional>
#include <string>

// The program's help pages by topic key ("Corporate_Events", a screen's
// name): the shell installs the lookup of its frame's help table (filled
// from the broker information file at start-up); tests install their own.
using HelpUrlLookup = std::function<bool(const std::string& topic, std::string* url)>;

// Installs the lookup; an empty function takes it away.
void SetHelpUrlLookup(HelpUrlLookup lookup);

// Copies the topic's address into url and returns true when the table holds
// it; false with url unchanged otherwise (also when no lookup is installed).
bool GetHelpPageUrl(const std::string& topic, std::string* url);
