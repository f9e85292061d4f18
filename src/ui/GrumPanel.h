#pragma once

// The main panel: header, arc strip, track strip, the three tabs (DIRIGENT,
// BANOR, STÖK) and the status line, refreshed from the processor's published
// values every 33 ms. Message thread only. It keeps nothing that must survive
// it: the editor rebuilds it from scratch after a language switch.

#include "DisplayValues.h"
#include "ui/AboutOverlay.h"
#include "ui/BanaPanel.h"
#include "ui/LookAhead.h"
#include "ui/Look.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class GrumProcessor;

// The display name of a style: a built-in style's name (0-15), otherwise the
// learned style's name, or "LÄRD" translated when it has none. Untranslated
// built-in names: the callers translate. Message thread only (one static text).
const juce::String& styleNameOf (int style, const juce::String& learnedName);

class GrumPanel : public juce::Component,
                  public juce::TooltipClient,
                  private juce::Timer
{
public:
    static constexpr int kWidth = 1260, kHeight = 820;
    // The header's style description may be narrowed this far to fit its line.
    static constexpr float kNarrowestDescription = 0.78f;
    enum Tab
    {
        dirigent = 0,
        banor = 1,
        stok = 2
    };

    explicit GrumPanel (GrumProcessor&);
    ~GrumPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    // The header's style description, whole, while the mouse is over it (the
    // line may be too long for its place); nothing elsewhere.
    juce::String getTooltip() override;
    juce::String tooltipAt (juce::Point<int> position) const;

    void showTab (int tab);
    int currentTab() const noexcept { return tab; }
    // Replaces the status text (shown in cyan until the next call).
    void setStatus (const juce::String& text);
    const juce::String& status() const noexcept { return statusText; }
    // Brings the track strip's texts, colours, tooltips and enabled states up
    // to date with the processor's sounds and hosted plug-ins.
    void refreshSlots();

    //==========================================================================
    // The track strip: per track a LÅS toggle, EKO and NIV knobs, the sound
    // button, a die (trackDice), the FX button, VISA and M1-M4.
    struct StripRow
    {
        juce::TextButton las, sound, fx, visa;
        Knob niv, eko;
        std::array<juce::TextButton, 4> macros;
    };
    StripRow& strip (int t) noexcept { return stripRows[(size_t) juce::jlimit (0, 5, t)]; }
    DiceButton& trackDie (int t) noexcept { return *trackDice[(size_t) juce::jlimit (0, 5, t)]; }
    juce::Rectangle<int> rowArea (int t) const noexcept { return rows[(size_t) juce::jlimit (0, 5, t)]; }
    juce::Rectangle<int> activityArea (int t) const noexcept { return activity[(size_t) juce::jlimit (0, 5, t)]; }

    // The strip's menus and actions (PluginMenus.cpp). Message thread. Each
    // menu is built by one function and answered by another, so that the
    // menu and its outcome can be checked on their own.
    void slotMenu (int track);
    void fxMenu (int track);
    void macroClicked (int track, int macro);
    void dieClicked (int track);
    juce::PopupMenu buildSlotMenu (int track, const juce::StringArray& sampleNames);
    void slotMenuResult (int track, int id, const juce::StringArray& sampleNames);
    juce::PopupMenu buildFxMenu (int track);
    void fxMenuResult (int track, int id);
    juce::PopupMenu buildMacroMenu (int track, int macro);
    void macroMenuResult (int track, int macro, int id);
    // Appends the favourites, sibling and installed submenus of the slot kind
    // (starting the search for installed plug-ins if it has not run).
    void addPluginItems (juce::PopupMenu& menu, bool effect);
    // Performs the ids both menus share (favourites, siblings, installed
    // plug-ins, nudge, randomise, undo, auto-link); false for any other id.
    bool handlePluginItem (int track, bool effect, int id);
    // Loads the plug-in a file or bundle holds into the track's slot and
    // reports; a file with several of the kind asks which, in a menu.
    void loadPlugin (int track, bool effect, const juce::File& file);

    // One 33 ms tick: reads the published values and invalidates only the
    // areas whose drawing changed. Returns how many areas it invalidated, so
    // that a tick that changes nothing can be seen to repaint nothing.
    int refresh();
    // The areas the last refresh invalidated.
    const juce::RectangleList<int>& lastInvalidated() const noexcept { return invalidatedAreas; }

    // Layout, as resized computed it.
    juce::Rectangle<int> headerArea() const noexcept { return header; }
    juce::Rectangle<int> logoArea() const noexcept { return logo; }
    juce::Rectangle<int> arcStripArea() const noexcept { return arcStrip; }
    juce::Rectangle<int> trackArea() const noexcept { return tracks; }
    juce::Rectangle<int> bottomArea() const noexcept { return bottom; }
    juce::Rectangle<int> statusArea() const noexcept { return statusLine; }
    juce::Rectangle<int> contentArea() const noexcept { return content; }
    juce::Rectangle<int> cpuMeterArea() const noexcept;
    const grum::LookAhead& lookAhead() const noexcept { return ahead; }

    // The read-outs' texts as the header and the arc strip draw them now.
    struct ReadOut
    {
        juce::String phase;     // the phase, or "VÄNTAR PÅ PLAY" while stopped
        juce::String barAndKey; // "TAKT 17   ROT Gm"
        juce::String style, kit;
        juce::String description; // a built-in style's line with its tempo; empty for the learned style
        juce::String arc, mixing, density, nextDrop;
    };
    ReadOut readOut() const;

    // The controls, for the editor's tests and the snapshot tool.
    struct KnobControl
    {
        Knob* knob;
        const char* id;
    };
    std::vector<KnobControl> knobs();
    struct ComboControl
    {
        juce::ComboBox* box;
        const char* id;
    };
    std::vector<ComboControl> combos();
    struct ToggleControl
    {
        juce::TextButton* button;
        const char* id;
    };
    std::vector<ToggleControl> toggles();
    juce::TextButton& tabButton (int i) { return *tabButtons[(size_t) juce::jlimit (0, 2, i)]; }
    juce::TextButton& undoButton() noexcept { return angra; }
    juce::TextButton& previousIdeaButton() noexcept { return forra; }
    juce::TextButton& nextIdeaButton() noexcept { return nasta; }
    juce::TextButton& slumpaBanorButton() noexcept { return slumpaBanor; }
    BanaPanel& banaPanel (int lane) { return *banaPanels[(size_t) juce::jlimit (0, 7, lane)]; }
    juce::Button& seedDiceButton() noexcept { return seedDie; }
    juce::Button& kitDiceButton() noexcept { return kitDie; }
    juce::TextButton& newIdeaButton() noexcept { return nyIde; }
    juce::TextButton& similarIdeaButton() noexcept { return liknande; }
    juce::TextButton& sparkButton() noexcept { return gnista; }
    juce::TextButton& pinButton() noexcept { return gilla; }
    juce::TextButton& learnMidiButton() noexcept { return larMidi; }
    juce::TextButton& exportMidiButton() noexcept { return exportMidi; }
    AboutOverlay& about() noexcept { return aboutOverlay; }
    bool isStandalone() const noexcept { return standalone; }

    //==========================================================================
    // Menus and file dialogs. Every popup menu and file chooser the panel
    // opens goes through these two, so that they open asynchronously in one
    // way, a newer dialog replaces an older one, and the answers can also be
    // given by code (tests, tools) instead of a user.
    void showMenu (juce::PopupMenu menu, juce::Component& target, std::function<void (int)> onResult);
    // flags: juce::FileBrowserComponent flags. onChosen receives the chosen
    // files; a cancelled dialog calls nothing.
    void openChooser (const juce::String& title, const juce::File& start, const juce::String& patterns,
                      int chooserFlags, std::function<void (const juce::Array<juce::File>&)> onChosen);

    // With prompts held, showMenu and openChooser put their menu or dialog
    // here instead of on screen, where it waits for answerMenu/answerChooser.
    struct PendingMenu
    {
        juce::PopupMenu menu;
        juce::Component* target = nullptr;
        std::function<void (int)> onResult;
    };
    struct PendingChooser
    {
        juce::String title, patterns;
        juce::File start;
        int flags = 0;
        std::function<void (const juce::Array<juce::File>&)> onChosen;
    };
    void holdPrompts (bool hold) noexcept { holdingPrompts = hold; }
    const PendingMenu* pendingMenu() const noexcept { return heldMenu.onResult ? &heldMenu : nullptr; }
    const PendingChooser* pendingChooser() const noexcept { return heldChooser.onChosen ? &heldChooser : nullptr; }
    // Answers the held menu with an item id (0 = dismissed); false when none waits.
    bool answerMenu (int id);
    // Answers the held dialog (an empty list = cancelled); false when none waits.
    bool answerChooser (const juce::Array<juce::File>& files);

    // The bar counts the export offers, in menu order (items 1-6).
    static constexpr int kExportBars[6] = { 64, 128, 256, 512, 1024, 2048 };

private:
    void timerCallback() override;

    // Loads a chosen plug-in and reports it as shownName (PluginMenus.cpp).
    void loadPlugin (int track, bool effect, const juce::PluginDescription& chosen, const juce::String& shownName);
    // Loads a listed plug-in (a favourite, an installed one) and reports.
    void loadDescription (int track, bool effect, const juce::PluginDescription& description);

    // The action buttons' clicks (GrumPanelActions.cpp).
    void wireActions();
    void setAsGesture (const char* id, float plainValue);
    void updateIdeaButtons();
    void learnMidi();
    void chooseExportLength();
    void chooseExportFile (int bars);
    void exportTo (juce::File file, int bars, bool askedToReplace);

    // Everything the header, the arc strip and the track strip draw, read
    // once per tick; equal values draw equal pixels.
    struct Frame
    {
        grum::DisplayValues v {};
        int kit = 0;
        int cpuPercent = 0;
        int cpuWidth = 0;
        int energyWidth = 0;
        juce::String learnedName; // the learned style's own name, "" when none
    };
    Frame readFrame() const;
    grum::Settings songSettings() const;

    void paintHeader (juce::Graphics&, juce::Rectangle<int> area);
    void paintArcStrip (juce::Graphics&, juce::Rectangle<int> area);
    void paintTracks (juce::Graphics&);
    void paintBottom (juce::Graphics&);

    // The header's three live parts, compared and repainted on their own so
    // that a moving CPU meter does not redraw the style line.
    bool sameStyleLine (const Frame& a, const Frame& b) const noexcept;
    bool sameMeters (const Frame& a, const Frame& b) const noexcept;
    bool samePhase (const Frame& a, const Frame& b) const noexcept;
    bool sameArcStrip (const Frame& a, const Frame& b) const noexcept;
    bool sameTrack (const Frame& a, const Frame& b, int t, float flashA, float flashB) const noexcept;

    void layoutDirigent();
    void setUpStrip();
    void layoutStripRow (int t, juce::Rectangle<int> row);
    bool learnPending();
    void layoutStok();
    void setUp (juce::TextButton&, const char* text, const char* tooltip);
    void setUpToggle (juce::TextButton&, const char* text, const char* tooltip, const char* id);
    void setUpCombo (juce::ComboBox&, const char* id, const char* tooltip);

    GrumProcessor& processor;
    GrumLnF lnf;
    juce::TooltipWindow tooltips { this, 600 };

    Knob seed, kaos, energi, svang, pump, volym, tempo;
    DiceButton seedDie;
    juce::ComboBox stil, fras, langd, rot, kanaler, kit;
    DiceButton kitDie;
    juce::TextButton nyIde, liknande, forra, nasta, gnista;
    std::array<std::unique_ptr<DiceButton>, 6> trackDice;
    std::array<StripRow, 6> stripRows;
    int lastKit = -2;
    juce::TextButton autoEnergi, spela, midiUt, evighet, stilVandring, tonVandring;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;
    juce::TextButton larMidi, gilla, angra, exportMidi;
    juce::String statusText;

    int tab = 0;
    std::array<std::unique_ptr<juce::TextButton>, 3> tabButtons;
    std::vector<std::unique_ptr<BanaPanel>> banaPanels;
    juce::TextButton slumpaBanor;
    Knob kross, skev, aterkoppling, ton, niva;
    juce::ComboBox tid;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>> comboAttachments;

    AboutOverlay aboutOverlay;

    // The one open file dialog; a new one replaces (and closes) it.
    std::unique_ptr<juce::FileChooser> chooser;
    bool holdingPrompts = false;
    PendingMenu heldMenu;
    PendingChooser heldChooser;

    juce::Rectangle<int> headerText, headerDescription, headerMeters, headerPhase;
    juce::Rectangle<int> header, logo, arcStrip, tracks, bottom, statusLine, content;
    std::array<juce::Rectangle<int>, 6> rows, activity;
    std::array<float, 6> flash {}, drawnFlash {};
    int lastMacroLinks = -1, lastRackChanges = -1, lastRestores = -1;
    int ticks = 0;

    const bool standalone;
    Frame shown; // what the areas show now
    juce::RectangleList<int> invalidatedAreas;
    grum::LookAhead ahead;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GrumPanel)
};
