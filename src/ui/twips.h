// Places and sizes of the window state are in twips; the screen has 15 twips to a pixel.
#pragma once
#include <QRect>

namespace tw {

inline int px(int twips) { return (twips + 7) / 15; }
inline QRect pxRect(int l, int t, int w, int h) { return QRect(px(l), px(t), px(w), px(h)); }

} // namespace tw
