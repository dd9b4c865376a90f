/*
 * Builds the program's two looks and makes one of them the application's. The only instances are
 * the dark and light function-local statics, whose constructor fills every colour field. palette()
 * and styleSheet() turn those fields into Qt's formats, and apply() hands them to the application,
 * records the theme in g_current and then notifies every widget with a registered event type.
 * current() reads g_current, so code that restyles on that event sees the theme just applied.
 */
#include "theme/tallowicktheme.h"

#include "theme/tallowickcolors.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace tallowick {

namespace {

// Points at one of the two static themes once apply() has run; both live for the whole program, so
// the pointer stays valid. While it is null, current() falls back to the dark theme.
const TallowickTheme *g_current = nullptr;

QString rgba(const QColor &c)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(QString::number(c.alphaF(), 'f', 3));
}

QColor op(const QColor &c, qreal o)
{
    return TallowickColors::withOpacity(c, o);
}

const QString kInter = QStringLiteral("Inter");
const QString kSerif = QStringLiteral("Cormorant Garamond");

} // namespace

// Lists the requested family first, then Inter and DejaVu Sans, so a missing family falls back in
// that order. Example: a pixelSize of 16 becomes 12 points, which renders as 16 logical pixels at
// 96 per inch.
QFont tallowickFont(const QString &family, qreal pixelSize, int weight, qreal letterSpacing)
{
    QFont f;
    f.setFamilies({family, QStringLiteral("Inter"), QStringLiteral("DejaVu Sans")});
    // Sizes are logical pixels; Qt's point sizes assume 72 per inch against the
    // 96 logical pixels per inch the layouts are designed for.
    f.setPointSizeF(pixelSize * 0.75);
    // The weight is cast straight to QFont::Weight, whose values follow the 100 to 900 scale, so
    // callers pass values such as 400, 500, 600 or 700.
    f.setWeight(QFont::Weight(weight));
    // Zero leaves the font's default spacing alone instead of setting an absolute spacing of zero.
    if (letterSpacing != 0.0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Private, so the two statics below are the only themes; each branch assigns the same set of
// fields, so no field is left at its default in either theme.
TallowickTheme::TallowickTheme(bool dark)
    : m_dark(dark)
{
    const QColor white(Qt::white), black(Qt::black);
    if (dark) {
        primary = TallowickColors::violet();
        onPrimary = white;
        secondary = TallowickColors::gold();
        onSecondary = QColor(0x0C, 0x0A, 0x12);
        error = QColor(0xCF, 0x66, 0x79);
        onError = black;
        surface = TallowickColors::night();
        onSurface = TallowickColors::cream();
        background = QColor(0x12, 0x12, 0x12);
        onBackground = white;
        // Transparent so whatever is painted behind the scaffold shows through.
        scaffold = Qt::transparent;
        text = TallowickColors::cream();
        mutedText = TallowickColors::muted();
        divider = op(TallowickColors::violet(), 0.20);
        appBar = op(QColor(0x0A, 0x04, 0x14), 0.80);
        navigationBar = op(QColor(0x0A, 0x04, 0x14), 0.90);
        card = op(TallowickColors::night(), 0.92);
        fieldFill = op(QColor(0x22, 0x1F, 0x2E), 0.85);
        menu = QColor(0x22, 0x1F, 0x2E);
        tooltip = QColor(0x22, 0x1F, 0x2E);
        pinnedAccent = TallowickColors::gold();
        danger = QColor(0xF8, 0x51, 0x49);
        violetAccent = TallowickColors::violet();
        goldAccent = TallowickColors::gold();
        buttonFill = QColor(0x6B, 0x5C, 0xB8);
        dangerFill = QColor(0xC0, 0x2E, 0x24);
    } else {
        primary = QColor(0x2A, 0x2D, 0x4E);
        onPrimary = white;
        secondary = TallowickColors::violet();
        onSecondary = white;
        error = QColor(0xB0, 0x00, 0x20);
        onError = white;
        surface = white;
        onSurface = TallowickColors::ink();
        background = white;
        onBackground = black;
        scaffold = TallowickColors::paper();
        text = TallowickColors::ink();
        mutedText = TallowickColors::mutedLight();
        divider = op(TallowickColors::ink(), 0.10);
        appBar = TallowickColors::paper();
        navigationBar = white;
        card = white;
        fieldFill = white;
        menu = white;
        tooltip = QColor(0x3A, 0x38, 0x48);
        pinnedAccent = QColor(0x7A, 0x5E, 0x1A);
        danger = QColor(0xB4, 0x23, 0x18);
        violetAccent = QColor(0x5E, 0x4F, 0xB0);
        goldAccent = QColor(0x7A, 0x5E, 0x1A);
        buttonFill = QColor(0x6B, 0x5C, 0xB8);
        dangerFill = QColor(0xB4, 0x23, 0x18);
    }
}

const TallowickTheme &TallowickTheme::dark()
{
    // Built on first use and kept until exit, which is what lets g_current hold its address.
    static const TallowickTheme theme(true);
    return theme;
}

const TallowickTheme &TallowickTheme::light()
{
    static const TallowickTheme theme(false);
    return theme;
}

const TallowickTheme &TallowickTheme::current()
{
    return g_current ? *g_current : dark();
}

QFont TallowickTheme::font(TextStyle style) const
{
    // The dark look sets display and headline styles in the serif; the light
    // one keeps Inter throughout.
    const QString display = m_dark ? kSerif : kInter;
    // Each enumerator has a case, so the final return is reached only for a value outside the
    // enum. Example: HeadlineMedium gives Cormorant Garamond at 28 px, weight 600, in the dark
    // theme, and Inter at 28 px, weight 400, in the light one.
    switch (style) {
    case TextStyle::DisplayLarge:
        return tallowickFont(display, 52, m_dark ? 600 : 400);
    case TextStyle::HeadlineMedium:
        return tallowickFont(display, 28, m_dark ? 600 : 400);
    case TextStyle::TitleLarge:
        return tallowickFont(kInter, 20, 600);
    case TallowickTheme::TextStyle::TitleMedium:
        return tallowickFont(kInter, 16, 500);
    case TextStyle::BodyLarge:
        return tallowickFont(kInter, 16, 400);
    case TextStyle::BodyMedium:
        return tallowickFont(kInter, 14, 400);
    case TextStyle::BodySmall:
        return tallowickFont(kInter, 12, 400);
    case TextStyle::LabelLarge:
        return tallowickFont(kInter, 14, 500);
    case TextStyle::AppBarTitle:
        // The two app bar titles differ by more than family: the dark one is 22 px with 0.6
        // spacing, the light one 20 px at weight 700 with no spacing.
        return m_dark ? tallowickFont(kSerif, 22, 600, 0.6) : tallowickFont(kInter, 20, 700);
    }
    return tallowickFont(kInter, 14, 400);
}

QColor TallowickTheme::textColor(TextStyle style) const
{
    // In the light theme every style uses text; only the dark theme singles out HeadlineMedium
    // (cream) and DisplayLarge and AppBarTitle (brand gold).
    if (!m_dark)
        return text;
    switch (style) {
    case TextStyle::HeadlineMedium:
        return TallowickColors::cream();
    case TextStyle::DisplayLarge:
    case TextStyle::AppBarTitle:
        return TallowickColors::gold();
    default:
        return text;
    }
}

QFont TallowickTheme::sectionLabel()
{
    return tallowickFont(kInter, 10.5, 700, 1.6);
}

// Static but reads current(), so the label colour follows the applied theme while its font is the
// same in both.
QColor TallowickTheme::sectionLabelColor()
{
    return current().violetAccent;
}

QFont TallowickTheme::wordmark()
{
    return tallowickFont(kSerif, 28, 600, 1.4);
}

QColor TallowickTheme::wordmarkColor()
{
    // Always the brand gold, whichever theme is current.
    return TallowickColors::gold();
}

QFont TallowickTheme::iconFont(int pixelSize)
{
    // Unlike tallowickFont this sets a pixel size directly and names a single family, with no
    // fallback list.
    QFont f(QStringLiteral("Material Icons"));
    f.setPixelSize(pixelSize);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QPalette TallowickTheme::palette() const
{
    QPalette p;
    const QColor window = m_dark ? TallowickColors::night() : TallowickColors::paper();
    const QColor base = m_dark ? QColor(0x22, 0x1F, 0x2E) : QColor(Qt::white);
    // Active, Inactive and Disabled get the same colours, so a window losing focus keeps its look.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase,
                   m_dark ? QColor(0x26, 0x22, 0x34) : QColor(0xF2, 0xF0, 0xEB));
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, base);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::Highlight, m_dark ? TallowickColors::violet() : primary);
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::ToolTipBase, tooltip);
        p.setColor(group, QPalette::ToolTipText, m_dark ? TallowickColors::cream() : QColor(Qt::white));
        p.setColor(group, QPalette::PlaceholderText, mutedText);
        p.setColor(group, QPalette::Link, TallowickColors::violet());
        p.setColor(group, QPalette::Light, m_dark ? QColor(0x3A, 0x34, 0x52) : QColor(Qt::white));
        p.setColor(group, QPalette::Midlight, m_dark ? QColor(0x2E, 0x29, 0x40) : QColor(0xE8, 0xE4, 0xDE));
        p.setColor(group, QPalette::Mid, m_dark ? QColor(0x3A, 0x34, 0x52) : QColor(0xC9, 0xC4, 0xBC));
        p.setColor(group, QPalette::Dark, m_dark ? QColor(0x0C, 0x0A, 0x12) : QColor(0x9A, 0x95, 0x8E));
        p.setColor(group, QPalette::Shadow, Qt::black);
    }
    // These must come after the loop: they overwrite the Disabled group's text roles it just
    // filled, so disabled text shows muted.
    p.setColor(QPalette::Disabled, QPalette::Text, mutedText);
    p.setColor(QPalette::Disabled, QPalette::WindowText, mutedText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, mutedText);
    return p;
}

