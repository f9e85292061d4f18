/*
 * Builds the snapshot in a fixed order. An offline host renders the song with the requested
 * parameters, and the language choice is written to a settings file. Then a real editor is opened
 * on the host's processor and drawn into an image. Each failure ends the call with an empty image
 * and a message in error. compareImages stands apart from the rest and measures how far two such
 * pictures differ, pixel by pixel.
 */
#include "ui/EditorSnapshot.h"

#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "lanes/OfflineHost.h"
#include "ui/Look.h"
#include "ui/Sprak.h"

#include <cmath>
#include <cstdlib>
#include <functional>

namespace ui
{

juce::Image snapshot (const SnapshotOptions& o, juce::String& error)
{
    // Cleared first so that a successful call never leaves an earlier message behind.
    error = {};
    constexpr double rate = 48000.0, tempo = 126.0;
    grum::OfflineHost host (rate, 512);
    // Only the processor's state matters here, so nothing the render produces is collected.
    host.collectAudio = host.collectEvents = host.collectMidi = false;
    // The seed is set before the caller's sets, so a "seed" entry in sets overrides o.seed.
    if (auto problem = host.set ("seed", (float) o.seed); problem.isNotEmpty())
    {
        error = problem;
        return {};
    }
    for (const auto& [id, value] : o.sets)
        if (auto problem = host.set (id, value); problem.isNotEmpty())
        {
            error = problem;
            return {};
        }
    host.playHead().setTempo (tempo);
    host.playHead().seek (0.0);
    // The render below assumes four beats per bar. With 16 bars at 126 BPM and 48 kHz, 64 beats
    // last 30.476 s, ceil gives 1,462,858 samples, and the render stops 2048 samples (four
    // 512-sample blocks) earlier, at 1,460,810.
    host.playHead().setPlaying (true);
    // Stops a few blocks short of the bar line, still playing, so the picture
    // shows bar `bars` running.
    host.render ((std::int64_t) std::ceil ((double) o.bars * 4.0 * 60.0 / tempo * rate) - 2048);

    if (! o.settingsFolder.createDirectory())
    {
        error = "cannot create " + o.settingsFolder.getFullPathName();
        return {};
    }
    // Must come before the editor is built, since the editor reads the language from this folder.
    // The properties file is saved inside the block below.
    sprak::setInstallningsmapp (o.settingsFolder);
    {
        juce::PropertiesFile file (sprak::installningsfil(), sprak::installningar());
        file.setValue ("sprak", o.english ? "en" : "sv");
        if (! file.saveIfNeeded())
        {
            error = "cannot write " + sprak::installningsfil().getFullPathName();
            return {};
        }
    }

    GrumEditor editor (host.processor());
    // The dice show a random face from the shared generator, which cannot be
    // seeded; faces from a generator of our own make the picture repeatable.
    juce::Random faces (1);
    std::function<void (juce::Component&)> fixFaces = [&faces, &fixFaces] (juce::Component& c) {
        if (auto* die = dynamic_cast<DiceButton*> (&c))
            die->face = faces.nextInt (6) + 1;
        for (auto* child : c.getChildren())
            fixFaces (*child);
    };
    // Walks the whole component tree, so every die, including those inside lane panels, takes the
    // next face from seed 1.
    fixFaces (editor);
    editor.panel().showTab (o.tab);
    // Brings the panel's shown frame up to the rendered state before drawing.
    editor.panel().refresh();
    // A press at (20, 20) lands in the panel's logo area, which starts 14 pixels in, so the about
    // card opens as it would for a user's click.
    if (o.about)
        editor.panel().mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 20.0f, 20.0f },
                                                    {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &editor.panel(), &editor.panel(),
                                                    juce::Time(), { 20.0f, 20.0f }, juce::Time(), 1, false));
    // Rendered at scale 1 over the editor's local bounds, with child components included.
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
}

ImageDifference compareImages (const juce::Image& a, const juce::Image& b, int threshold, juce::Rectangle<int> ignore)
{
    ImageDifference d;
    // Invalid or differently sized images keep the defaults, 255 and 1.0, the largest difference.
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
        return d;
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
    double sum = 0.0;
    std::int64_t over = 0, counted = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            if (ignore.contains (x, y))
                continue;
            const auto ca = pa.getPixelColour (x, y), cb = pb.getPixelColour (x, y);
            const int dr = std::abs ((int) ca.getRed() - (int) cb.getRed());
            const int dg = std::abs ((int) ca.getGreen() - (int) cb.getGreen());
            const int db = std::abs ((int) ca.getBlue() - (int) cb.getBlue());
            // Takes the mean of the three channel differences per pixel; alpha is not compared.
            sum += (dr + dg + db) / 3.0;
            // A pixel counts as over when any one channel differs by more than threshold.
            over += juce::jmax (dr, dg, db) > threshold ? 1 : 0;
            ++counted;
        }
    if (counted > 0)
    {
        d.meanAbsolute = sum / (double) counted;
        d.shareOver = (double) over / (double) counted;
    }
    else
        d = { 0.0, 0.0 };
    return d;
}

} // namespace ui
