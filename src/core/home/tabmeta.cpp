/*
 * Builds the fixed table of nine home tabs once, on first use, and looks tabs up by index or by
 * typed text. An index lookup falls back to the first tab when the index is out of range. A text
 * lookup trims and lower-cases the text, matches it against each tab id, and only then against a
 * short alias list whose targets are real tab ids.
 */
#include "home/tabmeta.h"

namespace tallowick {

namespace {

// Code points of the Material Icons font the machine provides. That font
// holds only the filled set, so a tab's resting and selected glyphs are the
// same where no outlined twin exists; the badge's selected look tells them apart.
constexpr char16_t kAutoStories = 0xE666;
constexpr char16_t kAccountTree = 0xE97A;
constexpr char16_t kInventory2 = 0xE1A1;
constexpr char16_t kTimer = 0xE425;
constexpr char16_t kFolderOpen = 0xE2C8;
constexpr char16_t kFolderSpecial = 0xE617;
constexpr char16_t kSchedule = 0xE8B5;
constexpr char16_t kStickyNote2 = 0xF1FC;
constexpr char16_t kPinDrop = 0xE55E;
constexpr char16_t kPlace = 0xE55F;
constexpr char16_t kMoreHoriz = 0xE5D3;
constexpr char16_t kTune = 0xE429;

// Each entry gives id, label, resting glyph, selected glyph, pixel image, kicker, blurb and loop,
// in TabMeta's field order, and the entry's position is its tab index. Folders, presets and more
// are the only tabs whose selected glyph differs from the resting one. Folders, routines, stickies
// and presets have an empty pixel image.
std::array<TabMeta, kTabCount> buildTabs()
{
    return {{
        {QStringLiteral("notes"), QStringLiteral("Notes"), kAutoStories, kAutoStories,
         QStringLiteral("assets/icons/pixel/quill_64.png"), QStringLiteral("Capture"),
         QStringLiteral(
             "Write and organize notes. Search, pin, and open any note as a sticky. This is the heart of "
             "Tallowick — local, private, always yours."),
         QStringLiteral("Capture → Organize → Focus or Presence")},
        {QStringLiteral("knowledge"), QStringLiteral("Knowledge"), kAccountTree, kAccountTree,
         QStringLiteral("assets/icons/pixel/scroll_64.png"), QStringLiteral("Hierarchy"),
         QStringLiteral(
             "Node tree of polymorphic notes — distills, sections, flowers. Body-first reading. Same vault "
             "as stickies; offline on every device."),
         QStringLiteral("Tree → open face → edit body → sync catch-up")},
        {QStringLiteral("moving"), QStringLiteral("Moving"), kInventory2, kInventory2,
         QStringLiteral("assets/icons/pixel/pack_64.png"), QStringLiteral("Pack"),
         QStringLiteral(
             "Tallowick 2.0 — Bin/Tote packing with nested bags, items, and search. Same Note vault as "
             "Knowledge; Pi desk optional bridge. Works offline."),
         QStringLiteral("Wizard → nest bags → items · seal · search later")},
        {QStringLiteral("sprints"), QStringLiteral("Sprints"), kTimer, kTimer,
         QStringLiteral("assets/icons/pixel/sprint_64.png"), QStringLiteral("Focus"),
         QStringLiteral(
             "Ordered notes with calm timers that auto-advance. Start a sprint when you need deep work "
             "without a noisy feed."),
         QStringLiteral("Notes → Sprint → Start → Auto-advance")},
        {QStringLiteral("folders"), QStringLiteral("Folders"), kFolderOpen, kFolderSpecial, QString(),
         QStringLiteral("Organize"),
         QStringLiteral(
             "Nest notes in folders. Filter the Notes list by folder chips. Simple structure — no cloud "
             "folders, no plugins."),
         QStringLiteral("Create folder → Assign notes → Filter")},
        {QStringLiteral("routines"), QStringLiteral("Routines"), kSchedule, kSchedule, QString(),
         QStringLiteral("Schedule"),
         QStringLiteral(
             "Time-based presence. At the right minute, a note can appear as a sticky at a Location Preset "
             "— especially powerful on desktop."),
         QStringLiteral("Preset → Routine → Time → Sticky appears")},
        {QStringLiteral("stickies"), QStringLiteral("Stickies"), kStickyNote2, kStickyNote2, QString(),
         QStringLiteral("Presence"),
         QStringLiteral(
             "Live with your notes. The Sticky Board holds open stickies; pinned notes open automatically. "
             "True floating windows come with the desktop build."),
         QStringLiteral("Open / pin → Board → Spatial presence")},
        {QStringLiteral("presets"), QStringLiteral("Presets"), kPinDrop, kPlace, QString(),
         QStringLiteral("Placement"),
         QStringLiteral(
             "Named screen positions for desktop stickies — e.g. “Top Right Primary”. Routines use these so "
             "notes land where you need them."),
         QStringLiteral("Name · X/Y · Size · Attach to Routine")},
        {QStringLiteral("more"), QStringLiteral("More"), kMoreHoriz, kTune,
         QStringLiteral("assets/icons/pixel/app_icon_64.png"), QStringLiteral("Settings"),
         QStringLiteral(
             "LAN-first sync, optional Tailscale, pairing, sounds, and widget configs. Discovery is not "
             "access — pair to share a vault. Programmer API defaults to loopback; LAN needs token."),
         QStringLiteral("Discover → Pair → Sync · local always works")},
    }};
}

} // namespace

const std::array<TabMeta, kTabCount> &homeTabs()
{
    // A function-local static is built once, on the first call, with thread-safe initialisation,
    // and the returned reference stays valid for the rest of the program.
    static const std::array<TabMeta, kTabCount> tabs = buildTabs();
    return tabs;
}

const TabMeta &tabMetaForIndex(int index)
{
    const auto &tabs = homeTabs();
    // An index of -1 or 9 gives the notes tab at index 0 instead of failing.
    return (index >= 0 && index < kTabCount) ? tabs[std::size_t(index)] : tabs[0];
}

std::optional<int> shellTabIndexForId(const QString &text)
{
    // Normalising first lets " Notes " and "NOTES" both match the id "notes" at index 0.
    QString key = text.trimmed().toLower();
    const auto &tabs = homeTabs();
    for (int i = 0; i < kTabCount; ++i) {
        if (tabs[std::size_t(i)].id == key)
            return i;
    }
    // Aliases are tried only after no real id has matched, so a real id always wins over an alias
    // with the same text.
    static const std::pair<const char *, const char *> aliases[] = {
        {"settings", "more"}, {"pack", "moving"},   {"packing", "moving"},
        {"home", "notes"},    {"capture", "notes"},
    };
    for (const auto &[alias, target] : aliases) {
        if (key == QLatin1String(alias))
            return shellTabIndexForId(QLatin1String(target));
    }
    // Text that matches neither an id nor an alias gives no index.
    return std::nullopt;
}

} // namespace tallowick
