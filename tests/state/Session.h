#pragma once

// A producer's session with every part the saved state carries: moved
// parameters, track sources (the classic synth, a library sample, the GRUM
// synth), a learned style that plays, and two pins whose steps have chances
// and shifts off any rounding grid.

#include "PluginProcessor.h"
#include "conductor/Conductor.h"
#include "midi/StyleLearner.h"

#include <vector>

namespace grum::testsession
{

inline void setPlain (GrumProcessor& p, const char* id, float plain)
{
    auto* param = p.parameters().getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

inline LearnedStyle learnedForTest()
{
    LearnedStyle s;
    s.setName ("L\xc3\x84RD: TESTLOOP");
    s.setOrigin ("L\xc3\xa4rd ur 1 MIDI-fil: testloop");
    const char* patterns[kNumLanes] = { "X...x...x...x...", "..x.O...g.x...O.", "....x.......x..x", "x..x..x..5.",
                                        ".x.3..x..o.x..7.", "......x...x....." };
    const char* masks[kNumLanes] = { "", "xxxxxxxxxxxxxxxx", "....x...x...x..x", "x.x.x.x.x.x", ".xxx.xxx.xxx.xxx",
                                     "...x..x...x...x." };
    for (int lane = 0; lane < kNumLanes; ++lane)
    {
        s.setPattern (lane, patterns[lane]);
        s.setFillMask (lane, masks[lane]);
    }
    s.def.swing = 0.23f;
    s.def.shiftMax = 0.13f;
    s.def.bpm = 124;
    const float weights[kNumLanes] = { 0.0f, 2.3f, 1.7f, 2.9f, 1.1f, 0.4f };
    std::copy (weights, weights + kNumLanes, s.def.laneWeights);
    const std::int8_t notes[8] = { 0, 0, 0, 3, 7, 10, 12, -2 };
    std::copy (notes, notes + 8, s.def.notes);
    completeLearnedStyle (s);
    return s;
}

// Two pins taken from the song's own bars, with a few steps made uncertain
// and laid back by amounts no rounding grid holds.
inline std::vector<Pin> pinsForTest (int seed)
{
    Conductor c;
    Settings s;
    s.seed = seed;
    std::vector<Pin> pins;
    for (std::int64_t bar : { 9, 25 })
    {
        Pin p;
        p.bar = bar;
        const BarState& st = c.stateForBar (bar - 1, s);
        for (int lane = 0; lane < kNumLanes; ++lane)
            p.lanes[lane] = st.lanes[lane];
        p.lanes[HAT].steps[2].on = true;
        p.lanes[HAT].steps[2].chance = 0.7312f;
        p.lanes[HAT].steps[2].shift = 0.0537f;
        p.lanes[PERC].steps[0].on = true;
        p.lanes[PERC].steps[0].chance = 0.4449f;
        pins.push_back (p);
    }
    return pins;
}

inline void build (GrumProcessor& p)
{
    setPlain (p, "seed", 777.0f);
    setPlain (p, "stil", 17.0f); // LÄRD (MIDI)
    setPlain (p, "kaos", 0.61f);
    setPlain (p, "svang", 0.27f);
    setPlain (p, "rot", 2.0f);
    setPlain (p, "b5mal", 2.0f); // a Ton lane on PERC
    setPlain (p, "b5spar", 3.0f);
    setPlain (p, "b5djup", -0.55f);
    setPlain (p, "lvl2", 1.2f);
    setPlain (p, "eko4", 0.31f);
    p.setLaneSource (HAT, "synt");
    p.setLaneSource (CLICK, "P14_Clave");
    p.setLaneSource (PERC, "grum:3:17");
    p.setLaneSource (BAS, "B06_FM_Bass_F");
    p.setLearnedStyle (learnedForTest());
    const auto pins = pinsForTest (777);
    p.pinList().lock();
    p.pinList().assign (pins.data(), (int) pins.size());
    p.pinList().unlock();
}

} // namespace grum::testsession
