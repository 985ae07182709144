// SPDX-License-Identifier: GPL-2.0-or-later
#include "QtAudioOutput.hpp"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include "DebugLog.hpp"

namespace {

constexpr double kBufferSeconds = 0.1; // short enough for key clicks, long enough not to run dry

// Hands the sink whatever the source mixes, converted to the sink's format.
class PullDevice final : public QIODevice {
  public:
    PullDevice(QtAudioOutput::Worker& worker, const QAudioFormat& format)
        : worker_(worker), format_(format) {}

    // The generation travels with the source so that a later idle report can be matched to the
    // start it belongs to; stopping passes null and 0.
    void setSource(AudioSource* source, int generation) {
        source_ = source;
        generation_ = generation;
    }
    bool isSequential() const override { return true; }
    // Claims a megabyte on top of the base count, because the audio is mixed on demand and no real
    // amount is waiting.
    qint64 bytesAvailable() const override { return (1 << 20) + QIODevice::bytesAvailable(); }

  protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    QtAudioOutput::Worker& worker_;
    QAudioFormat format_;
    std::atomic<AudioSource*> source_{nullptr};
    std::atomic<int> generation_{0};
    std::vector<float> mix_;
};

} // namespace

// Lives on the audio thread, where starting and stopping both run, so the sink and the device are
// created and deleted there without a lock.
class QtAudioOutput::Worker final : public QObject {
  public:
    bool startPulling(AudioSource* source) {
        // Raised before the old sink goes, so an idle report still queued from source 1 finds 2
        // here and leaves the new sink alone.
        const int generation = ++generation_;
        stopPulling();
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) return unavailable("no audio output device");
        QAudioFormat format;
        format.setSampleRate(AudioOutput::kSampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        // The fallbacks build on each other: mono Int16, stereo Int16, then stereo Float. The rate
        // stays fixed, as nothing here resamples.
        if (!device.isFormatSupported(format)) format.setChannelCount(2);
        if (!device.isFormatSupported(format)) format.setSampleFormat(QAudioFormat::Float);
        if (!device.isFormatSupported(format))
            return unavailable("the audio device takes no 44.1 kHz format");
        sink_ = new QAudioSink(device, format, this);
        // In microseconds: 0.1 s is 100000, which at 44.1 kHz in mono Int16 makes 4410 frames or
        // 8820 bytes.
        sink_->setBufferSize(
            static_cast<qsizetype>(format.bytesForDuration(static_cast<qint64>(kBufferSeconds * 1e6))));
        device_ = new PullDevice(*this, format);
        device_->setSource(source, generation);
        device_->open(QIODevice::ReadOnly);
        sink_->start(device_);
        if (sink_->error() != QAudio::NoError) {
            stopPulling();
            return unavailable("the audio device did not start");
        }
        loggedFailure_ = false;
        return true;
    }

    // The source is detached first, then the sink goes before the device it reads from. Nulled
    // pointers make a repeated call harmless.
    void stopPulling() {
        if (device_) device_->setSource(nullptr, 0);
        if (sink_) {
            sink_->stop();
            delete sink_;
            sink_ = nullptr;
        }
        delete device_;
        device_ = nullptr;
    }

    // From the pull: the source went idle. A start since then wins.
    void idleAfter(int generation) {
        // Queued because the report comes from inside a read: stopping at once would delete the
        // device whose method is still running.
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (generation == generation_) stopPulling();
            },
            Qt::QueuedConnection);
    }

  private:
    bool unavailable(const char* why) {
        if (!loggedFailure_) debugLog(std::string("Sound: ") + why + "; the machine stays silent");
        loggedFailure_ = true;
        return false;
    }

    QAudioSink* sink_ = nullptr;
    PullDevice* device_ = nullptr;
    std::atomic<int> generation_{0};
    bool loggedFailure_ = false;
};

qint64 PullDevice::readData(char* data, qint64 maxSize) {
    const int bytesPerFrame = format_.bytesPerFrame();
    if (bytesPerFrame <= 0) return 0;
    // Whole frames only: 4098 bytes at 4 per frame give 1024 frames, and 4096 is returned.
    const std::size_t frames = static_cast<std::size_t>(maxSize / bytesPerFrame);
    mix_.assign(frames, 0.0f);
    AudioSource* source = source_;
    // A false answer ends the source, but what it mixed in this call is still played. Later reads
    // deliver the zeros set above until the queued stop runs.
    if (source && frames > 0 && !source->render(mix_.data(), frames)) {
        source_ = nullptr;
        worker_.idleAfter(generation_);
    }
    // The sink's buffer need not be aligned for the sample type: copy bytes.
    const int channels = format_.channelCount();
    char* out = data;
    for (std::size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            if (format_.sampleFormat() == QAudioFormat::Float) {
                std::memcpy(out, &mix_[i], sizeof(float));
                out += sizeof(float);
            } else {
                // Clamping first keeps the cast in range: 1.5 becomes 32767, not an overflow.
                const auto v = static_cast<std::int16_t>(std::clamp(mix_[i], -1.0f, 1.0f) * 32767.0f);
                std::memcpy(out, &v, sizeof v);
                out += sizeof v;
            }
        }
    }
    return static_cast<qint64>(frames) * bytesPerFrame;
}

QtAudioOutput::QtAudioOutput() : thread_(std::make_unique<QThread>()), worker_(new Worker) {
    thread_->setObjectName("Pelmora audio");
    worker_->moveToThread(thread_.get());
    thread_->start();
}

// The thread must still run for the blocking stop; the worker is deleted only once the thread has
// ended.
QtAudioOutput::~QtAudioOutput() {
    stop();
    thread_->quit();
    thread_->wait();
    delete worker_;
}

bool QtAudioOutput::start(AudioSource& source) {
    bool ok = false;
    // A blocking queued call to the own thread would deadlock, so it is made directly.
    if (QThread::currentThread() == thread_.get()) return worker_->startPulling(&source);
    QMetaObject::invokeMethod(
        worker_, [&] { ok = worker_->startPulling(&source); }, Qt::BlockingQueuedConnection);
    return ok;
}

void QtAudioOutput::stop() {
    if (QThread::currentThread() == thread_.get()) return worker_->stopPulling();
    QMetaObject::invokeMethod(
        worker_, [this] { worker_->stopPulling(); }, Qt::BlockingQueuedConnection);
}
