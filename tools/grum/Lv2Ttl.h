#pragma once

#include <iosfwd>
#include <string>

namespace cli
{
// grum lv2-ttl FILE...: mends the LV2 bundle's generated Turtle files in place
// (run by the build after the framework writes them).
// One file's text, mended.
std::string mendTtl (const std::string& text);

int lv2Ttl (int argc, const char* const* argv, std::ostream& out, std::ostream& err);
} // namespace cli
