// printing.cpp: the print dialog, and a page gathered in a raster at printer resolution and sent at once.
#include "platform/qt/popups.h"
#include "platform/qt/printRaster.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <cstdlib>
#include <memory>

namespace qtBackend {

namespace {

// Runs one print job at a time, kept in the shared job. printDialog chooses the printer,
// startPrintDocument opens a painter on it and sizes the raster to the page, printStretched
// gathers blocks, printText puts text over them, and endPrintDocument sends what is left and
// clears the job. Drawing or measuring too early does nothing, because those calls check for the
// painter or printer they need.
struct PrintJob {
    std::unique_ptr<QPrinter> printer;
    std::unique_ptr<QPainter> painter;
    PrintRaster raster;
};

PrintJob job;

QString utf8(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Reports the printable area, not the whole sheet, in pixels at the printer's resolution. The
// raster gets the same size, so callers' page rectangles and the tiles share one coordinate
// system.
PrinterPage pageOf(QPrinter& printer)
{
    const QRect r = printer.pageLayout().paintRectPixels(printer.resolution());
    return {r.width(), r.height(), printer.logicalDpiX(), printer.logicalDpiY()};
}

// The test hook: print straight into a PDF file, no dialog.
std::unique_ptr<QPrinter> pdfPrinter(const char* path)
{
    int dpi = 600;
    if (const char* asked = std::getenv("TILVERN_PRINT_DPI"); asked && *asked) {
        char* end = nullptr;
        const long value = std::strtol(asked, &end, 10);
        // The whole text must be a number in range: 300 is taken, while 300dpi or 50 leaves the
        // default of 600.
        if (end && *end == '\0' && value >= 72 && value <= 2400)
            dpi = static_cast<int>(value);
    }
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromLocal8Bit(path));
    printer->setResolution(dpi);
    printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    return printer;
}

QFont fontFor(const FontSpec& spec, QPaintDevice* device)
{
    QFont font(utf8(spec.face));
    // A weight of zero or less counts as 400, normal; others are held to the 1 to 1000 that QFont
    // accepts.
    font.setWeight(static_cast<QFont::Weight>(std::clamp(spec.weight > 0 ? spec.weight : 400, 1, 1000)));
    font.setItalic(spec.italic);
    const int height = std::max(1, std::abs(spec.height));
    font.setPixelSize(height);
    if (spec.height > 0) {
        // A positive height is the cell (ascent plus descent), not the em.
        const QFontMetrics fm(font, device);
        const int cell = fm.ascent() + fm.descent();
        // Scales by wanted cell over measured cell: if height 100 measures a cell of 120, 100 *
        // 100 / 120 gives 83 pixels, whose cell is about 100.
        if (cell > 0)
            font.setPixelSize(std::max(1, static_cast<int>(std::lround(static_cast<double>(height) * height / cell))));
    }
    return font;
}

void flushRaster()
{
    if (!job.painter || job.raster.empty())
        return;
    // Read before take, which clears the bounds.
    const Rect area = job.raster.bounds();
    QImage image(area.width(), area.height(), QImage::Format_RGB32);
    if (image.isNull()) {
        // Without memory for the image the gathered blocks are dropped, so their tiles are freed
        // and they do not return at the next flush.
        job.raster.take(nullptr, 0);
        return;
    }
    job.raster.take(image.bits(), image.bytesPerLine());
    job.painter->drawImage(QRect(area.left, area.top, area.width(), area.height()), image);
}

} // namespace

} // namespace qtBackend

using namespace qtBackend;

std::optional<PrinterPage> printDialog(WindowId owner)
{
    // With the earlier job dropped first, a cancelled dialog leaves no printer and
    // startPrintDocument returns false.
    job = PrintJob{};
    if (!QApplication::instance())
        return std::nullopt;
    if (const char* pdf = std::getenv("TILVERN_PRINT_TO_PDF"); pdf && *pdf) {
        job.printer = pdfPrinter(pdf);
        return pageOf(*job.printer);
    }
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    Hooked<QPrintDialog> dialog(printer.get(), ownerWidget(owner));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    const WindowId popup = registerPopup(&dialog, owner);
    // Has to be set before the dialog is shown, because showEvent finds the window by this id and
    // tries only once.
    dialog.popup = popup;
    const int result = runQtPopup(dialog, owner);
    finishPopup(popup);
    if (result != QDialog::Accepted)
        return std::nullopt;
    // Only an accepted dialog hands its printer to the job. The dialog still points at the same
    // object, which the job now keeps alive.
    job.printer = std::move(printer);
    return pageOf(*job.printer);
}

bool startPrintDocument(std::string_view name)
{
    if (!job.printer)
        return false;
    job.printer->setDocName(utf8(name));
    auto painter = std::make_unique<QPainter>();
    // The painter joins the job only after begin succeeds, so after a failure the drawing calls
    // find none and return.
    if (!painter->begin(job.printer.get()))
        return false;
    job.painter = std::move(painter);
    const PrinterPage page = pageOf(*job.printer);
    job.raster.reset(page.width, page.height);
    return true;
}

void printStretched(const Surface& src, const Rect& srcRect, const Rect& pageRect)
{
    if (!job.painter)
        return;
    job.raster.stretch(src, srcRect, pageRect);
}

Point printTextExtent(const FontSpec& font, std::string_view text)
{
    if (!job.printer)
        return {0, 0};
    // Uses the same fontFor and device as printText, so the measure fits what is drawn; only the
    // printer is needed, not a started document.
    const QFont f = fontFor(font, job.printer.get());
    const QFontMetrics fm(f, job.printer.get());
    return {fm.horizontalAdvance(utf8(text)), fm.height()};
}

void printText(const FontSpec& font, std::string_view text, const Rect& pageRect)
{
    if (!job.painter)
        return;
    // Blocks printed before the text stay under it.
    flushRaster();
    job.painter->setFont(fontFor(font, job.printer.get()));
    job.painter->setPen(Qt::black);
    job.painter->drawText(QRect(pageRect.left, pageRect.top, pageRect.width(), pageRect.height()),
                          Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, utf8(text));
}

void endPrintDocument()
{
    // The painter must end while its printer is alive: assigning a fresh PrintJob replaces the
    // members in declaration order, printer first.
    if (job.painter) {
        flushRaster();
        job.painter->end();
    }
    job = PrintJob{};
}
