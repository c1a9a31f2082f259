// scrollBars.cpp: a window's own scroll bars: the clamp rule, showing and hiding, thumb geometry.
#include "platform/headless/state.h"

#include <algorithm>

namespace headless::detail {

namespace {

// clientArea and scrollBarRect read this same bit, so setting or clearing it both shows or hides
// the bar and changes the room left to the client area.
uint32_t styleBit(ScrollBar bar) { return bar == ScrollBar::vertical ? WindowStyle::vScroll : WindowStyle::hScroll; }

// Shows or hides the bar by its rule; the client area follows at once, as
// the size message that comes from inside setScrollInfo on the other platform.
void applyRule(WindowId window, ScrollBar bar, bool redraw)
{
    Window* w = findWindow(window);
    if (!w)
        return;
    const ScrollInfo& s = w->scroll[static_cast<int>(bar)];
    const bool show = common::scrollBarShown(s);
    const bool shown = w->style & styleBit(bar);
    // A change of state marks the frame even when redraw is false, because the client area grows
    // or shrinks by the bar's 17 pixels. notifyClientSize comes last: it can run the window
    // procedure, after which w may no longer point to a live window.
    if (show != shown) {
        w->style = show ? (w->style | styleBit(bar)) : (w->style & ~styleBit(bar));
        invalidateFrame(window);
        notifyClientSize(window);
        return;
    }
    if (redraw && shown)
        invalidateFrame(window);
}

// A thumb held with the mouse keeps its track position whatever the procedure sets.
bool thumbHeld(WindowId window, ScrollBar bar)
{
    const Gesture& g = backend().gesture;
    return g.kind == Gesture::Kind::scrollThumb && g.window == window && g.bar == bar;
}

// The window must exist, since the result of findWindow is used unchecked; both callers test it
// first. The stored track position is passed along so that a held thumb can keep it.
void settle(WindowId window, ScrollBar bar, const ScrollInfo& asked)
{
    ScrollInfo& s = findWindow(window)->scroll[static_cast<int>(bar)];
    s = common::settledScrollInfo(asked, thumbHeld(window, bar), s.trackPosition);
}

} // namespace

void sendScroll(WindowId window, ScrollBar bar, ScrollRequest request, int32_t value)
{
    Message m;
    m.kind = bar == ScrollBar::vertical ? MessageKind::vScroll : MessageKind::hScroll;
    m.id = static_cast<int32_t>(request);
    m.value = value;
    dispatch(window, m);
}

Rect scrollThumbRect(const Window& w, ScrollBar bar)
{
    const Rect r = scrollBarRect(w, bar);
    if (rectIsEmpty(r))
        return {};
    const ScrollInfo& s = w.scroll[static_cast<int>(bar)];
    const bool vertical = bar == ScrollBar::vertical;
    const int32_t length = vertical ? r.height() : r.width();
    // A short bar is split between its two arrows: at a length of 20 each gets 10, the track is 0
    // and no thumb is returned.
    const int32_t arrow = std::min(vertical ? systemMetric(SystemMetric::vScrollWidth) : systemMetric(SystemMetric::hScrollHeight),
                                   length / 2);
    const int32_t track = length - 2 * arrow;
    const int64_t range = static_cast<int64_t>(s.maximum) - s.minimum + 1;
    int32_t thumb = arrow;
    if (s.page > 0 && range > 0)
        thumb = static_cast<int32_t>(std::max<int64_t>(8, static_cast<int64_t>(track) * s.page / range));
    thumb = std::min(thumb, track);
    if (track <= 0 || thumb <= 0)
        return {};
    // The thumb reaches the end of the track when the last full page is in view, not at maximum.
    // For a bar 200 long with range 0 to 99, page 10 and position 45: arrow 17, track 166, thumb
    // 16, span 90, movable 150 and offset 75, so the thumb starts 92 from the bar's near end.
    const int64_t span = static_cast<int64_t>(s.maximum) - s.minimum - std::max(s.page - 1, 0);
    const int64_t movable = track - thumb;
    const int64_t offset = span > 0 ? movable * (static_cast<int64_t>(s.position) - s.minimum) / span : 0;
    const int32_t at = (vertical ? r.top : r.left) + arrow + static_cast<int32_t>(std::clamp<int64_t>(offset, 0, movable));
    return vertical ? Rect{r.left, at, r.right, at + thumb} : Rect{at, r.top, at + thumb, r.bottom};
}

} // namespace headless::detail

using namespace headless::detail;

void setScrollInfo(WindowId window, ScrollBar bar, const ScrollInfo& info, bool redraw)
{
    Window* w = findWindow(window);
    if (!w || (bar != ScrollBar::horizontal && bar != ScrollBar::vertical))
        return;
    settle(window, bar, info);
    applyRule(window, bar, redraw);
}

// Changes the position in a copy of the stored values, so range and page stay as they were.
// applyRule is not run, so the bar is neither shown nor hidden here.
void setScrollPosition(WindowId window, ScrollBar bar, int32_t position, bool redraw)
{
    Window* w = findWindow(window);
    if (!w || (bar != ScrollBar::horizontal && bar != ScrollBar::vertical))
        return;
    ScrollInfo asked = w->scroll[static_cast<int>(bar)];
    asked.position = position;
    settle(window, bar, asked);
    if (redraw && (w->style & styleBit(bar)))
        invalidateFrame(window);
}

ScrollInfo scrollInfo(WindowId window, ScrollBar bar)
{
    const Window* w = findWindow(window);
    if (!w || (bar != ScrollBar::horizontal && bar != ScrollBar::vertical))
        return {};
    return w->scroll[static_cast<int>(bar)];
}
