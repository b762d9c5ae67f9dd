// SPDX-License-Identifier: GPL-3.0-or-later
// Top-level window search and close over X11.
//
// The top-level windows are the window manager's client list (stacking order, top first) when
// a window manager keeps one, else the root window's children (top first). A window counts
// when it is mapped and has no WM_TRANSIENT_FOR (an owned pop-up); its title is _NET_WM_NAME,
// else WM_NAME, at most 127 characters. Closing asks the window with WM_DELETE_WINDOW.
// Without an X display nothing is ever found.
#include "platform/linux_platform.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <string>
#include <vector>

namespace tw {

namespace {

// Windows may vanish while we look at them: such errors are expected and ignored.
int ignoreXErrors(Display *, XErrorEvent *)
{
    return 0;
}

class XConnection {
public:
    XConnection() : dpy_(XOpenDisplay(nullptr))
    {
        if (dpy_)
            old_ = XSetErrorHandler(ignoreXErrors);
    }
    ~XConnection()
    {
        if (dpy_) {
            XSync(dpy_, False);
            XSetErrorHandler(old_);
            XCloseDisplay(dpy_);
        }
    }
    Display *get() const { return dpy_; }

private:
    Display *dpy_;
    XErrorHandler old_ = nullptr;
};

// The WINDOW list held in a root property, or nothing when the property is missing.
bool windowListProperty(Display *dpy, const char *name, std::vector<Window> &out)
{
    const Atom prop = XInternAtom(dpy, name, True);
    if (prop == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), prop, 0, 1L << 20, False, XA_WINDOW, &type, &format, &count,
                           &after, &data) != Success ||
        type != XA_WINDOW || format != 32) {
        if (data)
            XFree(data);
        return false;
    }
    const auto *ids = reinterpret_cast<const unsigned long *>(data);
    out.assign(ids, ids + count);
    XFree(data);
    return true;
}

// Top-level windows, top of the stacking order first.
std::vector<Window> topLevelWindows(Display *dpy)
{
    std::vector<Window> list;
    if (windowListProperty(dpy, "_NET_CLIENT_LIST_STACKING", list) ||
        windowListProperty(dpy, "_NET_CLIENT_LIST", list)) {
        return {list.rbegin(), list.rend()};
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n) && children) {
        list.assign(children, children + n); // bottom first
        XFree(children);
    }
    return {list.rbegin(), list.rend()};
}

std::string windowTitle(Display *dpy, Window w)
{
    std::string title;
    const Atom netName = XInternAtom(dpy, "_NET_WM_NAME", True);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", True);
    if (netName != None && utf8 != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(dpy, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
                Success &&
            data && type == utf8 && format == 8)
            title.assign(reinterpret_cast<const char *>(data), count);
        if (data)
            XFree(data);
    }
    if (title.empty()) {
        char *name = nullptr;
        if (XFetchName(dpy, w, &name) && name) {
            title = name;
            XFree(name);
        }
    }
    // The title as a 128-character buffer holds it: at most 127 characters.
    if (title.size() > 127)
        title.resize(127);
    return title;
}

bool isCandidate(Display *dpy, Window w)
{
    XWindowAttributes attrs{};
    if (!XGetWindowAttributes(dpy, w, &attrs) || attrs.map_state != IsViewable)
        return false;
    Window owner = 0;
    if (XGetTransientForHint(dpy, w, &owner))
        return false;
    return true;
}

Window findWindow(Display *dpy, const std::string &pattern)
{
    for (Window w : topLevelWindows(dpy)) {
        if (!isCandidate(dpy, w))
            continue;
        const std::string title = windowTitle(dpy, w);
        if (title.empty())
            continue;
        if (matchTitlePattern(pattern, title))
            return w;
    }
    return 0;
}

} // namespace

uint64_t LinuxPlatform::findTopWindow(const std::string &pattern)
{
    XConnection x;
    if (!x.get())
        return 0;
    return findWindow(x.get(), pattern);
}

bool LinuxPlatform::closeAppByTitle(const std::string &pattern)
{
    XConnection x;
    Display *dpy = x.get();
    if (!dpy)
        return false;
    const Window w = findWindow(dpy, pattern);
    if (!w)
        return false;

    // A window that does not take part in WM_DELETE_WINDOW refuses the polite close.
    const Atom protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    const Atom del = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    Atom *list = nullptr;
    int n = 0;
    bool accepts = false;
    if (XGetWMProtocols(dpy, w, &list, &n) && list) {
        for (int i = 0; i < n; ++i)
            accepts = accepts || list[i] == del;
        XFree(list);
    }
    if (!accepts)
        return false;

    XEvent ev;
    std::memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = protocols;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(del);
    ev.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(dpy, w, False, NoEventMask, &ev);
    XSync(dpy, False);
    return sent != 0;
}

} // namespace tw
