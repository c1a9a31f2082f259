// capture.cpp: mouse capture, cancel mode, and the cursors (standard ones and those made from masks).
#include "platform/qt/backend.h"

#include <QBitmap>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace qtBackend {

namespace {

WindowId capture = noWindow;
QPointer<QWidget> cursorWidget; // where the mouse was last seen: the cursor shown there is ours
// Made on first use: a cursor needs the application object.
std::optional<QCursor> current;
CursorId currentId = 0;

std::map<CursorId, QCursor>& createdCursors()
{
    static std::map<CursorId, QCursor> cursors;
    return cursors;
}
CursorId nextCursor = 3;

QWidget* captureWidget()
{
    const Window* w = findWindow(capture);
    return w ? w->client.data() : nullptr;
}

void showCurrent()
{
    QWidget* target = capture != noWindow ? captureWidget() : cursorWidget.data();
    if (target && current)
        target->setCursor(*current);
}

bool bitAt(const std::vector<uint8_t>& mask, int32_t rowBytes, int32_t x, int32_t y)
{
    // Most significant bit first: bit 7 of a byte is its leftmost pixel.
    const uint8_t byte = mask[static_cast<size_t>(y) * static_cast<size_t>(rowBytes) + static_cast<size_t>(x / 8)];
    return (byte >> (7 - x % 8)) & 1;
}

QImage monoImage(int32_t width, int32_t height)
{
    QImage image(width, height, QImage::Format_Mono);
    image.setColorCount(2);
    image.setColor(0, qRgb(255, 255, 255)); // colour 0 of a bitmap
    image.setColor(1, qRgb(0, 0, 0));       // colour 1
    image.fill(0);
    return image;
}

} // namespace

void sendCancelMode()
{
    const WindowId target = capture;
    if (target == noWindow)
        return;
    Message m;
    m.kind = MessageKind::cancelMode;
    sendMessage(target, m);
    if (capture == target)
        releaseCapture();
}

void noteCursorWidget(QWidget* widget)
{
    cursorWidget = widget;
}

CursorId currentCursorId()
{
    return currentId;
}

void setQtCursorShape(Qt::CursorShape shape)
{
    current = QCursor(shape);
    currentId = noCursor;
    showCurrent();
}

void forgetWindowInput(WindowId id)
{
    if (capture == id)
        releaseCapture();
    if (cursorWidget && windowOfWidget(cursorWidget) == id)
        cursorWidget = nullptr;
}

} // namespace qtBackend

using namespace qtBackend;

void setCapture(WindowId window)
{
    Window* w = findWindow(window);
    if (!w || !w->client || w->destroying)
        return;
    if (capture != noWindow && capture != window)
        releaseCapture();
    capture = window;
    w->client->grabMouse();
    showCurrent();
}

void releaseCapture()
{
    if (QWidget* widget = captureWidget())
        widget->releaseMouse();
    capture = noWindow;
}

WindowId captureWindow()
{
    return findWindow(capture) ? capture : noWindow;
}

Point cursorPosition()
{
    const QPoint p = QCursor::pos();
    const QScreen* screen = QGuiApplication::screenAt(p);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    return toDevicePoint(QPointF(p), ratio);
}

CursorId createCursor(const CursorImage& image)
{
    if (image.width <= 0 || image.height <= 0 || image.width > 256 || image.height > 256)
        return noCursor;
    const int32_t rowBytes = ((image.width + 31) / 32) * 4;
    const size_t needed = static_cast<size_t>(rowBytes) * static_cast<size_t>(image.height);
    if (image.andMask.size() < needed || image.xorMask.size() < needed)
        return noCursor;
    // AND 0 draws: XOR 0 black, XOR 1 white. AND 1 leaves the screen: XOR 0
    // transparent, XOR 1 inverted. Qt's pair (bitmap, mask) says the same
    // with mask = not AND and bitmap = not (AND xor XOR).
    // X shows a cursor's pixels as they are, in device pixels: on a scaled
    // screen each pixel becomes a square of them (nearest, so the shape
    // stays two-coloured). Wayland scales a cursor itself.
    const double ratio = QGuiApplication::platformName().startsWith(QLatin1String("wayland")) ? 1.0 : ::pixelRatio();
    const int width = std::max(1, toDevice(image.width, ratio));
    const int height = std::max(1, toDevice(image.height, ratio));
    QImage bitmap = monoImage(width, height);
    QImage mask = monoImage(width, height);
    for (int y = 0; y < height; ++y) {
        const auto sy = std::min(image.height - 1, static_cast<int32_t>((y + 0.5) / ratio));
        for (int x = 0; x < width; ++x) {
            const auto sx = std::min(image.width - 1, static_cast<int32_t>((x + 0.5) / ratio));
            const bool a = bitAt(image.andMask, rowBytes, sx, sy);
            const bool b = bitAt(image.xorMask, rowBytes, sx, sy);
            if (!a)
                mask.setPixel(x, y, 1);
            if (a == b)
                bitmap.setPixel(x, y, 1);
        }
    }
    // The hot spot in the middle of its pixel's square.
    const int hotX = std::clamp(static_cast<int>(std::floor((image.hotSpot.x + 0.5) * ratio)), 0, width - 1);
    const int hotY = std::clamp(static_cast<int>(std::floor((image.hotSpot.y + 0.5) * ratio)), 0, height - 1);
    const CursorId id = nextCursor++;
    createdCursors().emplace(id, QCursor(QBitmap::fromImage(bitmap), QBitmap::fromImage(mask), hotX, hotY));
    return id;
}

void destroyCursor(CursorId cursor)
{
    createdCursors().erase(cursor);
}

void setCursor(CursorId cursor)
{
    switch (cursor) {
    case 0:
        current = QCursor(Qt::ArrowCursor);
        break;
    case 1:
        current = QCursor(Qt::CrossCursor);
        break;
    case 2:
        current = QCursor(Qt::WaitCursor);
        break;
    default: {
        const auto it = createdCursors().find(cursor);
        if (it == createdCursors().end())
            return;
        current = it->second;
        break;
    }
    }
    currentId = cursor;
    showCurrent();
}
