#include "master/core/screens/BigImageView.h"

#include "common/CommandLine.h"
#include "master/core/Logging.h"
#include "common/KeyboardLine.h"
#include "master/core/TMainObject.h"
#include "master/core/net/CommandQueue.h"
#include "platform/JpegCodec.h"

namespace varnel::master {

BigImageView::BigImageView(TMainObject& mainObject, PupilPointer pupilPointer, QObject* parent)
    : QObject(parent), main(mainObject), commands(mainObject.IPClient), pointer(std::move(pupilPointer))
{
    moveTimer.setInterval(MoveIntervalMs);
    keyboardTimer.setInterval(KeyboardIntervalMs);
    connect(&moveTimer, &QTimer::timeout, this, [this] {
        // A move still on its way is not followed by another: on a slow link moves are left
        // out instead of piling up in front of the clicks and keys.
        if (!connected() || movePending)
            return;
        const std::optional<QPoint> at = pointer();
        if (!at)
            return; // beside the picture: the pupil's pointer stays where it is
        movePending = true;
        lastSent = at;
        send({"MOUSE", "MOVE", std::to_string(at->x()), std::to_string(at->y())}, [this] { movePending = false; });
    });
    connect(&keyboardTimer, &QTimer::timeout, this, &BigImageView::sendTyped);
    moveTimer.start();
    keyboardTimer.start();
}

BigImageView::~BigImageView() = default;

void BigImageView::open(const QString& address, const QString& room, const QString& clientSign, const QByteArray& jpeg)
{
    clientAddress = address;
    roomSign = room;
    sign = clientSign;
    setPicture(jpeg);
}

void BigImageView::setPicture(const QByteArray& jpeg)
{
    try {
        shown = JpegCodec::decode(std::string_view(jpeg.constData(), std::size_t(jpeg.size())));
    } catch (const std::exception& error) {
        shown = Bitmap(); // an empty or broken picture shows nothing
        if (!jpeg.isEmpty())
            qCInfo(masterLog) << "picture of" << clientAddress << "not shown:" << error.what();
    }
    emit pictureChanged();
}

void BigImageView::pictureArrived(const QByteArray& jpeg, const QString& senderAddress)
{
    if (main.BigImageIntake && senderAddress == clientAddress)
        setPicture(jpeg);
}

void BigImageView::activated()
{
    main.ScreenshotTimer().stop();
    main.BigImageIntake = false;
}

void BigImageView::closed()
{
    controlling = false;
    reachable = false;
    main.BigImageIntake = false;
    main.SetScreenshotTimer();
}

std::string BigImageView::buildLine(const std::vector<std::string>& fields)
{
    return CommandLine::commaText(fields);
}

void BigImageView::send(const std::vector<std::string>& fields, std::function<void()> done)
{
    commands.submit(net::OutgoingCommand::line(clientAddress, quint16(main.Ports().IPClient), buildLine(fields)),
                    [this, done = std::move(done)](const net::CommandOutcome& outcome) {
                        if (!outcome.ok())
                            reachable = false; // like a broken connection: nothing more goes out
                        if (done)
                            done();
                    });
}

void BigImageView::sendPositioned(const char* keyword, const char* action)
{
    const std::optional<QPoint> at = pointer();
    if (!at)
        return;
    lastSent = at;
    send({keyword, action, std::to_string(at->x()), std::to_string(at->y())});
}

void BigImageView::sendRefresh()
{
    const std::optional<QPoint> at = pointer();
    if (at)
        lastSent = at;
    if (!lastSent)
        return; // no point of the pupil's screen is known yet
    send({"SPEZIAL", "F5", std::to_string(lastSent->x()), std::to_string(lastSent->y())});
}

void BigImageView::startRemoteControl()
{
    main.BigImageIntake = true;
    controlling = true;
    reachable = false;
    lastSent.reset();
    emit remoteControlChanged(true);
    // An empty line tells whether the PC answers at all; the PC drops it. The cursor may stand
    // beside the picture now, so no point of the pupil's screen is sent with it.
    commands.submit(net::OutgoingCommand::line(clientAddress, quint16(main.Ports().IPClient), ""),
                    [this](const net::CommandOutcome& outcome) {
                        if (!controlling)
                            return;
                        reachable = outcome.ok();
                        if (!reachable)
                            emit information(NoAnswerMessage);
                    });
}

void BigImageView::EndRemoteControl()
{
    main.BigImageIntake = false;
    controlling = false;
    reachable = false;
    emit remoteControlChanged(false);
}

void BigImageView::imageClicked()
{
    if (connected())
        sendPositioned("MOUSE", "CLICK");
}

void BigImageView::imageDoubleClicked()
{
    if (connected())
        sendPositioned("MOUSE", "DBLCLICK");
}

void BigImageView::imagePressed(bool rightButton, bool ctrlHeld)
{
    if (ctrlHeld) {
        if (controlling)
            EndRemoteControl();
        return;
    }
    if (rightButton && connected())
        sendPositioned("MOUSE", "RCLICK");
}

bool BigImageView::keyPressed(int qtKey)
{
    if (!connected())
        return false;
    switch (qtKey) {
    case Qt::Key_Escape:
        EndRemoteControl(); // this Esc ends the control; it is never typed on the pupil's PC
        return true;
    case Qt::Key_F4:
        emit messageRequested(roomSign, sign);
        sendRefresh();
        return true;
    case Qt::Key_F5:
        sendRefresh();
        return true;
    default:
        return false;
    }
}

void BigImageView::characterTyped(char byte)
{
    // Only what the pupil's PC types: a control byte such as the LF of Ctrl+J would also end the
    // line before its time.
    if (controlling && keyboard_line::typesAsText(static_cast<unsigned char>(byte)))
        typed += byte;
}

void BigImageView::sendTyped()
{
    if (!connected() || typed.empty())
        return;
    const std::string text = std::move(typed);
    typed.clear();
    send(keyboard_line::textFields(text)); // characters only: "ü" never becomes a held Ctrl
}

} // namespace varnel::master
