#pragma once

// The command-line tool's option values, parsed one way for every command.

#include <string>
#include <utility>
#include <vector>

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

// A command's options: each known flag, and whether it takes a value.
struct Option
{
    const char* name;
    bool takesValue;
};

// Reads the arguments as flags and values. "--help"/"-h" sets help and ends
// the reading. An argument that does not start with "--" goes to positional
// when that is given. Returns "" or the problem: an unknown option (named as
// unknown, whether or not a value follows it), a value missing.
std::string readOptions (const char* command, int argc, const char* const* argv, const std::vector<Option>& known,
                         std::vector<std::pair<std::string, std::string>>& options, bool& help,
                         std::vector<std::string>* positional = nullptr);

// A number as people write it: 20, 0.5, 384000.
std::string plainNumber (double v);

// The message for a value out of its range: "--seed takes 1-9999, not \"0\"".
std::string takes (const std::string& flag, const std::string& range, const std::string& value);

} // namespace cli
