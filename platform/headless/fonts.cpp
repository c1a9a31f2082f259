// fonts.cpp: fonts come from the shared FreeType code unchanged.
#include "platform/headless/state.h"

#include "platform/common/common.h"

FontId createFont(const FontSpec& spec) { return common::createFont(spec); }

void destroyFont(FontId font) { common::destroyFont(font); }

int32_t fontEmSquare(FontId font) { return common::fontEmSquare(font); }

std::optional<GlyphOutline> glyphOutline(FontId font, uint8_t code) { return common::glyphOutline(font, code); }
