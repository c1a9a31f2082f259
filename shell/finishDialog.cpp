// finishDialog.cpp: the finish dialog: congratulation text, rippling picture, Save Image, deleting the saved game.
#include "shell/finishDialog.h"

#include "play/game.h"
#include "play/savedGameFile.h"
#include "platform/common/common.h"
#include "raster/matrix3.h"
#include "raster/numeric.h"
#include "raster/resample.h"
#include "raster/ringGradient.h"
#include "render/effects.h"
#include "resources/archive.h"
#include "resources/formats.h"
#include "shell/centring.h"
#include "shell/glyphText.h"
#include "shell/textFormat.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr uint32_t msPerHour = 3'600'000;
constexpr uint32_t msPerMinute = 60'000;
// LOGPIXELSY / 12288: 1/128 at 96 dots per inch.
constexpr double textScalePerDpi = 0.00008138020833333333;
constexpr int32_t firstLineTop = 15;
constexpr double lineStepUnits = 3000.0; // glyph units from one line's top to the next
constexpr uint32_t yellowInk = 0x00FFFF00;
constexpr double glowSpread = 5.0;
constexpr double glowStrength = 2.5;
// Room left round the fitted picture, in pixels over both sides.
constexpr int32_t pictureInset = 6;
constexpr double rippleRadius = 20.0;
constexpr double rippleStep = 0.05;
constexpr double rippleStrength = 0.7;

// What one open dialog keeps: the controls hold pointers to these images.
struct FinishDialog {
    Game* game = nullptr;
    std::string text;
    std::string* imageFileName = nullptr;
    Surface textImage;
    Surface framePicture; // the fitted picture, never changed after set-up
    Surface shownPicture; // the picture control's image, rewritten every tick
    double ripplePhase = 1.0;
    int32_t rippleTimer = 0;
};

// What the dialog draws itself grows with the screen's pixel ratio, as its layout does.
double screenScale()
{
    const double ratio = pixelRatio();
    return std::isfinite(ratio) && ratio > 0 ? ratio : 1;
}

std::string plural(uint32_t count) { return count == 1 ? "" : "s"; }

// A part of the text: the count and the plural ending, which the languages
// without one simply have no field for.
std::string timePart(uint32_t string, uint32_t count)
{
    const std::string ending = plural(count);
    return formatText(loadString(string), {static_cast<long long>(count), std::string_view(ending)});
}

Surface copyOf(const Surface& s)
{
    Surface copy;
    if (s.pixels && createSurface(copy, s.width, s.height, s.bitsPerPixel))
        copyRect(copy, 0, 0, s, surfaceRect(s));
    return copy;
}

Point controlSize(WindowId dialog, int32_t id)
{
    const Rect r = clientRect(dialogItem(dialog, id));
    return {r.width(), r.height()};
}

void initialise(WindowId dialog, FinishDialog& d)
{
    // Centred on the screen.
    const Rect w = windowRect(dialog);
    const Point screen = screenSize();
    const int32_t left = (screen.x - w.width()) / 2;
    const int32_t top = (screen.y - w.height()) / 2;
    moveWindow(dialog, {left, top, left + w.width(), top + w.height()}, false);

    const Point text = controlSize(dialog, FinishControl::text);
    d.textImage = finishTextImage(d.text, text.x, text.y);
    setDialogItemImage(dialog, FinishControl::text, d.textImage.pixels ? &d.textImage : nullptr);

    const Point picture = controlSize(dialog, FinishControl::picture);
    d.framePicture = fittedPicture(d.game->view.scaled, picture.x, picture.y, d.game->view.boardPixel);
    d.shownPicture = copyOf(d.framePicture);
    setDialogItemImage(dialog, FinishControl::picture, d.shownPicture.pixels ? &d.shownPicture : nullptr);

    checkDialogButton(dialog, FinishControl::deleteSavedGame, true);
    d.ripplePhase = 1.0;
    setTimer(dialog, rippleTimerId, ripplePeriodMs);
    d.rippleTimer = rippleTimerId;
}

