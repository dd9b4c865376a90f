#pragma once

#include <QColor>
#include <QEvent>
#include <QFont>
#include <QPalette>
#include <QString>

class QApplication;

namespace tallowick {

// One of the two looks of the program: colour scheme, text styles and the
// component defaults (given to Qt as a palette plus one application style
// sheet). Every screen draws from the theme that is current, so switching
// themes re-styles the running window without rebuilding it.
class TallowickTheme
{
public:
    enum class TextStyle {
        DisplayLarge,
        HeadlineMedium,
        TitleLarge,
        TitleMedium,
        BodyLarge,
        BodyMedium,
        BodySmall,
        LabelLarge,
        AppBarTitle,
    };

    static const TallowickTheme &dark();
    static const TallowickTheme &light();
    // The theme given to the application last; dark until one is applied.
    static const TallowickTheme &current();

    bool isDark() const { return m_dark; }

    // Colour scheme roles.
    QColor primary, onPrimary, secondary, onSecondary, error, onError, surface, onSurface, background,
        onBackground;
    // Transparent in the dark theme so the backdrop shows; paper in the light one.
    QColor scaffold;
    // Text on the scaffold, secondary text, hairlines.
    QColor text, mutedText, divider;
    QColor appBar, navigationBar, card, fieldFill, menu, tooltip;
    // The gold of pinned marks: the brand gold on the night sky, a deeper
    // shade of the same hue on paper so small marks keep their contrast.
    QColor pinnedAccent;
    // Small text in the accent colours. The dark theme uses the palette's
    // violet and gold as they are; on paper both are too pale to read (2.7:1
    // and 1.3:1), so the light theme uses deeper shades of the same hues that
    // keep 4.5:1 against paper and white.
    QColor violetAccent, goldAccent;
    // Filled buttons: a deeper violet than the palette's, in both themes, so
    // their white labels keep 4.5:1 (white on the palette violet is 2.9:1).
    QColor buttonFill;
    // Destructive entries: menu text that removes something, and the fill of
    // a confirmation's destructive button (deep enough for a white label).
    QColor danger, dangerFill;

    QFont font(TextStyle style) const;
    QColor textColor(TextStyle style) const;

    // Small upper-case labels above sections: Inter 10.5, weight 700, spacing 1.6, violet
    // (the current theme's violet for small text).
    static QFont sectionLabel();
    static QColor sectionLabelColor();
    // A style sheet rule giving a label its text colour. Labels coloured
    // through their palette lose it when the application's style sheet
    // polishes them again (it puts back the palette they were first
    // polished with); a rule of their own survives that.
    static QString textColorRule(const QColor &colour);
    // The product name: Cormorant Garamond 28, weight 600, spacing 1.4, gold, with
    // a soft gold glow of blur 18 that the view drawing it adds.
    static QFont wordmark();
    static QColor wordmarkColor();
    static constexpr qreal wordmarkGlowBlur = 18.0;

    // The Material Icons font at a pixel size.
    static QFont iconFont(int pixelSize);

    QPalette palette() const;
    QString styleSheet() const;

    // Makes this the application's theme: style, palette, default font and
    // style sheet. Widgets that paint themselves read current() when painting.
    void apply(QApplication &app) const;

    // Sent to every widget after a theme is applied.
    static QEvent::Type changedEventType();

private:
    explicit TallowickTheme(bool dark);
    bool m_dark;
};

// Font helper shared by the theme and the views: a family list with the
// weight, pixel-based size and letter spacing given.
QFont tallowickFont(const QString &family, qreal pixelSize, int weight, qreal letterSpacing = 0.0);

} // namespace tallowick
