// SPDX-License-Identifier: GPL-3.0-or-later
// Places and sizes of the window state are in twips; the screen has 15 twips to a pixel.
#pragma once
#include <QFont>
#include <QRect>

namespace tw {

inline int px(int twips)
{
    return (twips + 7) / 15;
}
inline QRect pxRect(int l, int t, int w, int h)
{
    return QRect(px(l), px(t), px(w), px(h));
}

// The font of the ordinary controls: small and narrow, so captions fit the fixed places.
inline QFont controlFont()
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStretch(QFont::SemiCondensed);
    f.setPixelSize(11);
    f.setBold(false);
    f.setItalic(false);
    return f;
}

} // namespace tw
