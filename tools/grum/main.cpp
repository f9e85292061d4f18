// grum: the command-line face of the plug-in, on the same code the host loads.

#include <juce_events/juce_events.h>

#include "Commands.h"
#include "Plugins.h"
#include "Lv2Ttl.h"
#include "Samples.h"
#include "SongCommands.h"
#include "conductor/BarDump.h"

#include <cstring>
#include <iostream>

namespace
{
// One dispatch entry: the word matched against the first argument, the function that gets the
// remaining arguments, the line usage prints for it, and whether it must run inside a JUCE GUI
// initialiser.
struct Command
{
    const char* name;
    int (*run) (int, const char* const*, std::ostream&, std::ostream&);
    const char* help;
    bool needsFramework;
};

// usage lists the commands in this order, and main runs the first entry whose name matches
// exactly.
const Command kCommands[] = {
    { "params", cli::params, "the host parameters: number, ID, name, default (--values: what each takes)", true },
    { "bars", grum::runBarsCommand, "the conductor's bar states as JSON lines (--help for options)", false },
    { "samples", cli::samples, "the embedded samples, one per line (--export DIR writes the files)", true },
    { "plugins", cli::plugins, "the plug-ins installed, or those PATH holds: name, kind, format, identifier", true },
    { "render", cli::render, "play offline as a DAW would: WAV, live MIDI and events (--help for options)", true },
    { "snapshot", cli::snapshot, "the editor as a PNG after playing offline (--help for options)", true },
    { "export-midi", cli::exportMidi, "write the whole song as a MIDI file, one track per instrument (--help)", true },
    { "songs", cli::songs, "the factory songs (the plug-in's programs) with their figures", false },
    { "learn", cli::learn, "learn a style from MIDI loops and print it (--help for options)", true },
    { "lv2-ttl", cli::lv2Ttl, "mend the LV2 bundle's Turtle files in place: scale points at their plain values", false },
};

void usage (std::ostream& out)
{
    out << "usage: grum <command> [options]    (grum <command> --help for its options)\n"
           "       grum --version\n\ncommands:\n";
    for (const auto& c : kCommands)
        out << "  " << c.name << "\t" << c.help << "\n";
}
} // namespace

int main (int argc, char** argv)
{
    // With no command, the usage goes to stderr and the exit code is 2, the same as for an unknown
    // command.
    if (argc < 2)
    {
        usage (std::cerr);
        return 2;
    }
    // An explicit request for help prints the usage to stdout and succeeds.
    if (std::strcmp (argv[1], "help") == 0 || std::strcmp (argv[1], "--help") == 0 || std::strcmp (argv[1], "-h") == 0)
    {
        usage (std::cout);
        return 0;
    }

    if (std::strcmp (argv[1], "--version") == 0 || std::strcmp (argv[1], "version") == 0)
    {
        // GRUM_VERSION has to expand to a string literal, since it is joined to the neighbouring
        // literals at compile time.
        std::cout << "grum " GRUM_VERSION "\n";
        return 0;
    }

    for (const auto& c : kCommands)
        if (std::strcmp (argv[1], c.name) == 0)
        {
            // argv + 2 skips the program and command names, so every command sees only its own
            // options.
            if (! c.needsFramework)
                return c.run (argc - 2, argv + 2, std::cout, std::cerr);
            // The initialiser lives until the command returns and is torn down as main leaves;
            // commands marked false never create it.
            juce::ScopedJuceInitialiser_GUI framework;
            return c.run (argc - 2, argv + 2, std::cout, std::cerr);
        }

    std::cerr << "grum: unknown command \"" << argv[1] << "\" (grum --help lists them)\n";
    return 2;
}
