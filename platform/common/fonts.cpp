// fonts.cpp: glyph outlines from the system's fonts (to be built on FreeType and fontconfig).
#include "platform/common/common.h"

namespace common {

// FIXME: resolve faces through fontconfig and read outlines with FreeType.
FontId createFont(const FontSpec&) { return noFont; }
void destroyFont(FontId) {}
int32_t fontEmSquare(FontId) { return 0; }
std::optional<GlyphOutline> glyphOutline(FontId, uint8_t) { return std::nullopt; }

} // namespace common
