// sound.cpp: WAVE images played from memory through QAudioSink, one at a time, never blocking.
#include "platform/qt/backend.h"
#include "platform/qt/sound.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>

#include <cstring>

namespace qtBackend {

namespace {

uint32_t le32(const std::byte* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t le16(const std::byte* p)
{
    return static_cast<uint16_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8));
}

bool tagIs(const std::byte* p, const char* tag)
{
    return std::memcmp(p, tag, 4) == 0;
}

// The sound playing now; deleting the sink cuts it off.
struct Playing {
    QAudioSink* sink = nullptr;
    QBuffer* buffer = nullptr;
};
Playing playing;
int started = 0;

void stopPlaying()
{
    if (playing.sink) {
        playing.sink->disconnect();
        playing.sink->stop();
        playing.sink->deleteLater();
    }
    if (playing.buffer)
        playing.buffer->deleteLater();
    playing = Playing{};
}

} // namespace

std::optional<WaveImage> parseWave(std::span<const std::byte> wave)
{
    if (wave.size() < 12 || !tagIs(wave.data(), "RIFF") || !tagIs(wave.data() + 8, "WAVE"))
        return std::nullopt;
    WaveImage out;
    bool haveFormat = false;
    size_t at = 12;
    // Chunks are padded to an even length; a chunk that claims more than the
    // image holds is cut at its end.
    while (at + 8 <= wave.size()) {
        const std::byte* chunk = wave.data() + at;
        const uint32_t length = le32(chunk + 4);
        const size_t body = at + 8;
        const size_t available = std::min<size_t>(length, wave.size() - body);
        if (tagIs(chunk, "fmt ")) {
            if (available < 16)
                return std::nullopt;
            const uint16_t format = le16(chunk + 8);
            out.channels = le16(chunk + 10);
            out.sampleRate = le32(chunk + 12);
            out.bitsPerSample = le16(chunk + 22);
            if (format != 1)
                return std::nullopt;
            haveFormat = true;
        } else if (tagIs(chunk, "data")) {
            out.samples = wave.subspan(body, available);
        }
        const size_t next = body + static_cast<size_t>(length) + (length & 1);
        if (next <= at || next > wave.size())
            break;
        at = next;
    }
    if (!haveFormat || out.samples.empty())
        return std::nullopt;
    if (out.channels < 1 || out.channels > 2 || (out.bitsPerSample != 8 && out.bitsPerSample != 16) || out.sampleRate < 1000 ||
        out.sampleRate > 192000)
        return std::nullopt;
    // Whole sample frames only.
    const size_t frame = static_cast<size_t>(out.channels) * (out.bitsPerSample / 8);
    out.samples = out.samples.first(out.samples.size() - out.samples.size() % frame);
    if (out.samples.empty())
        return std::nullopt;
    return out;
}

int soundsStarted()
{
    return started;
}

bool soundPlaying()
{
    return playing.sink != nullptr;
}

} // namespace qtBackend

using namespace qtBackend;

void playSound(std::span<const std::byte> wave)
{
    stopPlaying();
    const std::optional<WaveImage> image = parseWave(wave);
    if (!image)
        return;
    // Without an output device the sink would only fail later: stay silent.
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return;
    QAudioFormat format;
    format.setSampleRate(static_cast<int>(image->sampleRate));
    format.setChannelCount(image->channels);
    format.setSampleFormat(image->bitsPerSample == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        return;
    auto* buffer = new QBuffer;
    buffer->setData(QByteArray(reinterpret_cast<const char*>(image->samples.data()), static_cast<qsizetype>(image->samples.size())));
    buffer->open(QIODevice::ReadOnly);
    auto* sink = new QAudioSink(device, format);
    playing = Playing{sink, buffer};
    ++started;
    QObject::connect(sink, &QAudioSink::stateChanged, sink, [sink](QAudio::State state) {
        // Played out or failed: let go of the sink once its signal is through.
        if ((state == QAudio::IdleState || state == QAudio::StoppedState) && playing.sink == sink)
            stopPlaying();
    });
    sink->start(buffer);
}