QString TallowickTheme::styleSheet() const
{
    // Colours used only by the style sheet, derived per theme here instead of being stored as
    // fields.
    const QColor violet = TallowickColors::violet();
    const QColor gold = TallowickColors::gold();
    const QColor fieldText = m_dark ? TallowickColors::cream() : TallowickColors::ink();
    const QColor fieldBorder = m_dark ? op(violet, 0.22) : op(TallowickColors::ink(), 0.14);
    const QColor fieldFocus = m_dark ? op(violet, 0.75) : violet;
    // Outlined buttons carry their label in the border colour.
    const QColor outlined = m_dark ? gold : primary;
    // Scroll bar thumbs at rest, under the mouse and pressed; for an idle horizontal bar the
    // sheet's idle rule makes the handle transparent instead.
    const QColor thumb = m_dark ? op(violet, 0.40) : op(TallowickColors::ink(), 0.28);
    const QColor thumbHover = m_dark ? op(violet, 0.70) : op(TallowickColors::ink(), 0.45);
    const QColor thumbDrag = m_dark ? op(gold, 0.75) : op(violet, 0.85);
    const QColor menuText = m_dark ? TallowickColors::cream() : TallowickColors::ink();
    const QColor tipText = m_dark ? TallowickColors::cream() : QColor(Qt::white);
    const QColor dialog = m_dark ? TallowickColors::night() : QColor(Qt::white);

    QString s;
    s += QStringLiteral("QAbstractScrollArea { background: transparent; border: none; }\n"
                        "QAbstractScrollArea > QWidget#qt_scrollarea_viewport { background: transparent; }\n"
                        "QScrollArea > QWidget > QWidget { background: transparent; }\n");
    // Each block is filled by one multi-argument arg() call, which replaces %1 to %9 by number, so
    // a placeholder may appear more than once or out of order, as %3 and %9 in the menu block.
    s += QStringLiteral(
             "QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QComboBox {"
             " background: %1; color: %2; border: 1px solid %3; border-radius: 14px;"
             " padding: 8px 12px; selection-background-color: %4; selection-color: white; }\n"
             "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QComboBox:focus"
             " { border: 1px solid %5; }\n"
             "QComboBox::drop-down { border: none; width: 24px; }\n")
             .arg(rgba(fieldFill), rgba(fieldText), rgba(fieldBorder), rgba(op(violet, 0.6)),
                  rgba(fieldFocus));
    // Hover and press colours derive from buttonFill through lighter(112) and darker(112). A
    // button matches the outlined rules only if its tallowickOutlined property is "true" when the
    // style sheet polishes it.
    s += QStringLiteral(
             "QPushButton { background: %1; color: white; border: none; border-radius: 12px;"
             " padding: 9px 20px; font-weight: 600; }\n"
             "QPushButton:hover { background: %2; }\n"
             "QPushButton:pressed { background: %3; }\n"
             "QPushButton:disabled { background: %4; color: %5; }\n"
             "QPushButton[tallowickOutlined=\"true\"] { background: transparent; color: %6;"
             " border: 1px solid %6; }\n"
             "QPushButton[tallowickOutlined=\"true\"]:hover { background: %7; }\n"
             "QToolButton { background: transparent; border: none; border-radius: 10px; padding: 6px;"
             " color: %8; }\n"
             "QToolButton:hover { background: %9; }\n")
             .arg(rgba(buttonFill), rgba(buttonFill.lighter(112)), rgba(buttonFill.darker(112)),
                  rgba(op(violet, 0.25)), rgba(mutedText), rgba(outlined), rgba(op(outlined, 0.10)),
                  rgba(text), rgba(op(violet, 0.16)));
    // A menu's default action is shown in the danger colour at normal weight; that is how
    // destructive entries get their colour.
    s += QStringLiteral("QMenu { background: %1; color: %2; border: 1px solid %3; border-radius: 10px;"
                        " padding: 6px; }\n"
                        "QMenu::item { padding: 7px 18px; border-radius: 6px; }\n"
                        "QMenu::item:selected { background: %4; }\n"
                        "QMenu::separator { height: 1px; background: %5; margin: 4px 8px; }\n"
                        // The one destructive entry of a menu is its default
                        // action (see markDestructive).
                        "QMenu::item:default { color: %9; font-weight: normal; }\n"
                        "QToolTip { background: %6; color: %7; border: 1px solid %3; border-radius: 8px;"
                        " padding: 5px 8px; }\n"
                        "QDialog { background: %8; }\n")
             .arg(rgba(menu), rgba(menuText), rgba(op(violet, 0.28)), rgba(op(violet, 0.22)), rgba(divider),
                  rgba(tooltip), rgba(tipText), rgba(dialog), rgba(danger));
    // The same three states as the filled buttons, with dangerFill in place of buttonFill, for
    // buttons whose tallowickDestructive property is "true".
    s += QStringLiteral("QPushButton[tallowickDestructive=\"true\"] { background: %1; color: white; }\n"
                        "QPushButton[tallowickDestructive=\"true\"]:hover { background: %2; }\n"
                        "QPushButton[tallowickDestructive=\"true\"]:pressed { background: %3; }\n")
             .arg(rgba(dangerFill), rgba(dangerFill.lighter(112)), rgba(dangerFill.darker(112)));
    // Scrollbars: vertical thumbs always visible and 5 thick; horizontal ones
    // 4 thick, showing their thumb only while scrolling (the scroll behaviour
    // marks them idle). The round ends stand for the radius of 8, which a
    // style sheet cannot draw on a bar thinner than twice that.
    s += QStringLiteral(
             "QScrollBar:vertical { background: transparent; width: 9px; margin: 2px; }\n"
             "QScrollBar::handle:vertical { background: %1; border-radius: 2px; min-height: 28px; }\n"
             "QScrollBar:horizontal { background: transparent; height: 8px; margin: 2px; }\n"
             "QScrollBar::handle:horizontal { background: %1; border-radius: 2px; min-width: 28px; }\n"
             "QScrollBar:horizontal[tallowickIdle=\"true\"] { background: transparent; }\n"
             "QScrollBar[tallowickIdle=\"true\"]::handle:horizontal { background: transparent; }\n"
             "QScrollBar::handle:hover { background: %2; }\n"
             "QScrollBar::handle:pressed { background: %3; }\n"
             "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none;"
             " background: none; }\n"
             "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n")
             .arg(rgba(thumb), rgba(thumbHover), rgba(thumbDrag));
    // frameShape 4 and 5 are QFrame::HLine and QFrame::VLine; such lines draw in the foreground
    // colour, so this rule tints dividers.
    s += QStringLiteral("QFrame[frameShape=\"4\"], QFrame[frameShape=\"5\"] { color: %1; }\n")
             .arg(rgba(divider));
    // Outlined buttons fade when off, as the filled ones do.
    s += QStringLiteral(
             "QPushButton[tallowickOutlined=\"true\"]:disabled { background: transparent; color: %1;"
             " border: 1px solid %2; }\n")
             .arg(rgba(mutedText), rgba(op(mutedText, 0.45)));
    return s;
}

// The order matters: g_current is set only after style, palette, font and style sheet are in
// place, and before the event goes out, so handlers that read current() get the new theme.
void TallowickTheme::apply(QApplication &app) const
{
    // Creates a Fusion style only when the current style is missing or has another name, so
    // re-applying a theme keeps the existing style object.
    if (!app.style() || app.style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.setPalette(palette());
    app.setFont(tallowickFont(kInter, 14, 400));
    app.setStyleSheet(styleSheet());
    g_current = this;
    // Views that paint or style themselves restyle on this event; sent to all
    // widgets so hidden screens are current when they are shown again.
    const auto widgets = QApplication::allWidgets();
    for (QWidget *w : widgets) {
        // A fresh event for each widget, sent synchronously, so every widget has handled it before
        // apply() returns.
        QEvent e(changedEventType());
        QCoreApplication::sendEvent(w, &e);
    }
}

// Unlike rgba() above, this writes alpha as an integer from 0 to 255.
QString TallowickTheme::textColorRule(const QColor &colour)
{
    return QStringLiteral("color: rgba(%1, %2, %3, %4);")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

QEvent::Type TallowickTheme::changedEventType()
{
    // Registered on the first call; every later call returns that same type.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

} // namespace tallowick
