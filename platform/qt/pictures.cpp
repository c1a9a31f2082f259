// pictures.cpp: any picture the toolkit reads, turned upright and made the colour JPEG a puzzle carries.
#include "platform/common/common.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <csetjmp>
#include <fcntl.h>
#include <unistd.h>
#include <cstring>
#include <limits>
#include <cstdio>
#include <jpeglib.h>

namespace {

// The limits a puzzle's picture has (model/puzzleLimits.h says why); the
// platform sits below the records, so they are repeated here.
constexpr int64_t largestSide = 16383;
constexpr int64_t largestPixels = 100'000'000;

struct JpegCheck {
    bool whole = false;  // decoded to its last row without error or warning
    bool colour = false; // three components, as the puzzle's decoder needs
};

struct CheckErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    int warnings = 0;
};

void checkErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<CheckErrors*>(info->err)->jump, 1); }

// A warning is what a truncated or corrupt file gives ("Premature end of
// JPEG file"); it is counted, not printed.
void checkMessage(j_common_ptr info, int level)
{
    if (level < 0)
        ++reinterpret_cast<CheckErrors*>(info->err)->warnings;
}

// Decodes the whole JPEG a row at a time, for the verdict only: the puzzle
// decodes the kept bytes with the same library later and must not meet a
// damaged picture there. The size was checked from the header before.
JpegCheck checkJpeg(const QByteArray& bytes)
{
    JpegCheck result;
    jpeg_decompress_struct info{};
    CheckErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = checkErrorExit;
    errors.manager.emit_message = checkMessage;
    std::vector<JSAMPLE> row;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return JpegCheck{};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    result.colour = info.num_components == 3 && (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB);
    jpeg_start_decompress(&info);
    row.resize(static_cast<size_t>(info.output_width) * static_cast<size_t>(info.output_components));
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
    }
    jpeg_finish_decompress(&info);
    result.whole = errors.warnings == 0;
    jpeg_destroy_decompress(&info);
    return result;
}

// Transparent pixels become white, as a page under the picture would show.
QImage opaqueOverWhite(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB888);
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QImage out(argb.size(), QImage::Format_RGB888);
    if (out.isNull())
        return out;
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* from = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        uchar* to = out.scanLine(y);
        for (int x = 0; x < argb.width(); ++x) {
            const int a = qAlpha(from[x]);
            const auto over = [a](int c) { return static_cast<uchar>((c * a + 255 * (255 - a) + 127) / 255); };
            to[3 * x] = over(qRed(from[x]));
            to[3 * x + 1] = over(qGreen(from[x]));
            to[3 * x + 2] = over(qBlue(from[x]));
        }
    }
    return out;
}

// The readers tell of a damaged file on standard error, through the toolkit's
// messages or, as libpng does, straight to the stream ("libpng error: Read
// Error"). The caller reports the refusal in its own words, so both are
// silenced while a picture is read; everything runs on the one thread.
void dropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}
struct QuietReaders {
    QtMessageHandler previous = qInstallMessageHandler(dropMessage);
    int savedError = -1;
    QuietReaders()
    {
        std::fflush(stderr);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null < 0)
            return;
        savedError = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        if (savedError >= 0)
            ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
    QuietReaders(const QuietReaders&) = delete;
    QuietReaders& operator=(const QuietReaders&) = delete;
    ~QuietReaders()
    {
        if (savedError >= 0) {
            std::fflush(stderr);
            ::dup2(savedError, STDERR_FILENO);
            ::close(savedError);
        }
        qInstallMessageHandler(previous);
    }
};

PreparedPicture refused(PictureError error)
{
    PreparedPicture p;
    p.error = error;
    return p;
}

} // namespace

PreparedPicture preparePicture(std::span<const std::byte> bytes)
{
    if (bytes.empty() || bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        return refused(PictureError::unreadable);
    const QuietReaders quiet;
    // No copy: the buffer reads the caller's bytes, which outlive it.
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer device;
    device.setData(data);
    if (!device.open(QIODevice::ReadOnly))
        return refused(PictureError::unreadable);
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return refused(PictureError::unreadable);
    // The header's size, before a pixel is decoded.
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty())
        return refused(PictureError::unreadable);
    const int64_t w = stored.width(), h = stored.height();
    if (w > largestSide || h > largestSide || w * h > largestPixels) {
        PreparedPicture p = refused(PictureError::tooLarge);
        p.width = stored.width();
        p.height = stored.height();
        return p;
    }
    // 16 bits a channel and four channels at the largest size: within 1 GiB.
    reader.setAllocationLimit(1024);

    const bool jpeg = reader.format() == "jpeg" || reader.format() == "jpg";
    const bool turned = (reader.transformation() & ~QImageIOHandler::TransformationNone) != 0;
    JpegCheck check;
    if (jpeg) {
        check = checkJpeg(data);
        if (!check.whole)
            return refused(PictureError::truncated);
    }
    PreparedPicture p;
    const bool sideways = (reader.transformation() & QImageIOHandler::TransformationRotate90) != 0;
    p.width = static_cast<int32_t>(sideways ? h : w);
    p.height = static_cast<int32_t>(sideways ? w : h);
    if (jpeg && check.colour && !turned) {
        p.jpeg.assign(bytes.begin(), bytes.end());
        return p;
    }
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return refused(PictureError::truncated);
    const QImage opaque = opaqueOverWhite(image);
    if (opaque.isNull())
        return refused(PictureError::tooLarge);
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    QImageWriter writer(&encoded, "jpeg");
    writer.setQuality(pictureJpegQuality);
    if (!writer.write(opaque))
        return refused(PictureError::tooLarge); // the only way writing to memory fails
    const QByteArray& out = encoded.data();
    p.jpeg.resize(static_cast<size_t>(out.size()));
    std::memcpy(p.jpeg.data(), out.constData(), p.jpeg.size());
    p.width = opaque.width();
    p.height = opaque.height();
    p.converted = true;
    return p;
}

PreparedPicture preparePictureFile(std::string_view path)
{
    const std::optional<std::vector<std::byte>> bytes = common::readFile(path);
    if (!bytes)
        return refused(PictureError::unreadable);
    return preparePicture(*bytes);
}

bool pictureThumbnail(std::span<const std::byte> jpeg, Point box, Surface& surface)
{
    freeSurface(surface);
    if (jpeg.empty() || box.x < 1 || box.y < 1 || jpeg.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        return false;
    const QuietReaders quiet;
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(jpeg.data()), static_cast<qsizetype>(jpeg.size()));
    QBuffer device;
    device.setData(data);
    if (!device.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty())
        return false;
    const QSize size = stored.scaled(box.x, box.y, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    reader.setScaledSize(size);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return false;
    image = image.convertToFormat(QImage::Format_RGB32);
    if (!createSurface(surface, image.width(), image.height(), 32))
        return false;
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(surfaceRow(surface, y), image.constScanLine(y), static_cast<size_t>(image.width()) * 4);
    return true;
}
