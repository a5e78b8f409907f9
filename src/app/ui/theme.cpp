/*
 * Sets the application-wide style, palette and font in one call; widgets take them unless they set
 * their own.
 */
#include "app/ui/theme.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyleFactory>

using namespace Qt::StringLiterals;

namespace cbc {

void applyLightTheme(QApplication &app)
{
    app.setStyle(QStyleFactory::create(u"Fusion"_s));
    // Starts from a default palette and overrides only these roles; in the disabled group, only
    // button text and text are changed.
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0xF3, 0xF5, 0xF8));
    palette.setColor(QPalette::WindowText, QColor(0x1F, 0x23, 0x28));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xF7, 0xF9, 0xFC));
    palette.setColor(QPalette::Text, QColor(0x1F, 0x23, 0x28));
    palette.setColor(QPalette::Button, QColor(0xFA, 0xFB, 0xFC));
    palette.setColor(QPalette::ButtonText, QColor(0x1F, 0x23, 0x28));
    palette.setColor(QPalette::Highlight, QColor(0x33, 0x7A, 0xB7));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xE1));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0xA0, 0xA4, 0xA8));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0xA0, 0xA4, 0xA8));
    app.setPalette(palette);

    QFont font(u"Noto Sans CJK SC"_s);
    // The families are tried in order for each character, so Latin text can use the first family
    // that is installed while Chinese text falls back to a later one that has the glyphs.
    font.setFamilies({u"Segoe UI"_s, u"Noto Sans CJK SC"_s, u"Microsoft YaHei"_s, u"WenQuanYi Micro Hei"_s});
    // A pixel size rather than a point size, so the text keeps the same pixel height whatever DPI
    // the screen reports.
    font.setPixelSize(12);
    app.setFont(font);
}

} // namespace cbc
