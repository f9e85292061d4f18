/*
 * Finds the installed plug-ins once, on a low-priority thread with formats of its own, and sorts
 * them into instrument and effect lists kept under a mutex. start() runs the scan once; run()
 * fills both lists, sets done and signals finished; list() copies a list under the lock, and
 * waitUntilReady() blocks on finished.
 */
#include "host/PluginScan.h"

#include "host/PluginDiscovery.h"

PluginScan::PluginScan() : juce::Thread ("GRUM plug-in scan")
{
}

PluginScan::~PluginScan()
{
    // A VST3 module being opened cannot be interrupted: wait for that one.
    stopThread (10000);
}

void PluginScan::start()
{
    // The exchange makes any later call return at once, even from another thread.
    if (started.exchange (true))
        return;
    finished.reset();
    // When the thread cannot start, done is still set and finished signalled, so waiters do not
    // block; the lists stay empty.
    if (! startThread (juce::Thread::Priority::low))
    {
        done.store (true, std::memory_order_release);
        finished.signal();
    }
}

bool PluginScan::waitUntilReady (int milliseconds) const
{
    // ready() is asked again after the wait because a stopped scan signals finished without
    // setting done.
    return ready() || (started.load() && finished.wait (milliseconds) && ready());
}

juce::Array<juce::PluginDescription> PluginScan::list (bool wantEffects) const
{
    const std::lock_guard<std::mutex> hold (lists);
    return wantEffects ? effects : instruments;
}

juce::String PluginScan::makerOf (const juce::PluginDescription& d)
{
    return d.manufacturerName.trim();
}

juce::Array<juce::PluginDescription> PluginScan::arrange (const juce::Array<juce::PluginDescription>& found, bool wantEffects)
{
    juce::Array<juce::PluginDescription> kind;
    for (const auto& d : found)
        if (d.isInstrument != wantEffects && ! PluginDiscovery::isOwn (d))
            kind.add (d);
    // Makers with no name come last.
    std::stable_sort (kind.begin(), kind.end(), [] (const auto& a, const auto& b) {
        const auto ma = makerOf (a), mb = makerOf (b);
        // With makers "" and "Acme", only mb is not empty, so "Acme" sorts first.
        if (ma.isEmpty() != mb.isEmpty())
            return mb.isEmpty();
        if (const int c = ma.compareIgnoreCase (mb); c != 0)
            return c < 0;
        if (const int c = a.name.compareNatural (b.name); c != 0)
            return c < 0;
        return a.pluginFormatName < b.pluginFormatName;
    });
    return kind;
}

void PluginScan::run()
{
    juce::Array<juce::PluginDescription> found;
    {
        // Formats of the scan's own, made and dropped on this thread.
        auto formats = PluginDiscovery::makeFormats();
        found = PluginDiscovery::installed (*formats, false, [this] { return ! threadShouldExit(); });
    }
    // A stopped scan publishes nothing, so ready() stays false.
    if (! threadShouldExit())
    {
        auto i = arrange (found, false), e = arrange (found, true);
        const std::lock_guard<std::mutex> hold (lists);
        instruments.swapWith (i);
        effects.swapWith (e);
        done.store (true, std::memory_order_release);
    }
    finished.signal();
}
