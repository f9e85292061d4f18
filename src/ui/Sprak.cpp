/*
 * Translates the interface's Swedish text into English when English is chosen, and keeps that
 * choice in a per-user properties file. A fixed table of Swedish–English pairs is turned once into
 * a hash map. tr looks up whole strings or their trimmed core, and trFras falls back to
 * translating the longest known runs of words. Nothing is translated until lasVal or vaxla has
 * read or set the choice, because both the loaded flag and the language flag must be true.
 * oversattAllt rewrites a component tree's texts in place, and Knapp draws the toggle showing the
 * active language.
 */
#include "ui/Sprak.h"

#include "ui/Fonts.h"

#include <mutex>

namespace sprak
{

// Swedish key, English text. Five rows near the end carry the about card's
// texts; then the root read-out and the song phases the header shows, and the
// look-ahead's next drop and the sixteen styles' one-line descriptions,
// which must not stay Swedish in the English mode.
const Par kOrdlista[] = {
    { "Klicka för att stänga", "Click to close" },
    { "Vad banan rycker i. M1–M4 styr även rattar i inladdade VST:er.", "What the lane pulls on. M1–M4 also turn knobs in loaded VSTs." },
    { "Vilket spår banan verkar på.", "Which track the lane acts on." },
    { "Banans egen takt. Olika takter mot varandra ger polyrytm.", "The lane's own rate. Different rates against each other make polyrhythm." },
    { "STEG: hur lång rytmen är", "STEPS: how long the rhythm is" },
    { "SLAG: hur många slag som sprids ut över stegen", "HITS: how many hits are spread over the steps" },
    { "ROTERA: flyttar rytmen", "ROTATE: shifts the rhythm" },
    { "STEG ", "STEP " },
    { "SLAG", "HITS" },
    { "DJUP", "DEPTH" },
    { "Slumpa den här banan", "Randomise this lane" },
    { "Slumpa", "Randomise" },
    { "Hittade inget plugin i filen.", "Found no plug-in in the file." },
    { "Kunde inte starta pluginet.", "Could not start the plug-in." },
    { "(saknas)", "(missing)" },
    { "längd", "length" },
    { "GRUMFAVORITER", "GRUM FAVOURITES" },
    { "FRAS", "PHRASE" },
    { "nivå", "level" },
    { "LÄRD", "LEARNED" },
    { "KAOS", "CHAOS" },
    { "ENERGI", "ENERGY" },
    { "SVÄNG", "GROOVE" },
    { "VOLYM", "VOLUME" },
    { "Ljuden från DORVAN. AUTO väljer ett kit som passar stilen och byter när stilen vandrar.", "The sounds of DORVAN. AUTO picks a kit that suits the style and changes it when the style wanders." },
    { "NY IDÉ", "NEW IDEA" },
    { "En helt ny idé: ny låt, stil, kit och grundton. Den förra sparas, gå tillbaka med pilen.", "A whole new idea: new song, style, kit and root. The previous one is kept, go back with the arrow." },
    { "LIKNANDE", "SIMILAR" },
    { "Samma stil och kit, nytt mönster.", "Same style and kit, new pattern." },
    { "Förra idén", "Previous idea" },
    { "Nästa idé", "Next idea" },
    { "GNISTA", "SPARK" },
    { "En oväntad förändring live: nytt ljud på ett spår, en ny bana, eko, kit, kaos eller sväng. Låten fortsätter.", "An unexpected live change: a new sound on a track, a new lane, echo, kit, chaos or groove. The song goes on." },
    { "Rytmgrammatiken dirigenten följer. AUTO: seeden väljer, och med STILVANDRING glider den vidare mellan bågarna.", "The rhythm grammar the conductor follows. AUTO: the seed chooses, and with STYLE WANDER it drifts on between the arcs." },
    { "Takter mellan mutationerna.", "Bars between mutations." },
    { "Takter per låtbåge.", "Bars per song arc." },
    { "Grundton. Eller spela en tangent in i GRUM.", "Root key. Or play a key into GRUM." },
    { "MIDI UT: GM-kanaler eller ett spår per kanal (KICK 1 ... STAB 6).", "MIDI OUT: GM channels or one track per channel (KICK 1 ... STAB 6)." },
    { "På: låtens båge styr energin. Av: ENERGI-ratten styr, live.", "On: the song's arc drives the energy. Off: the ENERGY knob drives it, live." },
    { "Nya bågar föds i stället för att låten loopar. Går i evigheter utan att upprepa sig.", "New arcs are born instead of the song looping. Goes on for ages without repeating itself." },
    { "Med STIL = AUTO glider stilen över i en granne vid nya bågar, ett spår per fras.", "With STYLE = AUTO the style drifts into a neighbour at new arcs, one track per phrase." },
    { "Grundtonen vandrar en kvart eller kvint vid nya bågar.", "The root wanders a fourth or a fifth at new arcs." },
    { "Skickar noterna ut ur GRUM.", "Sends the notes out of GRUM." },
    { "LÄR MIDI...", "LEARN MIDI..." },
    { "Välj en eller flera MIDI-loopar. GRUM räknar fram en egen stil ur dem.", "Choose one or more MIDI loops. GRUM works out a style of its own from them." },
    { "Fäst det som spelas nu: från nästa takt kretsar allt kring just detta.", "Pin what is playing now: from the next bar everything circles around exactly this." },
    { "ÅNGRA", "UNDO" },
    { "Ta bort det senaste fästet.", "Remove the latest pin." },
    { "Spara hela låten som MIDI-fil, ett spår per instrument.", "Save the whole song as a MIDI file, one track per instrument." },
    { "Fäst! Från nästa takt kretsar allt kring detta.", "Pinned! From the next bar everything circles around this." },
    { "Senaste fästet borttaget.", "Latest pin removed." },
    { "LÅS", "LOCK" },
    { "Frys spåret: inga mutationer, ingen klangvandring", "Freeze the track: no mutations, no timbre walk" },
    { "NIV", "LVL" },
    { "EKO", "ECHO" },
    { "Välj ljud: från kitet, ett eget ur biblioteket, GRUMs synt eller valfri VST3/AU", "Choose a sound: from the kit, your own from the library, GRUM's synth or any VST3/AU" },
    { "Nytt ljud av samma sort på", "New sound of the same kind on" },
    { "rattar knuffade. Ångra finns i menyn.", "knobs nudged. Undo is in the menu." },
    { "VISA", "SHOW" },
    { "Öppna pluggens fönster", "Open the plug-in's window" },
    { "Effektplats: lägg MOLDAN, RESKAN, TVINDE eller valfri effekt efter spårets ljud", "Effect slot: put MOLDAN, RESKAN, TVINDE or any effect after the track's sound" },
    { "DIRIGENT", "CONDUCTOR" },
    { "BANOR", "LANES" },
    { "STÖK", "DIRT" },
    { "Bana", "Lane" },
    { "slumpad.", "randomised." },
    { "SLUMPA BANOR", "RANDOMISE LANES" },
    { "Nya banor efter receptet: 3–5 igång, olika mål, spår och takter.", "New lanes from the recipe: 3–5 running, different targets, tracks and rates." },
    { "KROSS", "CRUSH" },
    { "SKEV", "SKEW" },
    { "ÅTERKOPPLING", "FEEDBACK" },
    { "TON", "TONE" },
    { "NIVÅ", "LEVEL" },
    { "öppenhet (följer energin)", "openness (follows the energy)" },
    { "klang 1", "tone 1" },
    { "klang 2", "tone 2" },
    { "klang 3", "tone 3" },
    { ") styr:", ") controls:" },
    { "Klicka, vrid sedan en ratt i pluggen: dirigenten tar över den. M1 följer energin.", "Click, then turn a knob in the plug-in: the conductor takes it over. M1 follows the energy." },
    { "Från kitet", "From the kit" },
    { "GRUMs synt", "GRUM's synth" },
    { "Gamla GRUM-synten", "Old GRUM synth" },
    { "Slumpa ett nytt ljud av samma sort", "Randomise a new sound of the same kind" },
    { "Ladda VST3/AU...", "Load VST3/AU..." },
    { "Ladda VST3/LV2...", "Load VST3/LV2..." },
    { "Installerade", "Installed" },
    { "Letar efter installerade plugins...", "Looking for installed plug-ins..." },
    { "Okänd tillverkare", "Unknown maker" },
    { "Knuffa pluggens rattar lite", "Nudge the plug-in's knobs a little" },
    { "Slumpa pluggens rattar vilt", "Randomise the plug-in's knobs wildly" },
    { "Ångra slumpen", "Undo the randomising" },
    { "Koppla M1–M4 automatiskt", "Link M1–M4 automatically" },
    { "Ta bort pluggen", "Remove the plug-in" },
    { ". Tärningen ger nya varianter.", ". The die gives new variants." },
    { "Välj plugin för", "Choose a plug-in for" },
    { "ligger nu efter", "now sits after" },
    { ". FX-menyn: VISA, knuffa eller slumpa rattarna.", ". FX menu: SHOW, nudge or randomise the knobs." },
    { "spelar nu", "now plays" },
    { "rattar kopplade till M1–M4 automatiskt: dirigenten och banorna rör dem.", "knobs linked to M1–M4 automatically: the conductor and the lanes move them." },
    { ". Tryck M1–M4 och vrid en ratt för att koppla dirigenten.", ". Press M1–M4 and turn a knob to link the conductor." },
    { "Favoriter", "Favourites" },
    { "laddad.", "loaded." },
    { "rattar", "knobs" },
    { "knuffade", "nudged" },
    { "slumpade", "randomised" },
    { ". Ångra finns i menyn.", ". Undo is in the menu." },
    { "Slumpen ångrad.", "Randomising undone." },
    { "rattar kopplade till M1–M4.", "knobs linked to M1–M4." },
    { "ratt kopplad till M1–M4.", "knob linked to M1–M4." },
    { "ratt kopplad till M1–M4 automatiskt: dirigenten och banorna rör den.", "knob linked to M1–M4 automatically: the conductor and the lanes move it." },
    { "ratt knuffad. Ångra finns i menyn.", "knob nudged. Undo is in the menu." },
    { "ratt", "knob" },
    { "knuffad", "nudged" },
    { "slumpad", "randomised" },
    { "Hittade inga lediga rattar med kända namn. Koppla själv med M1–M4.", "Found no free knobs with known names. Link them yourself with M1–M4." },
    { "EFFEKT PÅ", "EFFECT ON" },
    { "Ladda effekt (VST3/AU)...", "Load effect (VST3/AU)..." },
    { "Ladda effekt (VST3/LV2)...", "Load effect (VST3/LV2)..." },
    { "Knuffa rattarna lite", "Nudge the knobs a little" },
    { "Slumpa rattarna vilt", "Randomise the knobs wildly" },
    { "Ta bort effekten", "Remove the effect" },
    { "Välj effekt för", "Choose an effect for" },
    { "LÄR M", "LEARN M" },
    { ": vrid nu en ratt i", ": now turn a knob in" },
    { "(VISA öppnar fönstret).", "(SHOW opens the window)." },
    { "Koppla om (LÄR)", "Relink (LEARN)" },
    { "Ta bort koppling", "Remove link" },
    { "Välj MIDI-loopar att lära av", "Choose MIDI loops to learn from" },
    { "Hur många takter?", "How many bars?" },
    { "takter (~", "bars (~" },
    { "Spara MIDI", "Save MIDI" },
    { "Sparad:", "Saved:" },
    { "Kopplad! Dirigenten styr nu den ratten.", "Linked! The conductor now drives that knob." },
    { "en förändring per fras · KAOS ger fler · LÅS fryser · tärningen ger ny låt · GILLA fäster", "one change per phrase · CHAOS gives more · LOCK freezes · the die gives a new song · LIKE pins" },
    { "åtta euklidiska banor rycker i ljudet i egen takt · M1–M4 styr även dina VST:er · tärning per bana", "eight euclidean lanes pull on the sound at their own rate · M1–M4 also drive your VSTs · one die per lane" },
    { "KROSS och SKEV på allt utom kicken · EKO: sändning per spår med EKO-ratten, eller kasta med en bana", "CRUSH and SKEW on everything but the kick · ECHO: a send per track with the ECHO knob, or throw it with a lane" },
    { "DUB-EKO", "DUB ECHO" },
    { "TID", "TIME" },
    { "STIL", "STYLE" },
    { "LÄNGD", "LENGTH" },
    { "KANALER", "CHANNELS" },
    { "Fästen:", "Pins:" },
    { "·  Spola i Bitwig: samma seed ger alltid samma takt på samma ställe.", "·  Scrub in Bitwig: the same seed always gives the same bar at the same place." },
    { "TECHNO-DIRIGENT · VALSGROPEN", "TECHNO CONDUCTOR · VALSGROPEN" },
    { "VÄNTAR PÅ PLAY", "WAITING FOR PLAY" },
    { "TAKT", "BAR" },
    { "BÅGE", "ARC" },
    { "MIXAR IN →", "MIXING IN →" },
    { "TÄTHET", "DENSITY" },
    { "Ny låt: slumpa seed", "New song: randomise the seed" },
    { "Slumpa ett annat kit", "Randomise another kit" },
    { "SPELA", "PLAY" },
    { "MIDI UT", "MIDI OUT" },
    { "EVIGHET", "ETERNITY" },
    { "STILVANDRING", "STYLE WANDER" },
    { "TONVANDRING", "KEY WANDER" },
    { "GILLA", "LIKE" },
    { "Techno-dirigent · bygger låten medan den spelar", "Techno conductor · builds the track while it plays" },
    { "LÄRD (MIDI)", "LEARNED (MIDI)" },
    { "ENERGI AUTO", "ENERGY AUTO" },
    { "MIDI-KANALER", "MIDI CHANNELS" },
    { "GM (trummor 10)", "GM (drums 10)" },
    { "ETT PER SPÅR", "ONE PER TRACK" },
    { "AUTO (följer stilen)", "AUTO (follows the style)" },
    { "EKO TID", "ECHO TIME" },
    { "EKO ÅTERKOPPLING", "ECHO FEEDBACK" },
    { "EKO TON", "ECHO TONE" },
    { "EKO NIVÅ", "ECHO LEVEL" },
    { "ALLA", "ALL" },
    { "MÅL", "TARGET" },
    { "SPÅR", "TRACK" },
    { "STEG", "STEPS" },
    { "ROTERA", "ROTATE" },
    { "Av", "Off" },
    { "Ton", "Pitch" },
    { "Eko-kast", "Echo throw" },
    { "Kross", "Crush" },
    { "Hacka", "Chop" },
    { "Rotera nästa", "Rotate next" },
    { "5-del", "5-tuplet" },
    { "Kunde inte läsa någon MIDI-fil.", "Could not read any MIDI file." },
    { "Kunde inte skriva filen.", "Could not write the file." },
    { "Kunde inte skriva MIDI.", "Could not write MIDI." },
    { "LJUD", "SOUND" },
    { "SYNT", "SYNTH" },
    { "Nya banor:", "New lanes:" },
    { "igång.", "running." },
    { "IDÉ", "IDEA" },
    { "GNISTA: nytt ljud på", "SPARK: new sound on" },
    { "GNISTA: bana", "SPARK: lane" },
    { "på", "on" },
    { "GNISTA: eko på", "SPARK: echo on" },
    { "GNISTA: kit", "SPARK: kit" },
    { "GNISTA: KAOS", "SPARK: CHAOS" },
    { "GNISTA:", "SPARK:" },
    { "fick ny rytm", "got a new rhythm" },
    { "GNISTA: SVÄNG", "SPARK: GROOVE" },
    { "GNISTA: inget att ändra just nu.", "SPARK: nothing to change right now." },
    { "Inga idéer än. Tryck NY IDÉ.", "No ideas yet. Press NEW IDEA." },
    { "Lärd stil:", "Learned style:" },
    { "noter ur", "notes from" },
    { "fil)", "file)" },
    { "filer)", "files)" },
    { "Kickar", "Kicks" },
    { "Hats och cymbaler", "Hats and cymbals" },
    { "Clap och snare", "Clap and snare" },
    { "Bas", "Bass" },
    { "Stabs och ackord", "Stabs and chords" },
    { "Texturer", "Textures" },
    { "Röster", "Voices" },
    { "Smedja", "Forge" },
    { "En dirigent för minimal techno", "A conductor for minimal techno" },
    { "Dovhammar · instrument som spelar själva", "Dovhammar · instruments that play by themselves" },
    { "GRUM bygger låten takt för takt ur en seed, en stil och en grundton. Samma seed och samma inställningar ger alltid samma takt på samma ställe, så du kan spola i din DAW och höra samma musik.", "GRUM builds the track bar by bar from a seed, a style and a root. The same seed and the same settings always give the same bar at the same place, so you can scrub in your DAW and hear the same music." },
    { "Sex spår, åtta euklidiska banor och ett eget ljudbibliotek. Vrid på KAOS, ENERGI och SVÄNG medan den spelar, fäst det du gillar med GILLA och lås spår som ska stå still.", "Six tracks, eight euclidean lanes and a sound library of its own. Turn CHAOS, ENERGY and GROOVE while it plays, pin what you like with LIKE and lock the tracks that should stand still." },
    { "Varje ljud är vårt eget, syntetiserat av vår egen kod.", "Every sound is our own, synthesised by our own code." },
    { "ROT", "ROOT" },
    { "SPÄNNING", "TENSION" },
    { "DROPP", "DROP" },
    { "SLÄPP", "RELEASE" },
    { "NÄSTA DROPP: TAKT", "NEXT DROP: BAR" },
    { "Lätt sväng, luftiga hattar mellan slagen, femstegs perkussion och gles bas", "Light swing, airy hats between the beats, five-step percussion and sparse bass" },
    { "Djup sväng, spökhattar på offbeat, tolvstegs klick och hypnotisk gles bas", "Deep swing, ghost hats on the offbeat, twelve-step click and hypnotic sparse bass" },
    { "Ingen sväng, täta sextondelshattar, nervöst klick och en enda basnot", "No swing, dense sixteenth hats, nervous click and a single bass note" },
    { "Måttlig sväng, spökhattar och öppna hattar, sexstegs perkussion och vandrande bas", "Moderate swing, ghost hats and open hats, six-step percussion and wandering bass" },
    { "Ingen sväng, öppna hattar på offbeat, trestegs perkussion och drivande bas", "No swing, open hats on the offbeat, three-step percussion and driving bass" },
    { "Ingen sväng, öppna hattar på offbeat, glesa slag och ekande dubackord", "No swing, open hats on the offbeat, sparse hits and echoing dub chords" },
    { "Kraftig sväng, spökhattar, niostegs melodisk perkussion och skev bas", "Heavy swing, ghost hats, nine-step melodic percussion and skewed bass" },
    { "Ingen sväng, femtonstegs hattar och perkussion som glider ur fas", "No swing, fifteen-step hats and percussion drifting out of phase" },
    { "Lätt sväng, täta hattar med öppna slag, trestegs perkussion och studsande oktavbas", "Light swing, dense hats with open hits, three-step percussion and bouncing octave bass" },
    { "Ingen sväng, betonade hattar på offbeat, tätt klick och bas på offbeat", "No swing, accented hats on the offbeat, dense click and bass on the offbeat" },
    { "Lätt sväng, glesa spökhattar, inget klick, sjustegs perkussion och synkoperad bas", "Light swing, sparse ghost hats, no click, seven-step percussion and syncopated bass" },
    { "Ingen sväng, inga hattar, ingen perkussion, bara kick och ackord i dimman", "No swing, no hats, no percussion, only kick and chords in the fog" },
    { "Djup sväng, hattar på offbeat, gles perkussion och ekande dubackord", "Deep swing, hats on the offbeat, sparse percussion and echoing dub chords" },
    { "Ingen sväng, betonade hattar, spökklick, tät perkussion och bas på offbeat", "No swing, accented hats, ghost clicks, dense percussion and bass on the offbeat" },
    { "Ingen sväng, släpande klick och sjuttonstegs perkussion", "No swing, dragging click and seventeen-step percussion" },
    { "Lätt sväng, hattar på offbeat, femstegs perkussion och pladdrig acidbas med oktaver", "Light swing, hats on the offbeat, five-step percussion and chattering acid bass with octaves" },
    { "Hittade ingen plugg:", "No plug-in found:" },
    { "Kunde inte ladda:", "Could not load:" },
    { "oläsbar plugg", "unreadable plug-in" },
    { "saknas", "is missing" },
    { "Lärd ur", "Learned from" },
    { "MIDI-fil:", "MIDI file:" },
    { "MIDI-filer:", "MIDI files:" },
};

// The number of rows, taken from the array's size, so adding a row needs no other change.
const int kOrdlistaStorlek = (int) (sizeof (kOrdlista) / sizeof (kOrdlista[0]));

// Built once on the first call and shared afterwards; the function-local static is initialised
// only once, even if two threads call at the same time. When a Swedish key appears twice, emplace
// keeps the first row.
const std::unordered_map<std::string, std::string>& karta()
{
    static const std::unordered_map<std::string, std::string> map = [] {
        std::unordered_map<std::string, std::string> m;
        m.reserve ((size_t) kOrdlistaStorlek);
        for (int i = 0; i < kOrdlistaStorlek; ++i)
            m.emplace (kOrdlista[i].sv, kOrdlista[i].en);
        return m;
    }();
    return map;
}

// The language flag: true means English. Its first value is English exactly when the computer is
// not Swedish, but tr ignores it until laddat() is true.
bool& lage()
{
    static bool english = ! svenskDator();
    return english;
}

// Becomes true once lasVal or vaxla has settled the language. Until then every translating
// function returns its input unchanged.
bool& laddat()
{
    static bool loaded = false;
    return loaded;
}

// Returns s unchanged when translation is off, when s is empty, or when s has no entry. Otherwise
// it tries the whole string first, then its trimmed core.
juce::String tr (const juce::String& s)
{
    if (! laddat() || ! lage() || s.isEmpty())
        return s;

    const auto& map = karta();
    if (const auto hit = map.find (s.toStdString()); hit != map.end())
        return juce::String::fromUTF8 (hit->second.c_str());

    // A key with surrounding spaces, such as " ratt ", matches through its core "ratt" and keeps
    // its spaces, giving " knob ". A string already trimmed is not looked up twice.
    const auto t = s.trim();
    if (t.isNotEmpty() && t != s)
        if (const auto hit = map.find (t.toStdString()); hit != map.end())
        {
            // t starts at s's first non-space character and every character before it is a space,
            // so indexOf finds exactly the length of the leading whitespace.
            const int at = s.indexOf (t);
            return s.substring (0, at) + juce::String::fromUTF8 (hit->second.c_str()) + s.substring (at + t.length());
        }
    return s;
}

juce::String tr (const char* utf8)
{
    // The text is read as UTF-8, so keys such as "Ångra slumpen" match the table.
    return tr (juce::String::fromUTF8 (utf8));
}

// Translates a phrase that may be built from several table entries. A whole-string hit wins.
// Otherwise the phrase is split into words and known runs of words are replaced, for example
// "EFFEKT PÅ  ·  Name" becomes "EFFECT ON  ·  Name". Words with no entry stay as they are.
juce::String trFras (const juce::String& s)
{
    if (! laddat() || ! lage() || s.isEmpty())
        return s;
    if (auto whole = tr (s); whole != s)
        return whole;

    // Words and the runs of spaces between them, kept so that the spacing
    // of the original (such as "  ·  ") survives.
    juce::StringArray words, gaps; // gaps[i] comes before words[i]
    // Each pass takes one run of spaces and the word after it. For "EFFEKT PÅ  ·  X" the gaps are
    // "", " ", "  ", "  " and the words are "EFFEKT", "PÅ", "·", "X". Trailing spaces end up as a
    // gap before an empty word, so they survive too.
    for (int i = 0; i < s.length();)
    {
        int j = i;
        while (j < s.length() && s[j] == ' ')
            ++j;
        int k = j;
        while (k < s.length() && s[k] != ' ')
            ++k;
        gaps.add (s.substring (i, j));
        words.add (s.substring (j, k));
        i = k;
    }

    const auto& map = karta();
    constexpr int kLongestKey = 12; // words; the table's fragments are shorter
    juce::String out;
    for (int i = 0; i < words.size();)
    {
        int taken = 0;
        juce::String english;
        juce::String run;
        // Runs are rebuilt with their real gaps, so a two-word key matches only with the exact
        // spacing stored in the table. A later, longer hit overwrites an earlier one, so the
        // longest known run starting at word i wins: "EFFEKT PÅ" beats any key for "EFFEKT" alone.
        for (int n = 1; n <= kLongestKey && i + n <= words.size(); ++n)
        {
            run += (n > 1 ? gaps[i + n - 1] : juce::String()) + words[i + n - 1];
            if (const auto hit = map.find (run.toStdString()); hit != map.end())
            {
                taken = n;
                english = juce::String::fromUTF8 (hit->second.c_str());
            }
        }
        // The gap before the first word of a run is copied as it was; gaps inside a taken run are
        // replaced along with its words.
        out += gaps[i];
        if (taken == 0)
        {
            out += words[i];
            ++i;
        }
        else
        {
            out += english;
            i += taken;
        }
    }
    return out;
}

// Only the first two letters are compared, ignoring case, so "sv_SE", "SV" and "sv-FI" all count
// as Swedish. The locale wins when it says Swedish; otherwise the preferred language decides.
bool svenska (const juce::String& localeLanguage, const juce::String& preferredLanguage)
{
    if (localeLanguage.substring (0, 2).equalsIgnoreCase ("sv"))
        return true;
    return preferredLanguage.substring (0, 2).equalsIgnoreCase ("sv");
}

bool svenskDator()
{
    // The locale's language code, then the display language, which follows
    // the user's first preferred language where the platform has such a list.
    return svenska (juce::SystemStats::getUserLanguage(), juce::SystemStats::getDisplayLanguage());
}

// Options for the per-user settings file that holds the language choice. It is stored as XML under
// the application and folder names set here, in the platform's usual place for user settings.
juce::PropertiesFile::Options installningar()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "VALSGROPEN";
    o.filenameSuffix = ".settings";
    o.folderName = "Dovhammar";
    o.osxLibrarySubFolder = "Application Support";
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    // vaxla saves explicitly, so this delay matters only for writes that are not followed by
    // saveIfNeeded.
    o.millisecondsBeforeSaving = 3000;
    o.commonToAllUsers = false;
    return o;
}

