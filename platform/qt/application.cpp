// application.cpp: the application object and the system's metrics, colours, screen size and dots per inch.
#include "platform/qt/backend.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QTranslator>

#include <algorithm>
#include <cmath>

namespace {

// Kept for the whole run: every widget and event loop needs it, and it stays
// reachable from here until the process ends.
QApplication* application = nullptr;

QScreen* mainScreen()
{
    return QGuiApplication::primaryScreen();
}

double screenRatio()
{
    const QScreen* screen = mainScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

// The frame and caption in 96-dot-per-inch pixels; the metrics scale them
// with the device pixel ratio, as the other platform scales its metrics with
// the dots per inch. The frame is two layout pixels wider than the edge:
// its two border lines, a layout pixel each, then the edge's face.
constexpr int32_t edgeSize = 2;
constexpr int32_t frameSize = edgeSize + 2;
constexpr int32_t captionSize = 24;
constexpr int32_t smallCaptionSize = 18;

// Qt's own texts in the program's language; null while they are English.
QTranslator* toolkitTranslator = nullptr;

// The name of Qt's translation catalogue for a language of the resources.
const char* toolkitCatalogue(int32_t language)
{
    struct Name {
        int32_t language;
        const char* catalogue;
    };
    // Portuguese is Brazilian Portuguese, as in the resources.
    constexpr Name names[] = {{1031, "qt_de"}, {1036, "qt_fr"}, {1040, "qt_it"}, {1043, "qt_nl"},
                              {1046, "qt_pt_BR"}, {1049, "qt_ru"}, {3082, "qt_es"}};
    for (const Name& n : names)
        if (n.language == language)
            return n.catalogue;
    return nullptr;
}

uint32_t rgbOf(const QColor& c)
{
    return rgb(static_cast<uint32_t>(c.red()), static_cast<uint32_t>(c.green()), static_cast<uint32_t>(c.blue()));
}

} // namespace

void initialisePlatform(int& argc, char** argv)
{
    if (application)
        return;
    // Device pixels are the unit of the interface: let Qt report fractional
    // ratios as they are rather than rounding them.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    application = new QApplication(argc, argv);
    // Windows end through destroy and postQuit, never by closing the last one.
    QApplication::setQuitOnLastWindowClosed(false);
}

void setInterfaceLanguage(int32_t language)
{
    if (!application)
        return;
    if (toolkitTranslator) {
        QCoreApplication::removeTranslator(toolkitTranslator);
        delete toolkitTranslator;
        toolkitTranslator = nullptr;
    }
    const char* catalogue = toolkitCatalogue(language);
    if (!catalogue)
        return;
    // The catalogue names the module catalogues beside it (base,
    // multimedia), which load with it. Without the translations installed
    // the texts simply stay English.
    auto* translator = new QTranslator(application);
    if (translator->load(QString::fromLatin1(catalogue), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator))
        toolkitTranslator = translator;
    else
        delete translator;
}

int32_t systemMetric(SystemMetric metric)
{
    const double ratio = screenRatio();
    const auto scaled = [ratio](int32_t pixels) { return static_cast<int32_t>(std::lround(pixels * ratio)); };
    const QStyle* style = application ? QApplication::style() : nullptr;
    switch (metric) {
    case SystemMetric::vScrollWidth:
    case SystemMetric::hScrollHeight:
        return scaled(style ? style->pixelMetric(QStyle::PM_ScrollBarExtent) : 16);
    case SystemMetric::edgeWidth:
    case SystemMetric::edgeHeight:
        return scaled(edgeSize);
    case SystemMetric::frameWidth:
    case SystemMetric::frameHeight:
        return scaled(frameSize);
    case SystemMetric::captionHeight:
    case SystemMetric::captionButtonWidth:
    case SystemMetric::captionButtonHeight:
        return scaled(captionSize);
    case SystemMetric::smallCaptionHeight:
        return scaled(smallCaptionSize);
    case SystemMetric::screenWidth:
        return screenSize().x;
    case SystemMetric::screenHeight:
        return screenSize().y;
    }
    return 0;
}

uint32_t systemColour(SystemColour colour)
{
    const QPalette palette = application ? QApplication::palette() : QPalette(QColor(0xEF, 0xEF, 0xEF));
    switch (colour) {
    case SystemColour::buttonFace:
        return rgbOf(palette.color(QPalette::Active, QPalette::Button));
    case SystemColour::buttonHighlight:
        return rgbOf(palette.color(QPalette::Active, QPalette::Light));
    case SystemColour::buttonShadow:
        return rgbOf(palette.color(QPalette::Active, QPalette::Dark));
    case SystemColour::darkShadow:
        return rgbOf(palette.color(QPalette::Active, QPalette::Shadow));
    case SystemColour::light3d:
        return rgbOf(palette.color(QPalette::Active, QPalette::Midlight));
    case SystemColour::window:
        return rgbOf(palette.color(QPalette::Active, QPalette::Base));
    case SystemColour::windowText:
        return rgbOf(palette.color(QPalette::Active, QPalette::Text));
    case SystemColour::activeCaption:
        return rgbOf(palette.color(QPalette::Active, QPalette::Highlight));
    case SystemColour::inactiveCaption: {
        // A greyed form of the active colour, so the title stays readable
        // while telling the inactive state apart.
        const QColor active = palette.color(QPalette::Active, QPalette::Highlight);
        return rgbOf(QColor::fromHsv(active.hsvHue(), active.hsvSaturation() / 4, std::max(active.value() * 3 / 4, 96)));
    }
    case SystemColour::count:
        break;
    }
    return 0;
}

Point screenSize()
{
    const QScreen* screen = mainScreen();
    if (!screen)
        return {0, 0};
    const QSize size = screen->geometry().size();
    const double ratio = screen->devicePixelRatio();
    return {static_cast<int32_t>(std::lround(size.width() * ratio)), static_cast<int32_t>(std::lround(size.height() * ratio))};
}

double pixelRatio()
{
    const QScreen* screen = mainScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

Point logicalDpi()
{
    // Qt reports dots per inch of logical pixels; our pixels are device pixels.
    const QScreen* screen = mainScreen();
    if (!screen)
        return {96, 96};
    const double ratio = screen->devicePixelRatio();
    return {static_cast<int32_t>(std::lround(screen->logicalDotsPerInchX() * ratio)),
            static_cast<int32_t>(std::lround(screen->logicalDotsPerInchY() * ratio))};
}
