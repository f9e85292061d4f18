#pragma once

// One saved-state input through a processor, with the checks that make a
// restore sound: no crash (the sanitizers watch), every parameter finite and
// inside its range, and a restore that holds — the state saved after it,
// restored and saved again, is the same document. The corpus replay test
// and the fuzz loop both run every input through this.

#include "PluginProcessor.h"

#include <cmath>
#include <string>

namespace grum::statecheck
{

inline std::string checkInput (GrumProcessor& processor, const void* data, int size)
{
    processor.setStateInformation (data, size);

    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        const float v = ranged->convertFrom0to1 (ranged->getValue());
        const auto& range = ranged->getNormalisableRange();
        if (! std::isfinite (v) || v < range.start || v > range.end)
            return "parameter " + ranged->getParameterID().toStdString() + " holds " + std::to_string (v);
    }

    juce::MemoryBlock first, second;
    processor.getStateInformation (first);
    processor.setStateInformation (first.getData(), (int) first.getSize());
    processor.getStateInformation (second);
    if (first != second)
        return "a restored state does not hold: saving it again gives another document";
    return {};
}

} // namespace grum::statecheck
