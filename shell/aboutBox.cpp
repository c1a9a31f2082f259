// aboutBox.cpp: a small dialog made in code, its title image shaded like the caption.
#include "shell/aboutBox.h"

#include "play/game.h"
#include "projectVersion.h"
#include "render/effects.h"
#include "resources/archive.h"
#include "resources/resourceIds.h"
#include "shell/centring.h"
#include "shell/clock.h"
#include "shell/shell.h"
#include "shell/textFormat.h"

namespace {

// Control ids of the box; 1 is the OK button, as in every dialog.
enum AboutControl : int32_t { okButton = 1, titleImage = 100, versionLine, pictureLine, licenceLine };

// The caption's title over the caption's shading, made when the box opens.
Surface& titleSurface()
{
    static Surface s;
    return s;
}

void makeTitle(const Shell& shell)
{
    Surface& s = titleSurface();
    const Surface& ink = shell.title.ink;
    if (!ink.pixels || !createSurface(s, ink.width, ink.height, 32))
        return;
    shadeCaption(s, pixelFromRgb(systemColour(SystemColour::activeCaption)));
    Surface part;
    if (createSurface(part, ink.width, ink.height, 32)) {
        copyRect(part, 0, 0, ink, surfaceRect(ink));
        alphaBlend(s, part);
    }
}

intptr_t aboutProc(WindowId dialog, const Message& m)
{
    switch (m.kind) {
    case MessageKind::initDialog:
        if (titleSurface().pixels)
            setDialogItemImage(dialog, titleImage, &titleSurface());
        return 1;
    case MessageKind::command:
        if (m.id == okButton) {
            endDialog(dialog, okButton);
            return 1;
        }
        return 0;
    case MessageKind::close:
        endDialog(dialog, okButton);
        return 1;
    default:
        return 0;
    }
}

std::string menuText(uint32_t id)
{
    std::string s = loadString(id);
    return s.substr(0, s.find('\t'));
}

} // namespace

void showAboutBox(Game& game)
{
    Shell& shell = theShell();
    makeTitle(shell);
    // Dialog units: a quarter of the average character wide, an eighth of it high.
    DialogTemplate t;
    t.resourceId = CommandId::about;
    t.title = menuText(StringId::menuAbout);
    t.rect = {0, 0, 330, 112};
    t.controls = {
        {titleImage, ControlKind::image, {6, 6, 324, 30}, "", ControlStyle::centreImage},
        {versionLine, ControlKind::label, {6, 36, 324, 46}, formatText(loadString(StringId::aboutVersion), {std::string_view(projectVersion)})},
        {pictureLine, ControlKind::label, {6, 50, 324, 60},
         formatText(loadString(StringId::aboutPicture), {std::string_view(loadString(StringId::pictureCredit))})},
        {licenceLine, ControlKind::label, {6, 64, 324, 74}, loadString(StringId::aboutLicence)},
        {okButton, ControlKind::defaultPushButton, {139, 90, 139 + 52, 90 + 14}, loadString(StringId::aboutOk), ControlStyle::tabStop},
    };
    centreNextPopup(game.shell.mainWindow);
    runModalDialog(game.shell.mainWindow, t, aboutProc, nullptr);
    // The control is gone with the box: its image may go too.
    titleSurface() = Surface{};
}