void rippleTick(WindowId dialog, FinishDialog& d)
{
    drawRipple(d.framePicture, d.shownPicture, d.ripplePhase);
    // Twenty phases, 1.0 down to 0.05: the rings repeat every second.
    d.ripplePhase -= rippleStep;
    if (!(d.ripplePhase > 0))
        d.ripplePhase = 1.0;
    invalidateRect(dialogItem(dialog, FinishControl::picture), std::nullopt, false);
}

void saveImage(WindowId dialog, FinishDialog& d)
{
    SaveFileOptions options;
    options.filterName = loadString(StringId::jpegFilter);
    options.filterPattern = "*.jpg";
    options.title = loadString(StringId::saveImageTitle);
    options.initialName = *d.imageFileName;
    options.defaultExtension = "jpg";
    options.confirmOverwrite = true;
    centreNextPopup(dialog);
    const std::optional<std::string> chosen = saveFileDialog(dialog, options);
    if (!chosen || chosen->empty())
        return;
    *d.imageFileName = withJpegExtension(*chosen);
    // The carried JPEG as it is, never re-encoded. Written beside the target
    // and renamed over it, so a failed write leaves any old file whole; the
    // failure itself is not reported.
    const std::span<const std::byte> jpeg = loadResource(ResourceType::picture, PictureId::carried);
    if (!jpeg.empty())
        writeFileAtomically(*d.imageFileName, jpeg);
}

FinishDialog& openDialog()
{
    static FinishDialog dialog;
    return dialog;
}

intptr_t finishDialogProc(WindowId dialog, const Message& m)
{
    FinishDialog& d = openDialog();
    switch (m.kind) {
    case MessageKind::initDialog:
        initialise(dialog, d);
        return 1;
    case MessageKind::timer:
        if (m.id != rippleTimerId)
            break;
        rippleTick(dialog, d);
        return 1;
    case MessageKind::command:
        if (m.id == FinishControl::ok) {
            Message close;
            close.kind = MessageKind::close;
            postMessage(dialog, close);
            return 1;
        }
        if (m.id == FinishControl::saveImage) {
            saveImage(dialog, d);
            return 1;
        }
        break;
    case MessageKind::close:
        if (d.rippleTimer != 0)
            killTimer(dialog, d.rippleTimer);
        d.rippleTimer = 0;
        endDialog(dialog, isDialogButtonChecked(dialog, FinishControl::deleteSavedGame) ? 1 : 0);
        return 1;
    default: break;
    }
    return 0;
}

} // namespace

std::string congratulationText(uint32_t elapsedMs)
{
    const uint32_t hours = elapsedMs / msPerHour;
    const uint32_t minutes = (elapsedMs - hours * msPerHour) / msPerMinute;
    const uint32_t seconds = (elapsedMs % msPerMinute) / 1000;
    const std::string hoursPart = hours > 0 ? timePart(StringId::hoursPart, hours) : std::string();
    // With hours shown, "0 minutes" keeps the sentence whole.
    std::string minutesPart;
    if (minutes > 0)
        minutesPart = timePart(StringId::minutesPart, minutes);
    else if (!hoursPart.empty())
        minutesPart = timePart(StringId::minutesPart, 0);
    const std::string secondsPart = timePart(StringId::secondsPart, seconds);
    const std::string_view lineBreak = minutesPart.empty() ? "" : "\n";
    return formatText(loadString(StringId::congratulation),
                      {std::string_view(hoursPart), std::string_view(minutesPart), lineBreak, std::string_view(secondsPart)});
}

std::string withJpegExtension(std::string_view path)
{
    // Only the file name counts: a dot in a folder's name ("my.photos/sunset")
    // says nothing about the file's extension.
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::string out(path);
    if (!name.empty() && name.find('.', 1) == std::string_view::npos)
        out += ".jpg";
    return out;
}

