#pragma once
// The control device on Linux: the socket "PktWarden", on which each request frame (control
// code, input, output size) is handed to the driver and answered with its status and output.
// A request beyond the frame cap is answered STATUS_INVALID_PARAMETER without reaching the driver.
#include "common/PktWardenControl.h"

#include <QLocalServer>
#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QLocalSocket;

namespace varnel::pktwarden {

class PktWardenDriver;

class ControlServer : public QObject {
    Q_OBJECT
public:
    ControlServer(PktWardenDriver& driver, QObject* parent = nullptr);

    bool listen(const std::string& path, std::string& error);
    // Called after every request the driver answered.
    void setServedHandler(std::function<void()> served) { served_ = std::move(served); }

private:
    void acceptClients();
    void serve(QLocalSocket* client);

    PktWardenDriver& driver_;
    std::function<void()> served_;
    QLocalServer server_;
    std::map<QLocalSocket*, ControlRequestReader> readers_;
};

} // namespace varnel::pktwarden