namespace
{
// A folder set by setInstallningsmapp. The default-constructed empty File means none has been set.
juce::File& mappen()
{
    static juce::File folder;
    return folder;
}
} // namespace

void setInstallningsmapp (const juce::File& folder)
{
    mappen() = folder;
}

// With a folder set, the file is that folder's child named with the application name plus
// ".settings". Otherwise it is the default file the options describe.
juce::File installningsfil()
{
    const auto o = installningar();
    if (mappen() != juce::File())
        return mappen().getChildFile (o.applicationName + o.filenameSuffix);
    return o.getDefaultFile();
}

void lasVal()
{
    // Opened and closed around each read, so several instances and hosts
    // never hold the file.
    juce::PropertiesFile file (installningsfil(), installningar());
    const auto saved = file.getValue ("sprak");
    // "en" chooses English and any other saved value chooses Swedish. With nothing saved, the
    // computer's language decides: English unless it is Swedish.
    lage() = saved.isNotEmpty() ? saved == "en" : ! svenskDator();
    laddat() = true;
}

// Flips the language and saves it, returning whether the save succeeded. The saved choice is read
// first, so a first toggle flips that choice and not the computer default.
bool vaxla()
{
    if (! laddat())
        lasVal();
    lage() = ! lage();
    laddat() = true;

    juce::PropertiesFile file (installningsfil(), installningar());
    file.setValue ("sprak", lage() ? "en" : "sv");
    return file.saveIfNeeded();
}

