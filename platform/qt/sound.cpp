// sound.cpp: parsed PCM samples played from memory through QAudioSink, one at a time, never blocking.
#include "platform/qt/backend.h"
#include "platform/qt/sound.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>

namespace qtBackend {

namespace {

// The sound playing now; deleting the sink cuts it off.
struct Playing {
    QAudioSink* sink = nullptr;
    QBuffer* buffer = nullptr;
};
Playing playing;
int started = 0;
SoundAsked asked;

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

SoundAsked lastSoundAsked()
{
    return asked;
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

void playSound(const SoundFormat& sound, std::span<const std::byte> samples)
{
    stopPlaying();
    asked = {sound, samples.size(), asked.calls + 1};
    // The samples come parsed and checked; only the two sample sizes the
    // sink can be told about are played.
    if (samples.empty() || sound.channels < 1 || sound.channels > 2 || (sound.bitsPerSample != 8 && sound.bitsPerSample != 16))
        return;
    // Without an output device the sink would only fail later: stay silent.
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return;
    QAudioFormat format;
    format.setSampleRate(static_cast<int>(sound.sampleRate));
    format.setChannelCount(sound.channels);
    format.setSampleFormat(sound.bitsPerSample == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        return;
    auto* buffer = new QBuffer;
    buffer->setData(QByteArray(reinterpret_cast<const char*>(samples.data()), static_cast<qsizetype>(samples.size())));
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
