#include "master/core/TPropertysLogic.h"

#include "master/core/Logging.h"
#include "master/core/TMainObject.h"
#include "master/core/db/Connected.h"
#include "master/core/db/DatabaseSettings.h"

#include "common/Ports.h"

#include <QDir>

#include <stdexcept>

namespace varnel::master {

std::array<QuickButton, QuickButtonSettings::Count> PropertysForm::defaultButtons()
{
    return QuickButtonSettings::defaults().buttons;
}

TPropertysLogic::TPropertysLogic(TMainObject& mainObject) : main(mainObject) {}

QString TPropertysLogic::vncPath() const
{
    return QDir(main.home()).filePath(VncViewerSettings::FileName);
}

QString TPropertysLogic::buttonsPath() const
{
    return QDir(main.home()).filePath(QuickButtonSettings::FileName);
}

PropertysForm TPropertysLogic::Load() const
{
    PropertysForm form;
    form.serverTypeItem = LocalServerItem;
    const TMainObject::StartSettings start = main.NextStart();
    // Also at a first start: saving the database folder must not put back a port the file sets.
    form.port = QString::number(start.BasePort);
    if (start.DataBaseDir.isEmpty())
        return form;
    form.DataBaseDir = start.DataBaseDir;
    form.DataDir = start.DataDir;
    form.serverTypeItem = serverTypeItemOf(start.ServerType);
    form.DelByTeacher = main.DelByTeacher;
    form.DelByStudent = main.DelByStudent;
    form.ResetOnClose = main.ResetOnClose;
    form.RestoreOnStart = main.RestoreOnStart;
    form.Compress = main.Compress;
    form.ImageRep = main.ImageRep;
    const QuickButtonSettings buttons = QuickButtonSettings::read(buttonsPath(), QuickButtonSettings::DialogRestrictDefault);
    form.buttons = buttons.buttons;
    form.vnc = VncViewerSettings::read(vncPath());
    return form;
}

bool TPropertysLogic::Save(const PropertysForm& form)
{
    bool isNumber = false;
    const int port = form.port.trimmed().toInt(&isNumber);
    if (!isNumber) {
        main.Prompt().error(PortNotANumberMessage.arg(form.port));
        return false;
    }
    if (!isUsableBasePort(port)) {
        main.Prompt().error(PortOutOfRangeMessage.arg(port).arg(qint64(port) + HighestPortOffset));
        return false;
    }
    if (form.vnc.Port < MinVncPort || form.vnc.Port > MaxVncPort) {
        main.Prompt().error(VncPortOutOfRangeMessage.arg(form.vnc.Port));
        return false;
    }

    TMainObject::StartSettings start = main.NextStart();
    start.DataBaseDir = form.DataBaseDir;
    start.DataDir = form.DataDir;
    if (form.serverTypeItem >= 0)
        start.ServerType = serverTypeOfItem(form.serverTypeItem);
    start.BasePort = port;
    main.SetNextStart(start);
    main.DelByTeacher = form.DelByTeacher;
    main.DelByStudent = form.DelByStudent;
    main.ResetOnClose = form.ResetOnClose;
    main.RestoreOnStart = form.RestoreOnStart;
    main.Compress = form.Compress;
    main.ImageRep = form.ImageRep;
    main.ScreenshotTimerOn = form.ImageRep != 0;
    if (!main.SaveSettingsOrTell())
        return false;
    const auto writeFile = [&](const QString& path, const auto& settings) {
        try {
            settings.write(path);
            return true;
        } catch (const std::exception& error) {
            main.Prompt().error(SettingsNotSavedMessage.arg(path, QString::fromStdString(error.what())));
            return false;
        }
    };
    QuickButtonSettings buttons;
    buttons.buttons = form.buttons;
    return writeFile(vncPath(), form.vnc) && writeFile(buttonsPath(), buttons);
}

bool TPropertysLogic::SaveAndTell(const PropertysForm& form)
{
    if (!Save(form))
        return false;
    main.Prompt().information(SavedMessage);
    return true;
}

int TPropertysLogic::codecItemOf(std::optional<int> coedc)
{
    return coedc && *coedc >= 0 && *coedc < int(CodecItems.size()) ? *coedc : DefaultCodecItem;
}

std::optional<int> TPropertysLogic::codecToStore(std::optional<int> inFile, int chosenItem)
{
    if (chosenItem < 0 || chosenItem == codecItemOf(inFile))
        return inFile;
    return chosenItem;
}

QString TPropertysLogic::vncActionLine(VncAction action, int port)
{
    static const char* const words[] = {nullptr, "PORT", "UNLOCK", "LOCK", "START"};
    if (action <= NoAction || action > StartWinVnc)
        return {};
    return QStringLiteral("SetVNCValues,%1,%2").arg(QLatin1String(words[action])).arg(port);
}

int TPropertysLogic::RunVncAction(VncAction action, int port)
{
    const QString line = vncActionLine(action, port);
    if (line.isEmpty())
        return 0;
    std::vector<db::ConnectedRow> rows;
    try {
        rows = db::Connected(main.Connection()).all();
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
        return 0;
    }
    const auto commandPort = quint16(main.Ports().IPClient);
    int sent = 0;
    for (const db::ConnectedRow& row : rows) {
        const QString host = row.address.trimmed();
        if (host.isEmpty())
            continue;
        main.IPClient.submit(net::OutgoingCommand::line(host, commandPort, line.toStdString()),
            [host](const net::CommandOutcome& outcome) {
                if (!outcome.ok())
                    qCInfo(masterLog) << "VNC action for" << host << "not sent:" << outcome.error;
            });
        ++sent;
    }
    return sent;
}

QString TPropertysLogic::RefreshRateLabel(int seconds)
{
    return QStringLiteral("(aktuell: %1 Sekunden)").arg(seconds);
}

int TPropertysLogic::serverTypeItemOf(const QString& serverType)
{
    static const char* const words[] = {"REMOTE", "AIS", "LOCAL"};
    int item = LocalServerItem;
    for (int i = 0; i < 3; ++i)
        if (serverType.contains(QLatin1String(words[i])))
            item = i;
    return item;
}

QString TPropertysLogic::serverTypeOfItem(int item)
{
    switch (item) {
    case 0: return db::RemoteServerType;
    case 1: return db::InternetServerType;
    case 2: return db::LocalServerType;
    default: return {};
    }
}

QString TPropertysLogic::DataFolderOf(const QString& chosen)
{
    if (chosen.isEmpty())
        return {};
    QString folder = chosen;
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder + QLatin1Char('/');
}

QString TPropertysLogic::DatabaseFolderOf(const QString& chosen)
{
    if (chosen.isEmpty())
        return {};
    return DataFolderOf(chosen) + QStringLiteral("Default");
}

} // namespace varnel::master
