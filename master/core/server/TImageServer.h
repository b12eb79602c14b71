#pragma once
// The stream intake as one of the master's servers: listens on `ImagePort` (P+4) once start-up
// activates it and hands the blocks of signed-in PCs to the views that asked for them.
#include "master/core/MasterServer.h"
#include "master/core/server/ImageIntake.h"

namespace varnel::master {

class TImageServer : public MasterServer {
public:
    explicit TImageServer(TMainObject& main) : intake_(main) {}

    QString name() const override { return QStringLiteral("Bildempfang"); }
    // Throws std::runtime_error when the port cannot be opened.
    void activate(const MasterPorts& ports) override;
    void deactivate() override;

    ImageIntake& intake() { return intake_; }

private:
    ImageIntake intake_;
};

} // namespace varnel::master