// Rewrites the texts of c and all its descendants into English. It only runs in English mode and
// only maps Swedish to English, so it never writes Swedish back. A component matching several
// kinds below, such as a button that takes tooltips, gets each kind's treatment.
void oversattAllt (juce::Component& c)
{
    if (! laddat() || ! lage())
        return;

    if (auto* b = dynamic_cast<juce::Button*> (&c))
    {
        // Only a changed text is set, and the button is repainted because its text was changed
        // directly.
        const auto text = tr (b->getButtonText());
        if (text != b->getButtonText())
        {
            b->setButtonText (text);
            b->repaint();
        }
    }
    // No notification is sent, so listeners do not react as if the user had edited the label.
    if (auto* l = dynamic_cast<juce::Label*> (&c))
        l->setText (tr (l->getText()), juce::dontSendNotification);
    if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
    {
        // Items are changed by their ids, so the ids and the selection stay the same.
        for (int i = 0; i < box->getNumItems(); ++i)
            box->changeItemText (box->getItemId (i), tr (box->getItemText (i)));
        const auto none = tr (box->getTextWhenNothingSelected());
        if (none != box->getTextWhenNothingSelected())
            box->setTextWhenNothingSelected (none);
        const auto empty = tr (box->getTextWhenNoChoicesAvailable());
        if (empty != box->getTextWhenNoChoicesAvailable())
            box->setTextWhenNoChoicesAvailable (empty);
        // Also covers text shown in the box that is not one of its items.
        box->setText (tr (box->getText()), juce::dontSendNotification);
    }
    if (auto* tip = dynamic_cast<juce::SettableTooltipClient*> (&c))
        tip->setTooltip (tr (tip->getTooltip()));

    // Children are visited after their parent, depth first.
    for (auto* child : c.getChildren())
        oversattAllt (*child);
}

