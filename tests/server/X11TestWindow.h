#pragma once

#include <QPoint>
#include <QString>
#include <QTest>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// The pointer's position on the root window, and the button mask when asked.
inline QPoint x11Pointer(Display *display, unsigned *buttons = nullptr)
{
    Window root = 0;
    Window child = 0;
    int x = 0;
    int y = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &windowX, &windowY, &mask);
    if (buttons)
        *buttons = mask;
    return QPoint(x, y);
}

// A focused window on the test's own display connection that collects what is typed into it.
class X11TestWindow
{
public:
    explicit X11TestWindow(Display *display) : mvDisplay(display)
    {
        const Window root = DefaultRootWindow(display);
        mvWindow = XCreateSimpleWindow(display, root, 0, 0, 200, 200, 0, 0, 0);
        XSelectInput(display, mvWindow, KeyPressMask | FocusChangeMask | ExposureMask);
        XMapRaised(display, mvWindow);
        XSync(display, False);
        mvViewable = QTest::qWaitFor([&] {
            XWindowAttributes attributes;
            XGetWindowAttributes(display, mvWindow, &attributes);
            return attributes.map_state == IsViewable;
        });
        XSetInputFocus(display, mvWindow, RevertToParent, CurrentTime);
        XSync(display, False);
    }
    ~X11TestWindow()
    {
        XDestroyWindow(mvDisplay, mvWindow);
        XSync(mvDisplay, False);
    }

    // Everything typed so far, as the window's client reads it (the keymap as of each key press).
    QString text()
    {
        while (XPending(mvDisplay)) {
            XEvent event;
            XNextEvent(mvDisplay, &event);
            if (event.type == MappingNotify) {
                XRefreshKeyboardMapping(&event.xmapping);
            } else if (event.type == KeyPress) {
                char buffer[16] = {};
                KeySym sym = NoSymbol;
                XLookupString(&event.xkey, buffer, sizeof buffer, &sym, nullptr);
                // Printable Latin-1 keysyms are their character; others carry it in the low bits.
                if ((sym >= 0x20 && sym <= 0x7e) || (sym >= 0xa0 && sym <= 0xff))
                    mvText += QChar(static_cast<ushort>(sym));
                else if ((sym & 0xff000000) == 0x01000000)
                    mvText += QChar(static_cast<ushort>(sym & 0xffff));
            }
        }
        return mvText;
    }
    Window window() const { return mvWindow; }
    bool viewable() const { return mvViewable; }

private:
    Display *mvDisplay;
    Window mvWindow;
    bool mvViewable = false;
    QString mvText;
};
