/*
 * Learns a style from parsed MIDI files. Each note goes to a lane by track name, then by General
 * MIDI drum key on channel 10, then by channel or pitch. Its position is folded onto a one-bar
 * grid of sixteen steps, and the per-lane counts gather in LaneStats. From those totals the code
 * builds each lane's pattern, fill mask and mutation weight, plus the bass palette, swing,
 * micro-timing, tempo, name and origin. completeLearnedStyle then sets the fields derived from
 * these. learnStyleFromFiles reads the paths first and keeps a problem line for each file it
 * cannot read.
 */
#include "midi/StyleLearner.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

namespace grum
{

namespace
{
constexpr int kGrid = 16; // a learned pattern is one bar of sixteenths

// Track names, upper-cased, and the lane they name. Longer names that
// contain a shorter one of another lane come first ("BASS DRUM" before "BASS").
struct NameRule
{
    const char* word;
    int lane;
};
// Scanned in this order, and the first word found anywhere in the name wins. So "HIHAT" comes
// before "HAT", and a name holding both "HAT" and "SNARE" goes to HAT.
constexpr NameRule kNameRules[] = {
    { "BASS DRUM", KICK },
    { "BASSDRUM", KICK },
    { "KICK", KICK },
    { "BD", KICK },
    { "HIHAT", HAT },
    { "HAT", HAT },
    { "HH", HAT },
    { "CYMBAL", HAT },
    { "RIDE", HAT },
    { "CLICK", CLICK },
    { "CLAP", CLICK },
    { "RIM", CLICK },
    { "SNARE", CLICK },
    { "SD", CLICK },
    { "PERC", PERC },
    { "TOM", PERC },
    { "CONGA", PERC },
    { "BONGO", PERC },
    { "COWBELL", PERC },
    { "SHAKER", PERC },
    { "TAMB", PERC },
    { "BASS", BAS },
    { "BAS", BAS },
    { "SUB", BAS },
    { "ACID", BAS },
    { "STAB", STAB },
    { "CHORD", STAB },
    { "PAD", STAB },
    { "KEYS", STAB },
    { "SYNTH", STAB },
    { "LEAD", STAB },
};

// Returns the lane of the first rule whose word occurs in the upper-cased name, or -1 when none
// does.
int laneFromName (const std::string& name) noexcept
{
    std::string upper;
    for (char c : name)
        upper += (char) std::toupper ((unsigned char) c);
    // Two-letter words count only as whole words ("BD", not the "BD" in "ABDUCT").
    auto wholeWord = [&upper] (const std::string& w, std::size_t at) {
        // Any non-letter, a digit included, counts as a boundary, so "BD1" matches "BD" and "ABD"
        // does not.
        const bool before = at == 0 || ! std::isalpha ((unsigned char) upper[at - 1]);
        const bool after = at + w.size() >= upper.size() || ! std::isalpha ((unsigned char) upper[at + w.size()]);
        return before && after;
    };
    for (const auto& rule : kNameRules)
    {
        const std::string w = rule.word;
        // Every occurrence is tried, so "ABD BD" still matches through its second, whole-word
        // "BD".
        for (auto at = upper.find (w); at != std::string::npos; at = upper.find (w, at + 1))
            if (w.size() > 2 || wholeWord (w, at))
                return rule.lane;
    }
    return -1;
}

// Keys not listed here, including any outside the drum range, fall to PERC.
int laneFromDrumKey (int note) noexcept
{
    switch (note)
    {
        case 35:
        case 36: return KICK;
        case 37:
        case 38:
        case 39:
        case 40: return CLICK;
        case 42:
        case 44:
        case 46:
        case 49:
        case 51:
        case 52:
        case 53:
        case 55:
        case 57:
        case 59: return HAT;
        default: return PERC;
    }
}

// The pattern character for an interval above the root, where the grammar has one.
char intervalChar (int interval) noexcept
{
    // Only these five intervals have a character; the caller treats 'x' as "none" and keeps its
    // velocity character.
    switch (interval)
    {
        case 3: return '3';
        case 7: return '5';
        case 10: return '7';
        case 12: return 'o';
        case -2: return 'b';
        default: return 'x';
    }
}

// Shortens to at most `bytes` bytes without splitting a UTF-8 sequence. It steps back over
// continuation bytes (10xxxxxx) so the cut falls before a lead byte. Example: a two-byte character
// at bytes 1-2 and a limit of 2 gives end 1.
std::string cut (const std::string& text, std::size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char> (text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr (0, end);
}

// Drops the directory (either slash) and the last extension; a name whose only dot is its first
// character is kept whole, e.g. "loops/Acid.mid" gives "Acid".
std::string stem (const std::string& path)
{
    auto slash = path.find_last_of ("/\\");
    std::string name = slash == std::string::npos ? path : path.substr (slash + 1);
    auto dot = name.find_last_of ('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr (0, dot);
}

// Per-lane tallies over the 16 cells. `struck` and `bars` count distinct (file, bar) pairs, not
// notes, so they measure how regularly a cell is played.
struct LaneStats
{
    std::array<int, kGrid> hits {};
    std::array<double, kGrid> velocity {};
    std::array<int, kGrid> open {};
    std::array<std::map<int, int>, kGrid> pitch {};              // BAS: MIDI note -> count
    std::array<std::set<std::pair<int, long>>, kGrid> struck {}; // (file, bar) per step
    std::set<std::pair<int, long>> bars;                         // (file, bar) with a note
};
} // namespace

//==============================================================================
void completeLearnedStyle (LearnedStyle& style) noexcept
{
    auto& d = style.def;
    const float kinds[6] = { 0.8f, 1.5f, 1.0f, 1.0f, 1.0f, 1.0f };
    std::copy (kinds, kinds + 6, d.kindWeights);
    for (int i = 0; i < 3; ++i)
    {
        // HAT, CLICK, PERC may switch between their learned length and a bar.
        const int length = (int) std::char_traits<char>::length (style.patternText[HAT + i]);
        // Learned lengths under 3 fall back to a bar; e.g. length 12 gives {12, 16, 0, 0} and
        // length 16 gives {16, 0, 0, 0}.
        d.altLengths[i][0] = length >= 3 ? std::min (length, kMaxSteps) : 16;
        d.altLengths[i][1] = d.altLengths[i][0] == 16 ? 0 : 16;
        d.altLengths[i][2] = d.altLengths[i][3] = 0;
    }
    d.cutChance = 0.1f;
    d.timbreDrive = 0.4f;
    d.timbreDub = 0.5f;
    d.timbreHat = 0.5f;
    d.timbreBass = 0.4f;
    for (auto& n : d.neighbours)
        n = 0;
}

int laneForNote (const std::string& trackName, int channel, int note) noexcept
{
    // A track name beats the channel, so a "BASS" track on channel 10 feeds BAS, not a drum lane.
    if (const int byName = laneFromName (trackName); byName >= 0)
        return byName;
    if (channel == 10)
        return laneFromDrumKey (note);
    if (channel >= 1 && channel <= kNumLanes)
        return channel - 1;
    return note < 60 ? BAS : STAB;
}

LearnResult learnStyle (const std::vector<smf::FileContents>& files, const std::vector<std::string>& names)
{
    LearnResult result;
    LaneStats lanes[kNumLanes];
    std::vector<double> oddDelays, evenDelays;
    double bpmSum = 0.0;
    int bpmCount = 0;

    for (std::size_t f = 0; f < files.size(); ++f)
    {
        const auto& file = files[f];
        int used = 0;
        for (const auto& n : file.notes)
        {
            // A track index outside the names list is treated as an unnamed track.
            const std::string& trackName = n.track >= 0 && (std::size_t) n.track < file.trackNames.size() ? file.trackNames[(std::size_t) n.track] : std::string();
            const int lane = laneForNote (trackName, n.channel, n.note);
            // Notes before the file start or with a non-finite beat are skipped and count as
            // unused.
            if (lane < 0 || ! std::isfinite (n.beat) || n.beat < 0.0)
                continue;
            // Beats become sixteenths rounded to the nearest step; delay is the signed offset in
            // steps, from -0.5 up to 0.5. Example: beat 4.3 gives stepPos 17.2, step 17, delay
            // 0.2, cell 1, bar 1.
            const double stepPos = n.beat * 4.0;
            const auto step = (long) std::floor (stepPos + 0.5);
            const double delay = stepPos - (double) step;
            const int cell = (int) (step % kGrid);
            auto& l = lanes[lane];
            l.bars.insert ({ (int) f, step / kGrid });
            l.struck[(size_t) cell].insert ({ (int) f, step / kGrid });
            l.hits[(size_t) cell] += 1;
            l.velocity[(size_t) cell] += n.velocity;
            // An open hat is key 46 or any hat note held at least 0.2 beats.
            if (lane == HAT && (n.note == 46 || n.lengthBeats >= 0.2))
                l.open[(size_t) cell] += 1;
            if (lane == BAS)
                l.pitch[(size_t) cell][n.note] += 1;
            // Odd steps are the off-beat sixteenths whose lateness is swing; kick timing is left
            // out of both sets.
            if (lane != KICK)
                ((step & 1) != 0 ? oddDelays : evenDelays).push_back (delay);
            ++used;
        }
        // A file with no usable notes adds nothing to filesRead or the tempo average.
        if (used > 0)
        {
            ++result.filesRead;
            result.notesUsed += used;
            bpmSum += file.bpm;
            ++bpmCount;
        }
    }

    // With no notes, `ok` stays false and the default style is returned.
    if (result.notesUsed == 0)
        return result;

    LearnedStyle style;

    // The key of the bass: its most played pitch class; intervals are taken
    // from there, the octave placed nearest the lowest notes.
    std::map<int, int> classes;
    int lowest = 127;
    for (const auto& cell : lanes[BAS].pitch)
        for (const auto& [note, count] : cell)
        {
            classes[note % 12] += count;
            lowest = std::min (lowest, note);
        }
    int rootClass = 0, best = -1;
    // Map order plus the strict ">" means a tie goes to the lower pitch class.
    for (const auto& [pc, count] : classes)
        if (count > best)
        {
            best = count;
            rootClass = pc;
        }
    // The root is the highest note of the root class at or below the lowest bass note. Example:
    // lowest 40, class 7: (40 - 7) % 12 = 9, root 31.
    const int rootNote = lowest - ((lowest - rootClass) % 12 + 12) % 12;
    std::map<int, int> intervals;

    for (int lane = 0; lane < kNumLanes; ++lane)
    {
        const auto& l = lanes[lane];
        // Bars in which this lane has any note, at least 1, so an empty lane divides safely.
        const double activeBars = std::max<double> (1.0, (double) l.bars.size());
        std::string pattern (kGrid, '.'), mask (kGrid, '.');
        bool any = false;
        for (int c = 0; c < kGrid; ++c)
        {
            const int hits = l.hits[(size_t) c];
            if (hits == 0)
                continue;
            any = true;
            mask[(size_t) c] = 'x';
            // Stacked notes (a chord) count as one strike per bar.
            const double strikes = (double) l.struck[(size_t) c].size();
            // A cell enters the pattern only when struck in at least half of the lane's active
            // bars. In 4 active bars, 2 strikes keep it, and 1 leaves it only in the fill mask.
            if (strikes / activeBars < 0.5)
                continue;
            const double v = l.velocity[(size_t) c] / hits;
            // Mean velocity 112 or more is accented 'X', 76 or less ghosted 'g'.
            char ch = v >= 112.0 ? 'X' : (v <= 76.0 ? 'g' : 'x');
            if (lane == HAT && l.open[(size_t) c] * 2 > hits)
                ch = 'O';
            if (lane == BAS)
            {
                // The cell's most played bass note, ties going to the lowest; its interval
                // character replaces the velocity character when one exists.
                int note = rootNote, most = -1;
                for (const auto& [n, count] : l.pitch[(size_t) c])
                    if (count > most)
                    {
                        most = count;
                        note = n;
                    }
                const int interval = note - rootNote;
                if (intervalChar (interval) != 'x')
                    ch = intervalChar (interval);
            }
            pattern[(size_t) c] = ch;
        }
        if (! any)
            pattern.clear();
        // The kick never gets a fill mask, and a lane with no notes gets neither pattern nor mask.
        if (lane == KICK || ! any)
            mask.clear();
        style.setPattern (lane, pattern.c_str());
        style.setFillMask (lane, mask.c_str());

        // Mutation visits lanes with material, the busier the more; a kick never.
        int positions = 0;
        for (char m : mask)
            positions += m == 'x' ? 1 : 0;
        // Example: 8 mask positions give 0.5 + 3 × 8 / 16 = 2.0; a full bar gives 3.5.
        style.def.laneWeights[lane] = lane == KICK || ! any ? 0.0f : 0.5f + 3.0f * (float) positions / (float) kGrid;
    }
    bool anyWeight = false;
    for (float w : style.def.laneWeights)
        anyWeight = anyWeight || w > 0.0f;
    // If no lane earned a weight, HAT gets one so mutation still has a lane to visit.
    if (! anyWeight)
        style.def.laneWeights[HAT] = 1.0f;

    // The palette: the bass's intervals from its root, in proportion to how
    // often each is played (eight entries; 0 first).
    for (const auto& cell : lanes[BAS].pitch)
        for (const auto& [note, count] : cell)
            intervals[std::clamp (note - rootNote, -24, 24)] += count;
    std::vector<std::pair<int, int>> byCount (intervals.begin(), intervals.end());
    // Most played first; the stable sort keeps ties in ascending interval order.
    std::stable_sort (byCount.begin(), byCount.end(), [] (auto& a, auto& b) { return a.second > b.second; });
    int total = 0;
    for (auto& [i, count] : byCount)
        total += count;
    int filled = 0;
    std::int8_t palette[8] {};
    for (auto& [interval, count] : byCount)
    {
        // Each interval gets its share of the eight slots, at least one, until they run out.
        // Example: counts 0:6, 7:3, 12:1 give 5, 2 and 1 entries.
        int k = total > 0 ? (int) std::lround (8.0 * count / total) : 0;
        k = std::max (1, k);
        for (int j = 0; j < k && filled < 8; ++j)
            palette[filled++] = (std::int8_t) interval;
        if (filled >= 8)
            break;
    }
    while (filled < 8)
        palette[filled++] = 0;
    // Moves the zero intervals to the front of the palette.
    std::sort (palette, palette + 8, [] (std::int8_t a, std::int8_t b) { return (a == 0) > (b == 0); });
    std::copy (palette, palette + 8, style.def.notes);

    // Swing: how late the odd sixteenths lie, in the sequencer's measure
    // (0.25 step at full swing). Micro-timing: the spread of the even ones.
    auto mean = [] (const std::vector<double>& v) {
        double s = 0.0;
        for (double x : v)
            s += x;
        return v.empty() ? 0.0 : s / (double) v.size();
    };
    const double evenMean = mean (evenDelays);
    double spread = 0.0;
    for (double d : evenDelays)
        spread += std::abs (d - evenMean);
    // The mean absolute deviation of the even-step delays.
    spread = evenDelays.empty() ? 0.0 : spread / (double) evenDelays.size();
    // Quantised to hundredths so that the style reads the same everywhere it is shown.
    style.def.swing = (float) (std::round (std::clamp ((mean (oddDelays) - evenMean) / 0.25, 0.0, 1.0) * 100.0) / 100.0);
    style.def.shiftMax = (float) (std::round (std::clamp (2.0 * spread, 0.02, 0.3) * 100.0) / 100.0);
    // Averages the tempos of the files that gave notes, defaulting to 126.
    style.def.bpm = (std::int32_t) std::lround (std::clamp (bpmCount > 0 ? bpmSum / bpmCount : 126.0, 20.0, 400.0));

    // The name comes from the first source's stem, upper-cased, with "+N" for the other sources.
    // Both texts are cut one byte short of their buffers.
    std::string first = names.empty() ? std::string ("MIDI") : stem (names.front());
    for (auto& ch : first)
        ch = (char) std::toupper ((unsigned char) ch);
    std::string name = "L\xc3\x84RD: " + first;
    if (names.size() > 1)
        name += " +" + std::to_string (names.size() - 1);
    style.setName (cut (name, LearnedStyle::kNameBytes - 1).c_str());
    // The count is of files that gave notes, while the list names every source passed in.
    std::string origin = "L\xc3\xa4rd ur " + std::to_string (result.filesRead) + " MIDI-fil" + (result.filesRead == 1 ? "" : "er") + ":";
    for (std::size_t i = 0; i < names.size(); ++i)
        origin += (i == 0 ? " " : ", ") + stem (names[i]);
    style.setOrigin (cut (origin, LearnedStyle::kOriginBytes - 1).c_str());

    completeLearnedStyle (style);
    result.style = style;
    result.ok = true;
    return result;
}

// Unreadable files become "path: reason" lines and are left out of both lists, so `names` stays
// index-aligned with `files`.
LearnResult learnStyleFromFiles (const std::vector<std::string>& paths)
{
    std::vector<smf::FileContents> files;
    std::vector<std::string> names;
    std::vector<std::string> problems;
    for (const auto& path : paths)
    {
        smf::FileContents contents;
        if (auto problem = smf::readFile (path, contents); ! problem.empty())
        {
            problems.push_back (path);
            problems.back() += ": ";
            problems.back() += problem;
            continue;
        }
        files.push_back (std::move (contents));
        names.push_back (path);
    }
    auto result = learnStyle (files, names);
    // The read problems are placed ahead of any problems learnStyle reports.
    result.problems.insert (result.problems.begin(), problems.begin(), problems.end());
    return result;
}

// Name and origin, then a line per lane with tab-separated pattern, fill mask and weight ("-" for
// empty), then swing, micro-timing, tempo and palette.
std::string describeLearned (const LearnedStyle& style)
{
    std::ostringstream out;
    out << style.name << "\n"
        << style.origin << "\n";
    for (int lane = 0; lane < kNumLanes; ++lane)
        out << laneName (lane) << "\t" << (style.patternText[lane][0] != '\0' ? style.patternText[lane] : "-") << "\tfill "
            << (style.fillMaskText[lane][0] != '\0' ? style.fillMaskText[lane] : "-") << "\tweight " << style.def.laneWeights[lane] << "\n";
    out << "swing " << style.def.swing << "\tmicro " << style.def.shiftMax << "\ttempo " << style.def.bpm << " BPM\tpalette";
    for (auto n : style.def.notes)
        out << ' ' << (int) n;
    out << "\n";
    return out.str();
}

} // namespace grum