//==============================================================================
Knapp::Knapp() : juce::Button ("SV | EN")
{
    // The text is fixed and not a table key, so oversattAllt leaves it alone; paintButton draws
    // its own two labels instead.
    setButtonText ("SV | EN");
    setTooltip ("Svenska / English");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void Knapp::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    auto r = getLocalBounds().toFloat();
    // Inset by half a pixel so the 1-pixel outline falls on whole pixels. The width and height
    // never go below 0 on a tiny button.
    r = { r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (0.0f, r.getWidth() - 1.0f), juce::jmax (0.0f, r.getHeight() - 1.0f) };
    // 0xB2 is 178 of 255, about 70 % opacity of the accent while the mouse is over the button.
    g.setColour (highlighted ? accent.withAlpha ((juce::uint8) 0xB2) : outline);
    g.drawRoundedRectangle (r, 3.0f, 1.0f);

    // The font is 72 % of the box's height, capped at 11; a 12-pixel-high button gets about 8.6.
    g.setFont (ui::font (juce::jmin (0.72f * r.getHeight(), 11.0f), true));
    // English is shown as active only once a choice has been loaded, so SV is lit until then even
    // on a computer that is not Swedish.
    const bool english = laddat() && lage();
    auto left = r;
    // The left half shows SV and the right half EN; the active language is drawn in the accent
    // colour and the other one dimmed.
    const auto right = left.removeFromRight (r.getWidth() / 2.0f);
    g.setColour (english ? dim : accent);
    g.drawText ("SV", left, juce::Justification::centred, false);
    g.setColour (english ? accent : dim);
    g.drawText ("EN", right, juce::Justification::centred, false);
}

} // namespace sprak
