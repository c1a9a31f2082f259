// printing.cpp: a printed document is recorded and its page rendered into an image a test can look at.
#include "platform/headless/state.h"

#include "platform/common/common.h"
#include "raster/bytes.h"

#include <algorithm>

using namespace headless::detail;

namespace {

// Records printed documents in the backend's log and, if pages are rendered, draws their content
// into a page image. startPrintDocument adds the document, printStretched and printText write to
// the last one in the log, and endPrintDocument closes it. Printing without an open document is
// ignored.
headless::PrintedDocument* openDocument()
{
    Backend& b = backend();
    return b.documentOpen && !b.prints.empty() ? &b.prints.back() : nullptr;
}

// Reads a pixel (0x00RRGGBB) of a 24- or 32-bit surface.
uint32_t pixelOf(const Surface& s, int32_t x, int32_t y)
{
    const uint8_t* row = surfaceRow(s, y);
    if (s.bitsPerPixel == 32)
        return reinterpret_cast<const uint32_t*>(row)[x] & 0x00FFFFFFu;
    return readLe24(row + 3 * static_cast<ptrdiff_t>(x));
}

} // namespace

bool startPrintDocument(std::string_view name)
{
    Backend& b = backend();
    if (b.documentOpen)
        return false;
    headless::PrintedDocument doc;
    doc.name = std::string(name);
    doc.page = b.printer.value_or(headless::defaultPrinterPage);
    // A page without area is refused before anything is logged.
    if (doc.page.width <= 0 || doc.page.height <= 0)
        return false;
    // If rendering is off or the image cannot be created, the document still opens and its calls
    // are recorded without being drawn.
    if (b.renderPages && createSurface(doc.image, doc.page.width, doc.page.height, 32))
        fillRect(doc.image, surfaceRect(doc.image), 0x00FFFFFFu);
    b.prints.push_back(std::move(doc));
    b.documentOpen = true;
    return true;
}

void printStretched(const Surface& src, const Rect& srcRect, const Rect& pageRect)
{
    headless::PrintedDocument* doc = openDocument();
    if (!doc)
        return;
    // Recorded before the checks, so the log also holds blocks that cannot be drawn.
    doc->blocks.push_back({srcRect, pageRect});
    if (!doc->image.pixels || !src.pixels || (src.bitsPerPixel != 24 && src.bitsPerPixel != 32))
        return;
    if (rectIsEmpty(srcRect) || rectIsEmpty(pageRect))
        return;
    // Nearest pixel by centres: page pixel x samples the source at
    // left + (x + ½) × srcWidth ÷ pageWidth, clipped to the source.
    const Rect clip = intersectRects(pageRect, surfaceRect(doc->image));
    const int64_t sw = srcRect.width();
    const int64_t sh = srcRect.height();
    const int64_t dw = pageRect.width();
    const int64_t dh = pageRect.height();
    for (int32_t y = clip.top; y < clip.bottom; ++y) {
        // Doubling keeps the half pixel in whole numbers. For 3 source rows on 2 page rows, the
        // results are 1 × 3 ÷ 4 = 0 and 3 × 3 ÷ 4 = 2.
        const int64_t sy = srcRect.top + ((2 * (y - pageRect.top) + 1) * sh) / (2 * dh);
        // srcRect may reach past the source; page pixels that fall there keep what they had.
        if (sy < 0 || sy >= src.height)
            continue;
        uint32_t* out = reinterpret_cast<uint32_t*>(surfaceRow(doc->image, y));
        for (int32_t x = clip.left; x < clip.right; ++x) {
            const int64_t sx = srcRect.left + ((2 * (x - pageRect.left) + 1) * sw) / (2 * dw);
            if (sx < 0 || sx >= src.width)
                continue;
            out[x] = pixelOf(src, static_cast<int32_t>(sx), static_cast<int32_t>(sy));
        }
    }
}

Point printTextExtent(const FontSpec& font, std::string_view text)
{
    const FontId id = common::createFont(font);
    if (id == noFont) {
        // Without the font, a plausible guess keeps the layout going.
        const int32_t height = font.height < 0 ? -font.height : font.height;
        // Half the height is taken for each byte of text: 10 bytes at height -20 give 100 by 20.
        return {static_cast<int32_t>(text.size()) * height / 2, height};
    }
    const Point extent = common::textExtent(id, text);
    common::destroyFont(id);
    return extent;
}

void printText(const FontSpec& font, std::string_view text, const Rect& pageRect)
{
    headless::PrintedDocument* doc = openDocument();
    if (!doc)
        return;
    // The text is logged even if there is no image or the font cannot be created.
    doc->texts.push_back({font, std::string(text), pageRect});
    if (!doc->image.pixels)
        return;
    const FontId id = common::createFont(font);
    if (id == noFont)
        return;
    common::drawTextLine(id, text, doc->image, pageRect, 0);
    common::destroyFont(id);
}

void endPrintDocument()
{
    Backend& b = backend();
    // ended must be set first, since openDocument finds nothing once documentOpen is false.
    if (headless::PrintedDocument* doc = openDocument())
        doc->ended = true;
    b.documentOpen = false;
}

const std::vector<headless::PrintedDocument>& headless::printLog() { return backend().prints; }

// Takes effect with the next document, because the page image is created when a document starts.
void headless::setRenderPrintedPages(bool render) { backend().renderPages = render; }
