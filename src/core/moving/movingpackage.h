#pragma once

#include "models/note.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tallowick {

// A vessel of the moving inventory (bin, tote, bag, ...) seen through the
// note that stores it. Holds only the note and reads it on every access, so a
// vessel over the vault's live note always shows the current state. Nothing
// here stores; MovingRepository does.
class MovingPackage
{
public:
    static inline const QString kRootColor = QStringLiteral("#1F6FEB22");
    static inline const QString kNestColor = QStringLiteral("#3FB95022");

    explicit MovingPackage(NotePtr note);

    const NotePtr &notePtr() const { return m_note; }
    Note &note() const { return *m_note; }
    QString uuid() const { return m_note->uuid; }

    QString title() const;
    QStringList items() const;
    QString pathIndex() const;
    qint64 number() const;
    QString packageKind() const;
    QString status() const;
    QString room() const;
    QString tag() const;
    QString batch() const;
    QStringList photos() const;
    bool isRoot() const;

    // Change the wrapped note in place and stamp it as a local write.
    Note &withItems(const QStringList &items);
    Note &seal();

    static Note createRoot(qint64 number, const QString &kind, const QString &room);
    // An empty kind with no name gives "Nest" and the number.
    static Note createNest(const QString &name, const QString &kind, const Note &parent, qint64 number);
    static QString defaultPath(const QString &kind, qint64 number, const QString &title);

    // The body holds one item per line; other devices may have written
    // bullets or blank lines, which reading drops.
    static QStringList readItems(const QString &body);
    static QString writeItems(const QStringList &items);
    static QStringList readPhotos(const std::optional<QString> &text);
    // A decimal integer, surrounding white space allowed; nothing otherwise.
    static std::optional<qint64> parseNumber(const QString &text);

private:
    NotePtr m_note;
};

} // namespace tallowick
