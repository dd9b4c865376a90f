/*
 * Maps note kinds to their stored names and back. name indexes kNames by the enum's value, so the
 * array must follow the declaration order of NoteKind. parse first matches an exact stored name
 * case-sensitively, then compares the lower-cased text with the aliases, and returns Unknown for
 * anything else.
 */
#include "notekind.h"

#include <array>
#include <utility>

namespace tallowick::notekind {

namespace {

// Eleven names, one per enumerator, with unknown last.
constexpr std::array<const char16_t *, 11> kNames = {u"capture", u"distill",  u"section",  u"flower",
                                                     u"atlas",   u"catalog",  u"checklist", u"conflict",
                                                     u"package", u"nest",     u"unknown"};

struct Alias
{
    const char16_t *text;
    NoteKind kind;
};

// Compared after lower-casing, so "Bin" and "ZIPLOCK" map to package and nest. Most stored names
// reappear so their capitalised forms parse; capture and unknown do not, so "Capture" reads as
// Unknown.
constexpr Alias kAliases[] = {
    {u"note", NoteKind::Capture},      {u"distill", NoteKind::Distill},     {u"section", NoteKind::Section},
    {u"flower", NoteKind::Flower},     {u"atlas", NoteKind::Atlas},         {u"index", NoteKind::Catalog},
    {u"catalog", NoteKind::Catalog},   {u"checklist", NoteKind::Checklist}, {u"conflict", NoteKind::Conflict},
    {u"package", NoteKind::Package},   {u"bin", NoteKind::Package},         {u"tote", NoteKind::Package},
    {u"moving", NoteKind::Package},    {u"nest", NoteKind::Nest},           {u"bag", NoteKind::Nest},
    {u"ziplock", NoteKind::Nest},      {u"pouch", NoteKind::Nest},          {u"sleeve", NoteKind::Nest},
};

} // namespace

QString name(NoteKind kind)
{
    return QString::fromUtf16(kNames[size_t(kind)]);
}

QString describe(NoteKind kind)
{
    return QStringLiteral("NoteKind.") + name(kind);
}

NoteKind parse(const QString &text)
{
    if (text.isEmpty())
        return NoteKind::Capture;
    for (size_t i = 0; i < kNames.size(); ++i) {
        if (text == QStringView(kNames[i]))
            return NoteKind(i);
    }
    const QString lower = text.toLower();
    for (const Alias &a : kAliases) {
        if (lower == QStringView(a.text))
            return a.kind;
    }
    return NoteKind::Unknown;
}

} // namespace tallowick::notekind
