#pragma once

// The command-line tool's option values, parsed one way for every command.

#include <string>

namespace cli
{
// A whole number, all of `text`, within lo..hi.
bool parseInt (const char* text, long long lo, long long hi, long long& value);

// A finite number, all of `text`, within lo..hi.
bool parseNumber (const char* text, double lo, double hi, double& value);

// A track by number 0-5 or by name (any case); -1 when it is neither.
int parseTrack (const std::string& text);

// "ID=VALUE" for --set: a non-empty ID and a number (the parameter checks its range).
bool parseSetting (const std::string& pair, std::string& id, double& value);

} // namespace cli
