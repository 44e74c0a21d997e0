#pragma once
#include <QPoint>

#include <memory>
#include <optional>

// The pointer position and the primary display's width, in screen pixels.
class ScreenPointer {
public:
    virtual ~ScreenPointer() = default;
    // None while the pointer is over no window of the program's display: in a
    // Wayland session, over a native Wayland window or the bare desktop, where
    // XWayland only remembers the last place it saw the pointer.
    virtual std::optional<QPoint> cursorPos() const = 0;
    virtual int primaryScreenWidth() const = 0;
};

class XWaylandPointerPresence;

class QtScreenPointer : public ScreenPointer {
public:
    // Under XWayland, starts following whether the pointer is over one of its
    // windows; to be made once the application object exists.
    QtScreenPointer();
    ~QtScreenPointer() override;
    std::optional<QPoint> cursorPos() const override;
    int primaryScreenWidth() const override;

private:
    std::unique_ptr<XWaylandPointerPresence> m_presence;
};
