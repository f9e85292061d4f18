#pragma once

#include <iosfwd>
#include <string>

namespace cli
{
// grum lv2-ttl [--version MAJOR.MINOR.MICRO] FILE...: mends the LV2 bundle's
// generated Turtle files in place (run by the build after the framework
// writes them); a file already mended stays as it is.
// One file's text, mended; with a version, the plug-in's minor and micro
// version are set from it.
std::string mendTtl (const std::string& text, const std::string& version);
std::string mendTtl (const std::string& text);

int lv2Ttl (int argc, const char* const* argv, std::ostream& out, std::ostream& err);
} // namespace cli
