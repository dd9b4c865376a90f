/*
 * Shows each sticky note as its own native window through a multi-window facility. The window id
 * is kept per note uuid, so opening a note again moves and retitles its window. When the facility
 * throws, the note goes to a fallback bridge instead. Closes are passed to the fallback too, so a
 * sticky shown there also closes. Windows closed from outside are reported by uuid through
 * windowGone; windows this bridge closes are forgotten first.
 */
#include "stickies/osmultiwindowstickybridge.h"

#include "multiwindow/multiwindowfacility.h"
#include "util/json.h"

#include <QDebug>

#include <exception>

namespace tallowick {

namespace {

// Number text for the debug log only.
QString real(double v)
{
    return QString::fromStdString(json::formatDouble(v));
}

} // namespace

OsMultiWindowStickyBridge::OsMultiWindowStickyBridge(MultiWindowFacility &facility,
                                                     std::unique_ptr<StickyWindowBridge> fallback)
    : m_facility(facility)
    , m_fallback(std::move(fallback))
{
    // The connection's context is the facility, not this bridge, so the destructor must disconnect
    // it before the captured this dangles.
    m_gone = QObject::connect(&facility, &MultiWindowFacility::windowGone, &facility,
                              [this](int id) { onWindowGone(id); });
}

OsMultiWindowStickyBridge::~OsMultiWindowStickyBridge()
{
    QObject::disconnect(m_gone);
}

// The compact JSON object handed to createWindow: the note's uuid, title and frame.
QString OsMultiWindowStickyBridge::argumentsText(const Note &note, double x, double y, double width,
                                                 double height)
{
    return QString::fromStdString(json::compact(boost::json::object{{"uuid", json::fromQString(note.uuid)},
                                                                    {"title", json::fromQString(note.title)},
                                                                    {"x", x},
                                                                    {"y", y},
                                                                    {"width", width},
                                                                    {"height", height}}));
}

QString OsMultiWindowStickyBridge::windowTitle(const Note &note)
{
    const QString t = note.title.trimmed();
    // A blank or whitespace-only title shows as "Sticky".
    return t.isEmpty() ? QStringLiteral("Sticky") : t;
}

void OsMultiWindowStickyBridge::openSticky(const Note &note, double x, double y, double width, double height)
{
    try {
        const QString arguments = argumentsText(note, x, y, width, height);
        const QString title = windowTitle(note);
        const QRectF frame(x, y, width, height);
        // A known window is reused; if any call on it throws, its id is dropped and a fresh window
        // is made below.
        if (auto it = m_windowIds.find(note.uuid); it != m_windowIds.end()) {
            try {
                m_facility.setFrame(*it, frame);
                m_facility.setTitle(*it, title);
                m_facility.show(*it);
                return;
            } catch (const std::exception &) {
                m_windowIds.remove(note.uuid);
            }
        }
        const int id = m_facility.createWindow(arguments);
        m_facility.setFrame(id, frame);
        m_facility.setTitle(id, title);
        m_facility.show(id);
        m_windowIds.insert(note.uuid, id);
        qDebug().noquote() << QStringLiteral("OsMultiWindowStickyBridge: native sticky ") + note.uuid +
                                  QStringLiteral(" windowId=") + QString::number(id) +
                                  QStringLiteral(" at (") + real(x) + u',' + real(y) + QStringLiteral(") ") +
                                  real(width) + u'x' + real(height);
    } catch (const std::exception &e) {
        // No stack trace is available here; the error text names the cause.
        qDebug().noquote() << QStringLiteral("OsMultiWindowStickyBridge fallback: ") +
                                  QString::fromUtf8(e.what()) + u'\n';
        // Any failure making or showing a new window puts the note on the fallback.
        m_fallback->openSticky(note, x, y, width, height);
    }
}

void OsMultiWindowStickyBridge::closeSticky(const QString &noteUuid)
{
    if (auto it = m_windowIds.find(noteUuid); it != m_windowIds.end()) {
        const int id = *it;
        // Erased before closing, so if closing raises windowGone, onWindowGone finds no uuid and
        // reports nothing.
        m_windowIds.erase(it);
        try {
            m_facility.close(id);
        } catch (const std::exception &) {
            // The window is gone already.
        }
    }
    m_fallback->closeSticky(noteUuid);
}

void OsMultiWindowStickyBridge::closeAll()
{
    // Copied and cleared before closing for the same reason; a failing close is ignored so the
    // rest still close.
    const QList<int> ids = m_windowIds.values();
    m_windowIds.clear();
    for (int id : ids) {
        try {
            m_facility.close(id);
        } catch (const std::exception &) {
        }
    }
    m_fallback->closeAll();
}

void OsMultiWindowStickyBridge::onWindowGone(int id)
{
    // An empty uuid here means no note maps to this id.
    const QString uuid = m_windowIds.key(id);
    if (uuid.isEmpty())
        return; // closed from here: the controller knows
    m_windowIds.remove(uuid);
    windowGone(uuid);
}

std::unique_ptr<StickyWindowBridge> createStickyWindowBridge(MultiWindowFacility &facility)
{
    // Native windows, with the in-app board as fallback.
    return std::make_unique<OsMultiWindowStickyBridge>(facility, std::make_unique<InAppStickyBridge>());
}

} // namespace tallowick
