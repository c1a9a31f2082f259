// scrollBars.cpp: how a scroll bar settles what it is asked, and when it shows.
#include "platform/common/common.h"

#include <algorithm>

namespace common {

ScrollInfo settledScrollInfo(const ScrollInfo& asked, bool thumbHeld, int32_t track)
{
    ScrollInfo s;
    s.minimum = asked.minimum;
    s.maximum = std::max(asked.maximum, asked.minimum);
    const int64_t range = int64_t{s.maximum} - s.minimum + 1;
    s.page = static_cast<int32_t>(std::clamp<int64_t>(asked.page, 0, range));
    const int64_t last = s.page > 0 ? int64_t{s.maximum} - s.page + 1 : s.maximum;
    s.position = static_cast<int32_t>(std::max<int64_t>(s.minimum, std::min<int64_t>(asked.position, last)));
    s.trackPosition = thumbHeld ? track : s.position;
    return s;
}

bool scrollBarShown(const ScrollInfo& s)
{
    return int64_t{s.maximum} - s.minimum + 1 > s.page;
}

} // namespace common
