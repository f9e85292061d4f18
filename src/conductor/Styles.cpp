/*
 * Holds the sixteen built-in styles as five parallel constexpr tables indexed by row, and makeRow
 * folds them into one StyleDef per row so kStyles is filled at compile time. styleRow maps a style
 * index to a row and sends 16 to the learned style. LearnedStyle owns fixed text buffers for a
 * style built at run time. Its StyleDef's text pointers are aimed at those buffers by link, which
 * the constructor and every copy call after filling the buffers. Setters therefore change the text
 * the pointers see without relinking.
 */
#include "Styles.h"

#include <cstring>

namespace grum
{

namespace
{

// The style table, kept as five tables of sixteen rows each: names, tempo
// hints, swing, shift, cut chance and neighbours; base patterns; fill masks;
// lengths and weights; timbre targets and note palette. Every number is a
// float literal so that each value is the float nearest the written decimal.

// clang-format off
struct Head
{
    const char* name;
    // Copied into StyleDef::bpm, which the header marks as a tempo hint that the conductor
    // ignores.
    std::int32_t bpm;
    float swing;
    float shiftMax;
    float cutChance;
    // Four row indices, each within 0..15 throughout the table below, copied into
    // StyleDef::neighbours for style drift.
    std::int32_t neighbours[4];
};

// Six strings per row, one per lane in the order KICK..STAB; kPatterns and kFillMasks share this
// type.
struct LaneTexts
{
    // Pointers to string literals, which live for the whole program, so copying them into a
    // StyleDef keeps them valid. Their lengths vary: "x...." is five cells and "" is empty, so
    // nothing here fixes a lane at sixteen cells.
    const char* lanes[kNumLanes];   // KICK, HAT, CLICK, PERC, BAS, STAB
};

struct Weights
{
    // Up to four alternative lengths. The zeros fill unused slots and, being below 3, mean no
    // switch.
    std::int32_t hatLengths[4];
    std::int32_t clickLengths[4];
    std::int32_t percLengths[4];
    // Every row's KICK entry is 0.0, in line with the header's rule that mutations never hit the
    // kick.
    float laneWeights[kNumLanes];   // KICK..STAB
    // One weight per mutation kind 0..5. A row can rule a kind out with 0.0, as row 5 does for
    // kind 3.
    float kindWeights[6];           // kinds 0..5
};

struct Timbre
{
    // Becomes timbreDrive. The header derives CLICK M4 as drive * 0.5 + 0.3, so row 9's 0.95 gives
    // 0.775.
    float drive;
    float dub;
    float hat;
    float bass;
    // Eight semitone offsets that form the note-mutation palette. Across the table they run from
    // -2 to 12, and zeros repeat within a row.
    std::int8_t notes[8];
};

// name, bpm, swing, shiftMax, cutChance, neighbours
constexpr Head kHeads[kNumStyles] = {
    /*  0 */ { "LESS IS MORE", 126, 0.1f, 0.2f, 0.0f, { 1, 5, 10, 3 } },
    /*  1 */ { "HYPNOS", 128, 0.3f, 0.15f, 0.5f, { 0, 15, 2, 14 } },
    /*  2 */ { "SPASTIK", 127, 0.0f, 0.15f, 0.25f, { 1, 4, 9, 8 } },
    /*  3 */ { "MINIMAL NATION", 132, 0.2f, 0.1f, 0.1f, { 0, 4, 8, 6 } },
    /*  4 */ { "PURPOSE MAKER", 136, 0.0f, 0.05f, 0.15f, { 3, 8, 9, 2 } },
    /*  5 */ { "DUBKANALEN", 125, 0.0f, 0.05f, 0.0f, { 12, 1, 6, 11 } },
    /*  6 */ { "PERLON SKEV", 124, 0.5f, 0.3f, 0.1f, { 5, 0, 3, 7 } },
    /*  7 */ { "FASFÖRSKJUTNING", 130, 0.0f, 0.05f, 0.0f, { 1, 0, 5, 2 } },
    /*  8 */ { "SVENSK LOOP", 133, 0.15f, 0.1f, 0.15f, { 4, 3, 9, 2 } },
    /*  9 */ { "INDUSTRI", 138, 0.0f, 0.08f, 0.2f, { 4, 13, 2, 7 } },
    /* 10 */ { "LOSING CONTROL", 128, 0.1f, 0.1f, 0.05f, { 0, 3, 1, 15 } },
    /* 11 */ { "DIMMA", 122, 0.0f, 0.05f, 0.0f, { 12, 5, 1, 0 } },
    /* 12 */ { "BERGHAIN DUB", 125, 0.3f, 0.12f, 0.05f, { 5, 11, 3, 6 } },
    /* 13 */ { "BIRMINGHAM", 136, 0.0f, 0.06f, 0.25f, { 9, 4, 8, 2 } },
    /* 14 */ { "SKIVSPELARE", 128, 0.0f, 0.2f, 0.1f, { 7, 1, 0, 10 } },
    /* 15 */ { "ACID MINIMAL", 130, 0.15f, 0.08f, 0.1f, { 1, 10, 3, 13 } },
};

// One short Swedish line per row, naming its swing, hats, percussion and bass.
constexpr const char* kDescriptions[kNumStyles] = {
    /*  0 */ "Lätt sväng, luftiga hattar mellan slagen, femstegs perkussion och gles bas",
    /*  1 */ "Djup sväng, spökhattar på offbeat, tolvstegs klick och hypnotisk gles bas",
    /*  2 */ "Ingen sväng, täta sextondelshattar, nervöst klick och en enda basnot",
    /*  3 */ "Måttlig sväng, spökhattar och öppna hattar, sexstegs perkussion och vandrande bas",
    /*  4 */ "Ingen sväng, öppna hattar på offbeat, trestegs perkussion och drivande bas",
    /*  5 */ "Ingen sväng, öppna hattar på offbeat, glesa slag och ekande dubackord",
    /*  6 */ "Kraftig sväng, spökhattar, niostegs melodisk perkussion och skev bas",
    /*  7 */ "Ingen sväng, femtonstegs hattar och perkussion som glider ur fas",
    /*  8 */ "Lätt sväng, täta hattar med öppna slag, trestegs perkussion och studsande oktavbas",
    /*  9 */ "Ingen sväng, betonade hattar på offbeat, tätt klick och bas på offbeat",
    /* 10 */ "Lätt sväng, glesa spökhattar, inget klick, sjustegs perkussion och synkoperad bas",
    /* 11 */ "Ingen sväng, inga hattar, ingen perkussion, bara kick och ackord i dimman",
    /* 12 */ "Djup sväng, hattar på offbeat, gles perkussion och ekande dubackord",
    /* 13 */ "Ingen sväng, betonade hattar, spökklick, tät perkussion och bas på offbeat",
    /* 14 */ "Ingen sväng, släpande klick och sjuttonstegs perkussion",
    /* 15 */ "Lätt sväng, hattar på offbeat, femstegs perkussion och pladdrig acidbas med oktaver",
};

// Base patterns, KICK, HAT, CLICK, PERC, BAS, STAB.
constexpr LaneTexts kPatterns[kNumStyles] = {
    /*  0 */ { "X...x...x...x...", "..x...x...x..xO.", "...x...x..x.....", "x....", ".x....x....x....", "......x........." },
    /*  1 */ { "X...x...x...x...", "..g...g...g...g.", "x....x...x..", "x.x..", "...x......x.....", "..........g....." },
    /*  2 */ { "X...x...x...x...", "xxxlxxxOxxxlxxxO", "x.xx..x.xx.x.xxx", "x..x...", ".......x........", "................" },
    /*  3 */ { "X...x...x...x...", "g.Og.gO.g.Og.gO.", "....x.......x...", "x..x.x", ".x.o..x..5.x..x.", "......g........." },
    /*  4 */ { "X...x...x...x...", "..O...O...O...O.", "..g...g...g...g.", "xx.", ".x...x...x...x..", "................" },
    /*  5 */ { "X...x...x...x...", "..O...O...O...O.", "....x.......x...", ".x.....x.x.....x", "..x.......x.....", "...x......x....." },
    /*  6 */ { "X...x...x...x...", "..g..g.g..g...g.", "...x.....x....x.", "x.3x..5.7", ".x.3...x.5...x..", "...........g...." },
    /*  7 */ { "X...x...x...x...", "..x...x...x...x", "x..x.x..x...", "x..x.x.", ".x.....x..x.....", "......x........." },
    /*  8 */ { "X...x...x...x...", "x.O.x.O.x.O.x.Ox", "....x.......x.x.", "x..", ".xo..xo..xo..xo.", "......x.....x..." },
    /*  9 */ { "X...x...x...x...", "..X...X...X...X.", "x.x.xxx.x.x.xx.x", "x.x", "..x...x...x...x.", "................" },
    /* 10 */ { "X...x...x...x...", "..g.......g.....", "................", "x......", ".......x.x....x.", "................" },
    /* 11 */ { "X...x...x...x...", "................", "................", "................", "................", "x.......x......." },
    /* 12 */ { "X...x...x...x...", "..x...x...x...x.", "......x.......x.", ".x..x.x.", "..x...x...x.....", "...x.......x...." },
    /* 13 */ { "X...x...x...x...", "..X...X...X...X.", "x.gx.gx.x.gx.gx.", "x.xx.x", "..x...x...x...x.", "................" },
    /* 14 */ { "X...x...x...x...", "..x...x.x.x...x.", "..l...l.l.l...l.", "x..x..x..x..x..x.", ".x.....x.x......", "......x........." },
    /* 15 */ { "X...x...x...x...", "..x...x...x...x.", "....x.......x...", "x....", ".xo..xox.ox..xo.", "................" },
};

// Fill masks in lane order. The KICK mask is empty in every row: the kick is
// never mutated.
constexpr LaneTexts kFillMasks[kNumStyles] = {
    /*  0 */ { "", "..x.x.x.x.x.xxx.", "...x...x..x.x..x", "x.x.x.x.x.x.x.x.", ".x.x..x..x.x.x.x", "...x..x...x...x." },
    /*  1 */ { "", "..x...x...x...x.", "x.xx.x.x.xx.x.x.", "xxxxxxxxxxxxxxxx", ".x.x..x..x.x.x.x", "..........x....." },
    /*  2 */ { "", "xxxxxxxxxxxxxxxx", "xxxxxxxxxxxxxxxx", "x.x.x.x.x.x.x.x.", ".x....x....x....", "................" },
    /*  3 */ { "", "xxx.xxx.xxx.xxx.", "....x...x...x..x", "x.x.x.x.x.x.x.x.", ".xxx.xxx.xxx.xxx", "......x.....x..." },
    /*  4 */ { "", "..x...x...x...x.", "x.x.x.x.x.x.x.x.", "xxxxxxxxxxxxxxxx", ".x.x.x.x.x.x.x.x", "................" },
    /*  5 */ { "", "..x...x...x...x.", "....x.......x...", ".x.x.x.x.x.x.x.x", ".xx..xx..xx..xx.", "..xx..x...xx..x." },
    /*  6 */ { "", "xxxxxxxxxxxxxxxx", "x.xx.xx.xx.xx.xx", "xxxxxxxxxxxxxxxx", ".xxx.xxx.xxx.xxx", "...x.......x...x" },
    /*  7 */ { "", "xxxxxxxxxxxxxxxx", "xxxxxxxxxxxxxxxx", "xxxxxxxxxxxxxxxx", ".x.x.x.x.x.x.x.x", "...x..x...x...x." },
    /*  8 */ { "", "xxxxxxxxxxxxxxxx", "....x...x...x.xx", "xxxxxxxxxxxxxxxx", ".xx..xx..xx..xx.", "...x..x...x.x..." },
    /*  9 */ { "", "..x.x.x.x.x.x.x.", "xxxxxxxxxxxxxxxx", "xxxxxxxxxxxxxxxx", ".xx..xx..xx..xx.", "..x.......x....." },
    /* 10 */ { "", "..x...x...x...x.", "....x.......x...", "x.x.x.x.x.x.x.x.", ".x.x..xx.x.x..xx", "......x........." },
    /* 11 */ { "", "..x...x...x...x.", "", "x...x...x...x...", ".x....x....x....", "x...x...x...x..." },
    /* 12 */ { "", "x.xxx.xxx.xxx.xx", "..x...x...x...xx", "xxxxxxxxxxxxxxxx", ".xx..xx..xx..xx.", "..xx..x...xx..x." },
    /* 13 */ { "", "..x...x...x...x.", "xxxxxxxxxxxxxxxx", "xxxxxxxxxxxxxxxx", "..x...x...x...x.", "" },
    /* 14 */ { "", "..x.x.x.x.x.x.x.", "..x.x.x.x.x.x.x.", "xxxxxxxxxxxxxxxx", ".x.x..x..x.x.x.x", "...x..x...x...x." },
    /* 15 */ { "", "..x.x.x.x.x.x.x.", "....x...x...x..x", "x.x.x.x.x.x.x.x.", ".xxx.xxx.xxx.xxx", "" },
};

// HAT, CLICK and PERC lengths, laneWeights KICK..STAB, kindWeights 0..5
constexpr Weights kWeights[kNumStyles] = {
    /*  0 */ { { 16, 15, 0, 0 }, { 16, 12, 0, 0 }, { 5, 7, 3, 9 }, { 0.0f, 3.0f, 2.5f, 2.5f, 1.2f, 0.6f }, { 1.0f, 2.0f, 1.5f, 1.0f, 1.0f, 0.7f } },
    /*  1 */ { { 16, 0, 0, 0 }, { 12, 16, 10, 0 }, { 5, 12, 7, 0 }, { 0.0f, 1.5f, 3.0f, 3.0f, 0.8f, 0.3f }, { 0.6f, 1.2f, 1.5f, 1.2f, 0.8f, 0.6f } },
    /*  2 */ { { 16, 0, 0, 0 }, { 16, 12, 0, 0 }, { 7, 5, 3, 0 }, { 0.0f, 2.0f, 3.5f, 2.0f, 0.4f, 0.0f }, { 0.8f, 2.0f, 1.5f, 0.5f, 1.5f, 0.3f } },
    /*  3 */ { { 16, 0, 0, 0 }, { 16, 0, 0, 0 }, { 6, 3, 5, 0 }, { 0.0f, 2.5f, 1.5f, 2.0f, 2.0f, 0.4f }, { 0.4f, 1.5f, 1.0f, 0.6f, 1.0f, 1.5f } },
    /*  4 */ { { 16, 0, 0, 0 }, { 16, 0, 0, 0 }, { 3, 6, 5, 0 }, { 0.0f, 1.0f, 1.5f, 3.5f, 1.0f, 0.0f }, { 1.5f, 1.5f, 0.3f, 1.0f, 1.2f, 0.5f } },
    /*  5 */ { { 16, 0, 0, 0 }, { 16, 0, 0, 0 }, { 16, 0, 0, 0 }, { 0.0f, 0.5f, 0.5f, 2.0f, 1.0f, 2.5f }, { 0.3f, 1.0f, 0.8f, 0.0f, 0.8f, 2.5f } },
    /*  6 */ { { 16, 15, 0, 0 }, { 16, 10, 12, 0 }, { 9, 7, 11, 13 }, { 0.0f, 2.0f, 2.0f, 3.0f, 1.5f, 0.3f }, { 0.8f, 1.5f, 2.0f, 1.0f, 1.0f, 1.5f } },
    /*  7 */ { { 15, 16, 17, 0 }, { 12, 10, 14, 0 }, { 7, 5, 9, 11 }, { 0.0f, 2.0f, 2.0f, 2.5f, 1.0f, 0.5f }, { 0.5f, 1.0f, 0.5f, 2.5f, 0.5f, 0.5f } },
    /*  8 */ { { 16, 0, 0, 0 }, { 16, 12, 0, 0 }, { 3, 6, 5, 0 }, { 0.0f, 2.0f, 2.0f, 2.5f, 1.5f, 0.8f }, { 1.2f, 1.5f, 0.8f, 0.8f, 1.0f, 1.0f } },
    /*  9 */ { { 16, 0, 0, 0 }, { 16, 12, 0, 0 }, { 3, 5, 7, 0 }, { 0.0f, 1.5f, 3.0f, 3.0f, 1.0f, 0.2f }, { 1.5f, 1.5f, 1.0f, 1.0f, 1.5f, 0.5f } },
    /* 10 */ { { 16, 0, 0, 0 }, { 16, 0, 0, 0 }, { 7, 5, 9, 0 }, { 0.0f, 1.5f, 1.0f, 1.5f, 2.5f, 0.3f }, { 0.4f, 1.5f, 1.0f, 0.5f, 0.8f, 1.5f } },
    /* 11 */ { { 16, 0, 0, 0 }, { 16, 0, 0, 0 }, { 16, 0, 0, 0 }, { 0.0f, 0.5f, 0.0f, 0.5f, 0.3f, 3.0f }, { 0.0f, 1.0f, 0.5f, 0.0f, 0.5f, 2.5f } },
    /* 12 */ { { 16, 0, 0, 0 }, { 16, 12, 0, 0 }, { 8, 6, 10, 0 }, { 0.0f, 3.0f, 1.0f, 1.5f, 1.0f, 2.0f }, { 0.4f, 2.0f, 1.0f, 0.6f, 0.8f, 2.0f } },
    /* 13 */ { { 16, 0, 0, 0 }, { 16, 12, 0, 0 }, { 6, 3, 5, 0 }, { 0.0f, 0.8f, 2.5f, 3.0f, 0.6f, 0.0f }, { 1.5f, 1.5f, 0.8f, 1.0f, 1.5f, 0.2f } },
    /* 14 */ { { 16, 15, 0, 0 }, { 16, 17, 15, 0 }, { 17, 15, 16, 0 }, { 0.0f, 1.5f, 2.0f, 2.0f, 1.0f, 0.5f }, { 0.5f, 1.0f, 2.0f, 2.0f, 0.5f, 0.5f } },
    /* 15 */ { { 16, 0, 0, 0 }, { 16, 12, 0, 0 }, { 5, 7, 3, 0 }, { 0.0f, 1.0f, 1.0f, 1.5f, 3.5f, 0.0f }, { 0.2f, 2.0f, 1.0f, 0.5f, 0.5f, 3.0f } },
};

// timbreDrive, timbreDub, timbreHat, timbreBass, notes
constexpr Timbre kTimbres[kNumStyles] = {
    /*  0 */ { 0.35f, 0.5f, 0.5f, 0.4f, { 0, 0, 0, 3, 7, 10, 12, -2 } },
    /*  1 */ { 0.2f, 0.7f, 0.35f, 0.4f, { 0, 0, 0, 7, 12, 3, 0, 10 } },
    /*  2 */ { 0.45f, 0.2f, 0.7f, 0.4f, { 0, 0, 0, 0, 12, 0, 0, 0 } },
    /*  3 */ { 0.4f, 0.3f, 0.55f, 0.4f, { 0, 0, 12, 3, 7, 10, 0, -2 } },
    /*  4 */ { 0.6f, 0.2f, 0.75f, 0.4f, { 0, 0, 0, 0, 12, 7, 0, 0 } },
    /*  5 */ { 0.25f, 0.85f, 0.35f, 0.4f, { 0, 0, 0, 3, 7, 10, 0, 0 } },
    /*  6 */ { 0.15f, 0.5f, 0.4f, 0.4f, { 0, 0, 3, 5, 7, 10, 12, -2 } },
    /*  7 */ { 0.3f, 0.5f, 0.5f, 0.4f, { 0, 0, 0, 7, 3, 12, 0, 0 } },
    /*  8 */ { 0.55f, 0.4f, 0.6f, 0.4f, { 0, 0, 12, 0, 7, 10, 3, 0 } },
    /*  9 */ { 0.95f, 0.3f, 0.8f, 0.4f, { 0, 0, 0, 0, 12, 0, 1, 0 } },
    /* 10 */ { 0.15f, 0.3f, 0.3f, 0.8f, { 0, 0, 0, 3, 7, -2, 12, 0 } },
    /* 11 */ { 0.1f, 0.95f, 0.2f, 0.3f, { 0, 0, 0, 0, 7, 0, 0, 0 } },
    /* 12 */ { 0.2f, 0.75f, 0.45f, 0.4f, { 0, 0, 0, 3, 7, 10, 0, 0 } },
    /* 13 */ { 0.9f, 0.2f, 0.8f, 0.3f, { 0, 0, 0, 0, 12, 1, 0, 0 } },
    /* 14 */ { 0.3f, 0.4f, 0.5f, 0.4f, { 0, 0, 0, 7, 3, 12, 0, 0 } },
    /* 15 */ { 0.55f, 0.2f, 0.5f, 0.9f, { 0, 0, 12, 3, 7, 10, -2, 12 } },
};

// Assembles row i from the five tables at the same index. Being constexpr, it lets kStyles be
// constant-initialised. i must be 0..15, because the tables are indexed without a check.
constexpr StyleDef makeRow (int i)
{
    // Zero-initialised first, as a constexpr local must be before use; every field is then
    // overwritten below.
    StyleDef s {};
    s.name = kHeads[i].name;
    s.description = kDescriptions[i];
    s.bpm = kHeads[i].bpm;
    s.swing = kHeads[i].swing;
    s.shiftMax = kHeads[i].shiftMax;
    for (int lane = 0; lane < kNumLanes; ++lane)
    {
        // Only the pointers are copied, so the row shares the literals with the tables instead of
        // holding its own text.
        s.patterns[lane] = kPatterns[i].lanes[lane];
        s.fillMasks[lane] = kFillMasks[i].lanes[lane];
        s.laneWeights[lane] = kWeights[i].laneWeights[lane];
    }
    for (int j = 0; j < 4; ++j)
    {
        // altLengths rows follow HAT, CLICK, PERC, which are lanes 1..3; they are not indexed by
        // lane number.
        s.altLengths[0][j] = kWeights[i].hatLengths[j];
        s.altLengths[1][j] = kWeights[i].clickLengths[j];
        s.altLengths[2][j] = kWeights[i].percLengths[j];
        // Shares the 0..3 loop with the lengths because both arrays have four entries.
        s.neighbours[j] = kHeads[i].neighbours[j];
    }
    for (int k = 0; k < 6; ++k)
        s.kindWeights[k] = kWeights[i].kindWeights[k];
    s.cutChance = kHeads[i].cutChance;
    s.timbreDrive = kTimbres[i].drive;
    s.timbreDub = kTimbres[i].dub;
    s.timbreHat = kTimbres[i].hat;
    s.timbreBass = kTimbres[i].bass;
    for (int k = 0; k < 8; ++k)
        s.notes[k] = kTimbres[i].notes[k];
    return s;
}

} // namespace

// Constant-initialised from the tables above (makeRow is constexpr), so no
// static initialisation order can ever see a half-filled row.
const StyleDef kStyles[kNumStyles] = {
    makeRow (0),  makeRow (1),  makeRow (2),  makeRow (3),
    makeRow (4),  makeRow (5),  makeRow (6),  makeRow (7),
    makeRow (8),  makeRow (9),  makeRow (10), makeRow (11),
    makeRow (12), makeRow (13), makeRow (14), makeRow (15),
};
// clang-format on

const StyleDef& styleRow (int style, const StyleDef* learned) noexcept
{
    // When style is 16 but no learned style exists, this returns row 0 instead of dereferencing
    // null, so callers always get a valid reference.
    if (style == kLearnedStyle)
        return learned != nullptr ? *learned : kStyles[0];
    // The mask keeps any other index inside the table: 17 gives row 1, and -1 gives row 15 because
    // -1 & 15 is 15 in two's complement.
    return kStyles[style & 15];
}

//==============================================================================
namespace
{
// Copies at most capacity - 1 bytes of text and zero-fills the rest, so out always ends in at
// least one zero byte; capacity must be at least 1. Example: capacity 34 with a 40-character text
// copies 33 characters and sets out[33] to 0. A null text leaves all 34 bytes zero.
void copyText (char* out, int capacity, const char* text) noexcept
{
    int n = 0;
    if (text != nullptr)
        while (n < capacity - 1 && text[n] != '\0')
        {
            out[n] = text[n];
            ++n;
        }
    // The whole tail is cleared, not just one terminator, so no bytes of an earlier, longer text
    // remain for the memcpy in operator= to carry along.
    std::memset (out + n, 0, (std::size_t) (capacity - n));
}
} // namespace

// The member declarations zero every buffer and def before the body runs, so only the name needs
// setting here.
LearnedStyle::LearnedStyle() noexcept
{
    copyText (name, kNameBytes, "L\xc3\x84RD");
    // Aims def's text pointers at this object's buffers. Without this call they would stay null
    // after def {}.
    link();
}

// Member initialisers zero everything first; operator= then copies and relinks, so copying and
// assignment share one path.
LearnedStyle::LearnedStyle (const LearnedStyle& other) noexcept
{
    *this = other;
}

LearnedStyle& LearnedStyle::operator= (const LearnedStyle& other) noexcept
{
    if (this == &other)
        return *this; // memcpy onto itself is undefined
    // Whole buffers are copied, terminators and zero tails included, so the copy's texts match the
    // source byte for byte.
    std::memcpy (patternText, other.patternText, sizeof (patternText));
    std::memcpy (fillMaskText, other.fillMaskText, sizeof (fillMaskText));
    std::memcpy (name, other.name, sizeof (name));
    std::memcpy (origin, other.origin, sizeof (origin));
    // Copies the numbers but also other's text pointers, which still point into other until link
    // runs.
    def = other.def;
    // This must follow def = other.def. In the reverse order the copy's pointers would stay inside
    // other and dangle once other is destroyed.
    link();
    return *this;
}

void LearnedStyle::setPattern (int lane, const char* text) noexcept
{
    // An out-of-range lane is ignored. No relink is needed, because def.patterns[lane] already
    // points at this buffer.
    if (lane >= 0 && lane < kNumLanes)
        copyText (patternText[lane], kTextBytes, text);
}

void LearnedStyle::setFillMask (int lane, const char* text) noexcept
{
    // Same bounds rule as setPattern; def.fillMasks[lane] already points at this buffer.
    if (lane >= 0 && lane < kNumLanes)
        copyText (fillMaskText[lane], kTextBytes, text);
}

// The name buffer becomes def.name through link, so a new name shows at once.
void LearnedStyle::setName (const char* text) noexcept { copyText (name, kNameBytes, text); }
// The origin buffer becomes def.description through link.
void LearnedStyle::setOrigin (const char* text) noexcept { copyText (origin, kOriginBytes, text); }

// Sets only the text pointers. The numeric fields of def keep whatever values they already hold,
// whether zero from construction or copied by operator=.
void LearnedStyle::link() noexcept
{
    def.name = name;
    // The description points at the origin buffer, so the header line shown for the learned style
    // is its origin text.
    def.description = origin;
    for (int lane = 0; lane < kNumLanes; ++lane)
    {
        def.patterns[lane] = patternText[lane];
        def.fillMasks[lane] = fillMaskText[lane];
    }
}

} // namespace grum