Surface finishTextImage(std::string_view text, int32_t width, int32_t height)
{
    Surface ink;
    Surface work;
    if (!createSurface(ink, width, height, 32) || !createSurface(work, width, height, 32))
        return {};
    fillPixels(reinterpret_cast<uint32_t*>(ink.pixels), yellowInk, static_cast<size_t>(width) * static_cast<size_t>(height));
    FontSpec spec;
    spec.height = 32;
    spec.weight = 400;
    spec.face = "Times New Roman";
    spec.codePage = languageCodePage();
    const FontId font = createEmSquareFont(spec);
    if (font != noFont) {
        const double s = logicalDpi().y * textScalePerDpi;
        const int32_t lineStep = roundNearest(lineStepUnits * s);
        int32_t top = common::layoutPixels(firstLineTop);
        size_t start = 0;
        while (start <= text.size()) {
            const size_t end = std::min(text.find('\n', start), text.size());
            // The work image is still clear: black letters.
            drawOutlineText(font, ink, work, toCodePage(text.substr(start, end - start), spec.codePage), top, s, s);
            top += lineStep;
            start = end + 1;
        }
        destroyFont(font);
    }
    addGlow(ink, glowSpread * screenScale(), glowStrength);
    fillRect(work, surfaceRect(work), pixelFromRgb(systemColour(SystemColour::buttonFace)));
    alphaBlend(work, ink);
    return work;
}

Surface fittedPicture(const Surface& zoomed, int32_t width, int32_t height, uint32_t boardPixel)
{
    Surface frame;
    if (!createSurface(frame, width, height, 32))
        return {};
    fillRect(frame, surfaceRect(frame), boardPixel);
    const int64_t zw = zoomed.width;
    const int64_t zh = zoomed.height;
    // The room round it and its offset are layout pixels, as the dialog's are.
    const int32_t inset = common::layoutPixels(pictureInset), one = common::layoutPixels(1);
    const int64_t w = int64_t{width} - inset;
    const int64_t h = int64_t{height} - inset;
    if (!zoomed.pixels || zoomed.bitsPerPixel != 24 || zw <= 0 || zh <= 0 || w <= 0 || h <= 0)
        return frame;
    const double f = h * zw > w * zh ? static_cast<double>(w) / static_cast<double>(zw)
                                     : static_cast<double>(h) / static_cast<double>(zh);
    const int32_t ow = roundNearest(static_cast<double>(zw) * f);
    const int32_t oh = roundNearest(static_cast<double>(zh) * f);
    Matrix3 transform = identityMatrix;
    scaleMatrix(transform, f, f);
    const Surface fitted = resampleImage(zoomed, {0, 0, ow, oh}, transform, ResampleMode::bilinearPreShrink);
    if (fitted.pixels)
        copyRect(frame, ((width - ow) >> 1) - one, ((height - oh) >> 1) - one, fitted, surfaceRect(fitted));
    return frame;
}

void drawRipple(const Surface& framePicture, Surface& shownPicture, double phase)
{
    if (!framePicture.pixels || !shownPicture.pixels)
        return;
    const int32_t w = framePicture.width;
    const int32_t h = framePicture.height;
    RingOptions rings;
    rings.centreX = w / 2;
    rings.centreY = h / 2;
    // Rings of the same size on screen at any scale.
    rings.radiusX = rippleRadius * screenScale();
    rings.radiusY = rippleRadius * screenScale();
    rings.angle = 0.0;
    rings.ringWidth = 1.0;
    rings.shape = RampShape::cosine;
    rings.phase = phase;
    rings.from = 0;
    rings.to = 255;
    rings.rect = {0, 0, w, h};
    const Surface gradient = ringGradient(rings);
    if (gradient.pixels)
        lensOverlay(gradient, shownPicture, framePicture, 0, 0, rippleStrength);
}

int32_t showFinishDialog(Game& game, std::string& imageFileName)
{
    std::optional<DialogTemplate> dialog = parseDialog(loadResource(ResourceType::dialog, DialogId::finish));
    if (!dialog)
        return -1;
    if (dialog->resourceId == 0)
        dialog->resourceId = DialogId::finish;
    FinishDialog& d = openDialog();
    d = FinishDialog();
    d.game = &game;
    d.text = congratulationText(game.shell.elapsedMs);
    d.imageFileName = &imageFileName;
    const int32_t result = runModalDialog(game.shell.mainWindow, *dialog, finishDialogProc, nullptr);
    // The controls are gone with the dialog: their images may go too.
    d = FinishDialog();
    if (result == 1)
        deleteSavedGame(game);
    return result;
}
