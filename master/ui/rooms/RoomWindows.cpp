#include "master/ui/rooms/RoomWindows.h"

#include "master/core/TMainObject.h"
#include "master/core/server/TImageServer.h"
#include "master/ui/TMainFormDlg.h"
#include "master/ui/rooms/TActiveSittingsDlg.h"
#include "master/ui/rooms/TClassSittingsDlg.h"
#include "master/ui/rooms/TClassesGrridDlg.h"
#include "master/ui/rooms/TRoomAreasDlg.h"

namespace varnel::master::rooms {

using Extra = admin::ExtrasOpeners::Extra;

RoomWindows::RoomWindows(TMainFormDlg& form) : mainForm(form), live(new TActiveSittingsDlg(form.mainObject(), &form))
{
    admin::ExtrasOpeners& extras = mainForm.mainObject().Extras;
    extras.registerOpener(Extra::Raeume, [this](std::function<void()> closed) { OpenRoomList(std::move(closed)); });
    extras.registerOpener(Extra::Klassen, [this](std::function<void()> closed) { OpenClassList(std::move(closed)); });
    extras.registerOpener(
        Extra::Sitzplaene, [this](std::function<void()> closed) { OpenSeatPlanEditor(std::move(closed)); });

    live->setHelpOpener(mainForm.helpOpener());
    connect(&live->logic(), &TActiveSittingsLogic::bigViewRequested, this, &RoomWindows::bigViewRequested);
    connect(&live->logic(), &TActiveSittingsLogic::vncRequested, this, &RoomWindows::vncRequested);
    // How other areas reach the live seat plan: its window with a PC's seat marked, and its
    // snapshot display for a PC of theirs.
    connect(&mainForm.mainObject(), &TMainObject::seatPlanRequested, this, [this](const QString& pcName) {
        ShowPlanFor(pcName);
    });
    connect(&mainForm.mainObject(), &TMainObject::snapshotSourceRequested, &live->logic(),
        &TActiveSittingsLogic::SetSnapshotSource);
    if (auto* imageServer = dynamic_cast<TImageServer*>(mainForm.logic().servers().ImageServer.get()))
        imageServer->intake().receivers().ShowSnapshot = [this](const QByteArray& block) {
            live->logic().ShowSnapshot(block);
        };
}

RoomWindows::~RoomWindows() = default;

TRoomAreasDlg* RoomWindows::roomList() const
{
    return roomListWindow;
}

TClassesGrridDlg* RoomWindows::classList() const
{
    return classListWindow;
}

TClassSittingsDlg* RoomWindows::seatPlanEditor() const
{
    return seatPlanWindow;
}

void RoomWindows::whenClosed(QDialog* window, std::function<void()> closed)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    connect(window, &QDialog::finished, this, [closed = std::move(closed)] {
        if (closed)
            closed();
    });
}

void RoomWindows::showOverMain(QDialog* window, std::function<void()> closed)
{
    whenClosed(window, std::move(closed));
    window->setModal(true);
    window->open();
}

void RoomWindows::OpenRoomList(std::function<void()> closed)
{
    auto* window = new TRoomAreasDlg(mainForm.mainObject(), starter, &mainForm);
    window->setHelpOpener(mainForm.helpOpener());
    roomListWindow = window;
    showOverMain(window, std::move(closed));
}

void RoomWindows::OpenClassList(std::function<void()> closed)
{
    auto* window = new TClassesGrridDlg(mainForm.mainObject(), starter, &mainForm);
    window->setHelpOpener(mainForm.helpOpener());
    classListWindow = window;
    showOverMain(window, std::move(closed));
}

void RoomWindows::OpenSeatPlanEditor(std::function<void()> closed)
{
    auto* window = new TClassSittingsDlg(mainForm.mainObject(), &mainForm);
    window->setHelpOpener(mainForm.helpOpener());
    seatPlanWindow = window;
    whenClosed(window, std::move(closed));
    window->OpenSeatPlanEditor();
}

void RoomWindows::ShowPlanFor(const QString& pcName)
{
    live->ShowPlanFor(pcName);
}

} // namespace varnel::master::rooms
