// The stand-alone application: the framework's plug-in window and audio
// set-up, with what a Linux musician needs around it. A JACK server that
// answers is preferred to ALSA until the user picks a device; without a
// display the app says so in one line instead of failing inside the window
// system; --play starts the clock at once.

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <cstdio>
#include <cstring>
#include <dlfcn.h>

namespace
{
const char* const kUsage = "usage: GRUM [--play]\n"
                           "  --play   start playing at once (SPELA on)\n"
                           "Audio goes to a running JACK server when there is one, otherwise to ALSA;\n"
                           "Options > Audio/MIDI Settings chooses another device, remembered from then on.\n";

// Whether an X display can be opened, asked of the X library the framework
// would load, before anything of the framework's window system starts.
bool displayReachable()
{
    void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (x11 == nullptr)
        return false;
    using Open = void* (*) (const char*);
    using Close = int (*) (void*);
    auto open = reinterpret_cast<Open> (dlsym (x11, "XOpenDisplay"));
    auto close = reinterpret_cast<Close> (dlsym (x11, "XCloseDisplay"));
    bool reachable = false;
    if (open != nullptr && close != nullptr)
        if (void* display = open (nullptr))
        {
            reachable = true;
            close (display);
        }
    dlclose (x11);
    return reachable;
}

class GrumStandaloneApp final : public juce::JUCEApplication
{
public:
    GrumStandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
        options.folderName = "~/.config";
        properties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String& commandLine) override
    {
        auto* settings = properties.getUserSettings();
        const bool deviceChosen = settings->getXmlValue ("audioSetup") != nullptr;
        window = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(), juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            settings, false);
        if (! deviceChosen)
            preferJack();
        if (commandLine.contains ("--play"))
            startPlaying();
        window->setVisible (true);
    }

    void shutdown() override
    {
        window = nullptr;
        properties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();
        // An open dialog closes first; ask again once it has.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        else
            quit();
    }

private:
    void preferJack()
    {
        auto& devices = window->getDeviceManager();
        for (auto* type : devices.getAvailableDeviceTypes())
            if (type->getTypeName() == "JACK")
            {
                type->scanForDevices();
                if (! type->getDeviceNames (false).isEmpty() && devices.getCurrentAudioDeviceType() != "JACK")
                    devices.setCurrentAudioDeviceType ("JACK", true);
            }
    }

    void startPlaying()
    {
        for (auto* p : window->getAudioProcessor()->getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p); withId != nullptr && withId->paramID == "spela")
                withId->setValueNotifyingHost (1.0f);
    }

    juce::ApplicationProperties properties;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new GrumStandaloneApp();
}

int main (int argc, char* argv[])
{
    // The framework's window system would fail on its first window without
    // a display, --help included: say so and stop.
    if (! displayReachable())
    {
        std::fputs ("GRUM: no display to open a window on (is DISPLAY set?); the stand-alone app needs one.\n", stderr);
        return 1;
    }
    for (int i = 1; i < argc; ++i)
        if (std::strcmp (argv[i], "--help") == 0 || std::strcmp (argv[i], "-h") == 0)
        {
            std::fputs (kUsage, stdout);
            return 0;
        }
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
