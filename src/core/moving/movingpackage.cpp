/*
 * Reads and writes the moving-inventory fields of a note. Typed accessors parse the note's field
 * map and body on each call, and derive a value from the note kind, number and title when a field
 * is absent. The two mutators change the shared note in place and stamp it with touchLocal, so
 * every MovingPackage over the same NotePtr sees the change at once. Static helpers build new root
 * and nest notes with a full set of fields, and convert item and photo lists between their stored
 * text and QStringList.
 */
#include "movingpackage.h"

#include "util/json.h"

namespace tallowick {

namespace {

// These are the field names as stored in the note, and the same strings MovingRepository reads and
// writes under its own copies.
const QString kKindKey = QStringLiteral("package_kind");
const QString kNumberKey = QStringLiteral("number");
const QString kPathKey = QStringLiteral("path_index");
const QString kRoomKey = QStringLiteral("room");
const QString kTagKey = QStringLiteral("tag");
const QString kTierKey = QStringLiteral("tier");
const QString kStatusKey = QStringLiteral("status");
const QString kPhotosKey = QStringLiteral("photos");
const QString kBatchKey = QStringLiteral("batch");

bool isBullet(QChar c)
{
    return c == u'-' || c == u'*' || c == u'\u2022';
}

QString capitalized(const QString &word)
{
    if (word.isEmpty())
        return word;
    return word.left(1).toUpper() + word.mid(1);
}

} // namespace

MovingPackage::MovingPackage(NotePtr note)
    : m_note(std::move(note))
{}

QString MovingPackage::title() const
{
    return m_note->displayTitle();
}

QStringList MovingPackage::items() const
{
    return readItems(m_note->body);
}

QString MovingPackage::pathIndex() const
{
    if (auto p = m_note->fields.get(kPathKey))
        return *p;
    // Without a stored path, the path is rebuilt on every call; for example, kind "tote" with
    // number 4 gives "Tote4".
    return defaultPath(packageKind(), number(), title());
}

qint64 MovingPackage::number() const
{
    // A missing or non-numeric number reads as 0, which defaultPath treats as having no number.
    return parseNumber(m_note->fields.value(kNumberKey)).value_or(0);
}

QString MovingPackage::packageKind() const
{
    // A stored kind is lowercased on read; without one, a Nest note reads as "bag" and any other
    // note as "bin".
    if (auto k = m_note->fields.get(kKindKey))
        return k->toLower();
    return m_note->noteKind() == NoteKind::Nest ? QStringLiteral("bag") : QStringLiteral("bin");
}

QString MovingPackage::status() const
{
    // seal, createRoot and createNest write "packed" or "open"; a vessel without the field reads
    // as open.
    return m_note->fields.get(kStatusKey).value_or(QStringLiteral("open"));
}

QString MovingPackage::room() const
{
    return m_note->fields.value(kRoomKey);
}

QString MovingPackage::tag() const
{
    return m_note->fields.value(kTagKey);
}

QString MovingPackage::batch() const
{
    return m_note->fields.value(kBatchKey);
}

QStringList MovingPackage::photos() const
{
    return readPhotos(m_note->fields.get(kPhotosKey));
}

bool MovingPackage::isRoot() const
{
    // A Package note with a parent is not a root, and a parentless Nest is not one either.
    return m_note->noteKind() == NoteKind::Package && !m_note->parentNoteId;
}

Note &MovingPackage::withItems(const QStringList &items)
{
    // The body is replaced whole by the joined list, so any bullets or blank lines another device
    // wrote are gone afterwards.
    m_note->body = writeItems(items);
    m_note->touchLocal();
    return *m_note;
}

Note &MovingPackage::seal()
{
    m_note->fields.set(kStatusKey, QStringLiteral("packed"));
    m_note->touchLocal();
    return *m_note;
}

Note MovingPackage::createRoot(qint64 number, const QString &kind, const QString &room)
{
    // For example, number 3 with kind "Bin" gives word "bin" and path "Bin3", and the note's title
    // is that path as well.
    const QString word = kind.toLower();
    const QString path = defaultPath(word, number, QString());
    NoteCreateOptions options;
    options.kind = NoteKind::Package;
    options.color = kRootColor;
    options.origin = QStringLiteral("local");
    // Roots start with an empty tag, tier "2", open status and an empty JSON photo list, so
    // readPhotos finds a valid array from the start.
    options.fields = FieldMap{{kKindKey, word},
                              {kNumberKey, QString::number(number)},
                              {kPathKey, path},
                              {kRoomKey, room},
                              {kTagKey, QString()},
                              {kTierKey, QStringLiteral("2")},
                              {kStatusKey, QStringLiteral("open")},
                              {kPhotosKey, QStringLiteral("[]")}};
    return Note::create(path, QString(), std::move(options));
}

Note MovingPackage::createNest(const QString &name, const QString &kind, const Note &parent, qint64 number)
{
    const QString word = kind.toLower();
    QString own = name.trimmed();
    if (own.isEmpty())
        own = (word.isEmpty() ? QStringLiteral("Nest") : capitalized(word)) + QString::number(number);
    // A parent without a stored path contributes its display title; parent path "Bin3" with own
    // name "Tote2" gives "Bin3-Tote2".
    const QString parentPath = parent.fields.get(kPathKey).value_or(parent.displayTitle());
    const QString path = parentPath + u'-' + own;
    NoteCreateOptions options;
    options.kind = NoteKind::Nest;
    options.parentNoteId = parent.uuid;
    options.color = kNestColor;
    options.origin = QStringLiteral("local");
    options.fields = FieldMap{{kKindKey, word},
                              {kNumberKey, QString::number(number)},
                              {kPathKey, path},
                              {kTierKey, QStringLiteral("2")},
                              {kStatusKey, QStringLiteral("open")},
                              {kPhotosKey, QStringLiteral("[]")}};
    // Unlike a root, a nest's title is its own name only, while its path carries the parent's
    // prefix; nests also get no room or tag field.
    return Note::create(own, QString(), std::move(options));
}

QString MovingPackage::defaultPath(const QString &kind, qint64 number, const QString &title)
{
    const QString base = kind.isEmpty() ? QStringLiteral("pkg") : capitalized(kind);
    // A positive number wins over the title; zero or a negative number falls back to the trimmed
    // title and then to the base, so ("", 0, "  ") gives "pkg".
    if (number > 0)
        return base + QString::number(number);
    const QString t = title.trimmed();
    return t.isEmpty() ? base : t;
}

QStringList MovingPackage::readItems(const QString &body)
{
    QStringList out;
    for (QStringView line : QStringView(body).split(u'\n')) {
        // Only one bullet directly at the start of the line is cut, and before trimming: "- socks"
        // gives "socks", but "  - socks" keeps "- socks".
        if (!line.isEmpty() && isBullet(line.front()))
            line = line.mid(1);
        line = line.trimmed();
        if (!line.isEmpty())
            out.append(line.toString());
    }
    return out;
}

QString MovingPackage::writeItems(const QStringList &items)
{
    // Items are not escaped, so an item holding a line break reads back as two items.
    return items.join(u'\n');
}

QStringList MovingPackage::readPhotos(const std::optional<QString> &text)
{
    QStringList out;
    if (!text || text->isEmpty())
        return out;
    const QByteArray utf8 = text->toUtf8();
    const auto value = json::parse(std::string_view(utf8.constData(), size_t(utf8.size())));
    // Text that is not JSON is read as a list separated by '|', with empty pieces dropped:
    // "a.jpg||b.jpg" gives two photos.
    if (!value) {
        for (const QString &piece : text->split(u'|')) {
            if (!piece.isEmpty())
                out.append(piece);
        }
        return out;
    }
    // Valid JSON that is not an array, such as "42", gives no photos.
    if (!value->is_array())
        return out;
    for (const auto &element : value->get_array()) {
        // Each element goes through json::textForm, and elements whose text is empty are dropped.
        const QString t = json::textForm(element);
        if (!t.isEmpty())
            out.append(t);
    }
    return out;
}

std::optional<qint64> MovingPackage::parseNumber(const QString &text)
{
    bool ok = false;
    // Only base 10 is accepted, so "0x10" gives nothing rather than 16, and so does empty text.
    const qint64 n = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return n;
}

} // namespace tallowick
