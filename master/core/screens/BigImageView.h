#pragma once
// The logic of the big view `TBigImageViewDlg`: one pupil's picture, and remote control of that
// PC. While remote control is on, the cursor position goes out every 100 ms, clicks at once and
// the typed characters once a second (as a `KEYBOARD` TEXT line, common/KeyboardLine.h), each as a
// comma-text line to the PC's `ClientCommandPort`; the pictures the PC sends back replace the shown one. The window forwards its events here.
#include "platform/Bitmap.h"

#include <QByteArray>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>

#include <functional>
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

    // Sends its commands through the master's shared `IPClient`. `cursor` tells where the teacher's
    // mouse cursor stands on the screen.
    BigImageView(TMainObject& main, std::function<QPoint()> cursor, QObject* parent = nullptr);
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
    void sendPositioned(const char* keyword, const char* action);
    void sendTyped();
    void setPicture(const QByteArray& jpeg);

    TMainObject& main;
    net::CommandQueue& commands;
    std::function<QPoint()> cursor;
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
