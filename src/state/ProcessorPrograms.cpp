// The plug-in's programs: the factory songs, each applied as a new idea.
// Message thread.

#include "PluginProcessor.h"

#include "conductor/FactorySongs.h"

#include <string>

int GrumProcessor::getNumPrograms()
{
    return grum::kNumFactorySongs;
}

int GrumProcessor::getCurrentProgram()
{
    return program;
}

const juce::String GrumProcessor::getProgramName (int index)
{
    if (index < 0 || index >= grum::kNumFactorySongs)
        return {};
    return juce::String::fromUTF8 (grum::kFactorySongs[index].name);
}

GrumProcessor::Idea GrumProcessor::factorySongIdea (int index) const
{
    const auto& song = grum::kFactorySongs[juce::jlimit (0, grum::kNumFactorySongs - 1, index)];
    Idea idea;
    idea.seed = song.seed;
    idea.style = song.stil;
    idea.kit = song.kit;
    idea.root = song.rot;
    idea.swing = song.svang;
    // A whole song: the effects, sends and lanes start from their defaults.
    for (const auto& id : grum::ideaParamIds())
        if (auto* p = tree.getParameter (id))
        {
            float value = p->convertFrom0to1 (p->getDefaultValue());
            for (const auto& setting : song.settings)
                if (setting.id != nullptr && id == setting.id)
                    value = setting.value;
            idea.params.emplace_back (id, value);
        }
    return idea;
}

void GrumProcessor::setCurrentProgram (int index)
{
    if (index < 0 || index >= grum::kNumFactorySongs)
        return;
    // Kept as the idea it was: the arrow comes back to it.
    if (ideas.empty())
        resetIdeas();
    ideas[(size_t) ideaIndex] = captureIdea();
    ideas.push_back (factorySongIdea (index));
    ideaIndex = (int) ideas.size() - 1;
    program = index;
    applyIdea (ideas.back());
    updateHostDisplay (ChangeDetails().withProgramChanged (true));
}
