#include "client/core/ScreenSender.h"

#include "client/core/BlockSender.h"
#include "platform/JpegCodec.h"

#include <charconv>
#include <climits>

namespace varnel::client {

void ScreenCaptureWorker::captureAndEncode(quint64 id, int quality)
{
    try {
        if (!capture_)
            capture_ = makeCapture_();
        const std::string jpeg = JpegCodec::encode(capture_->capture(), quality);
        emit encoded(id, QByteArray(jpeg.data(), qsizetype(jpeg.size())));
    } catch (const std::exception& error) {
        capture_.reset(); // the display may have gone; open it again next time
        emit failed(id, QString::fromLocal8Bit(error.what()));
    }
}

ScreenSender::ScreenSender(CaptureFactory makeCapture, QObject* parent)
    : QObject(parent)
{
    auto* worker = new ScreenCaptureWorker(std::move(makeCapture));
    worker->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker, &QObject::deleteLater);
    connect(this, &ScreenSender::captureRequested, worker, &ScreenCaptureWorker::captureAndEncode);
    connect(worker, &ScreenCaptureWorker::encoded, this, &ScreenSender::onEncoded);
    connect(worker, &ScreenCaptureWorker::failed, this, &ScreenSender::onFailed);
    thread_.setObjectName(QStringLiteral("ScreenCapture"));
    thread_.start();
}

ScreenSender::~ScreenSender()
{
    thread_.quit();
    thread_.wait();
}

int ScreenSender::qualityFromField(const std::string& item)
{
    long long value = 0;
    const char* begin = item.data();
    const char* end = begin + item.size();
    if (begin != end && *begin == '+')
        ++begin;
    const auto [rest, error] = std::from_chars(begin, end, value);
    if (item.empty() || error != std::errc() || rest != end || value < INT_MIN || value > INT_MAX)
        return JpegCodec::DefaultQuality;
    return int(value);
}

void ScreenSender::GiveScreen(int quality, const QString& host, quint16 port)
{
    const quint64 id = nextId_++;
    targets_[id] = Target{host, port};
    emit captureRequested(id, quality);
}

void ScreenSender::onEncoded(quint64 id, const QByteArray& jpeg)
{
    const auto it = targets_.find(id);
    if (it == targets_.end())
        return;
    const Target target = it->second;
    targets_.erase(it);
    send(target, jpeg);
}

void ScreenSender::onFailed(quint64 id, const QString& reason)
{
    targets_.erase(id);
    emit pictureDropped(reason);
}

void ScreenSender::send(const Target& target, const QByteArray& jpeg)
{
    sendBlockTo(this, target.host, target.port, ConnectTimeoutMs, jpeg, [this, size = jpeg.size()](const QString& error) {
        if (error.isEmpty())
            emit pictureSent(size);
        else
            emit pictureDropped(error);
    });
}

} // namespace varnel::client
