#pragma once
// The logic of the big view `TBigImageViewDlg`: one pupil's picture, and remote control of that
// PC. While remote control is on, the pupil's point under the teacher's cursor goes out every
// 100 ms, clicks at once and
// the typed characters once a second (as a `KEYBOARD` TEXT line, common/KeyboardLine.h), each as a
// comma-text line to the PC's `ClientCommandPort`; the pictures the PC sends back replace the shown one. The window forwards its events here.
#include "platform/Bitmap.h"

#include <QByteArray>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varnel::master {

class TMainObject;
namespace net {
class CommandQueue;
}

class BigImageView : public QObject {
    Q_OBJECT
public:
    static constexpr int MoveIntervalMs = 100;
    static constexpr int KeyboardIntervalMs = 1000;
    static inline const QString NoAnswerMessage =
        QStringLiteral("Steuerung nicht möglich, da der Client nicht antwortet!\rPrüfen Sie, ob der Client noch online ist!");

    // Where the teacher's mouse cursor points on the pupil's screen: none while it stands beside
    // the picture (the window maps it through the picture as drawn, PupilScreenPoint.h).
    using PupilPointer = std::function<std::optional<QPoint>()>;

    // Sends its commands through the master's shared `IPClient`.
    BigImageView(TMainObject& main, PupilPointer pointer, QObject* parent = nullptr);
    ~BigImageView() override;

    // Set by the opener.
    void open(const QString& address, const QString& room, const QString& clientSign, const QByteArray& jpeg);
    const QString& address() const { return clientAddress; }
    const QString& room() const { return roomSign; }
    const QString& clientSign() const { return sign; }
    QString caption() const { return roomSign + QStringLiteral(" / ") + sign; }
    const Bitmap& picture() const { return shown; }

    bool remoteControl() const { return controlling; }
    // "when connected": remote control is on and the PC answered.
    bool connected() const { return controlling && reachable; }
    const std::string& typedText() const { return typed; }

    // The pupil PC's picture after an input (`TBigImageThread` while `BigImageIntake` is on).
    void pictureArrived(const QByteArray& jpeg, const QString& senderAddress);

    // Window events.
    void activated();
    void closed();
    void startRemoteControl(); // "Steuern"
    void EndRemoteControl();
    void imageClicked();
    void imageDoubleClicked();
    // A mouse button pressed on the picture; a press with Ctrl ends remote control.
    void imagePressed(bool rightButton, bool ctrlHeld);
    // A key: Esc ends remote control; F5 refreshes; F4 asks for the message dialog, then refreshes.
    // Returns true when the key was taken as a command.
    bool keyPressed(int qtKey);
    // A typed character (cp1252 byte), collected while remote control is on.
    void characterTyped(char byte);

    // The lines as they go out, for the tests.
    static std::string buildLine(const std::vector<std::string>& fields);

signals:
    void pictureChanged();
    void remoteControlChanged(bool on);
    // The window shows the message box with this text.
    void information(const QString& text);
    // "Mitteilung" and F4: the message dialog for this client.
    void messageRequested(const QString& room, const QString& clientSign);

private:
    void send(const std::vector<std::string>& fields, std::function<void()> done = {});
    // A line with the pupil's point under the cursor; nothing while the cursor is beside the picture.
    void sendPositioned(const char* keyword, const char* action);
    // The refresh line: at the point under the cursor, else where the pupil's pointer was last put.
    void sendRefresh();
    void sendTyped();
    void setPicture(const QByteArray& jpeg);

    TMainObject& main;
    net::CommandQueue& commands;
    PupilPointer pointer;
    std::optional<QPoint> lastSent; // where the pupil's pointer was last put
    QString clientAddress, roomSign, sign;
    Bitmap shown;
    bool controlling = false;
    bool reachable = false;
    bool movePending = false;
    std::string typed;
    QTimer moveTimer;
    QTimer keyboardTimer;
};

} // namespace varnel::master
