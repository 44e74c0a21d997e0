// Under XWayland the hook sees the pointer's way only while it lies over one of
// XWayland's windows: coming from elsewhere (the desktop, a native Wayland
// window, a row below the edge strip) it seems to jump, and the relative motion
// that carried it there may still come as raw motion, late and out of order
// with the crossing events. Measured from the last place the hook saw, that
// motion would look like a push (600 px up from the desktop onto a window on
// the top row is 70 messages). The guard tells which batches of raw motion may
// be measured from the place before them.
//
// A crossing is any EnterNotify or LeaveNotify the watcher gets: on the root
// with detail Inferior (the pointer went off all of XWayland's windows, or came
// onto one from nowhere) and on its edge strips. XWayland reports crossings as
// it hears of them, but queues the motion that came with them and hands it on
// after them, with the same server time or a millisecond later; a burst of
// crossings may come before all of their motion. So not measured:
// - the first batch with motion after a crossing, whatever its times;
// - any batch holding motion not later than the last crossing, even when the
//   motion of one crossing is split over batches.
// On plain X11 nothing selects crossings and every batch is measured.
#pragma once

namespace mousehook {

class ArrivalGuard {
public:
    // An X server timestamp in milliseconds (32 bits, wrapping).
    using ServerTime = unsigned long;

    void crossed(ServerTime time);
    void moved(ServerTime time);

    // Whether the batch read since the last call may be measured from the place
    // before it; the next batch starts.
    bool takeBatchTrusted();

private:
    bool m_crossed = false;      // a crossing with no motion read after it yet
    bool m_anyCrossing = false;
    ServerTime m_lastCrossing = 0;
    bool m_untrusted = false;    // the current batch
};

} // namespace mousehook
