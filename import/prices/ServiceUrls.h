#pragma once
#include <functional>
#include <string>

// The program's service table: the address of each web data service by key
// ("eod_price", "eod_fx_rate", "historical_price"). The shell installs the
// lookup of its table (filled from the broker information file at start-up);
// tests install their own.
using ServiceUrlLookup = std::function<bool(const std::string& key, std::string* url)>;

// Installs the lookup; an empty function takes it away.
void SetServiceUrlLookup(ServiceUrlLookup lookup);

// Copies the key's address into url and returns true when the table holds
// it; false with url unchanged otherwise (also when no lookup is installed).
bool GetServiceUrl(const std::string& key, std::string* url);
