#include "master/core/CreateAdminCommand.h"

#include "master/core/ConsolePrompt.h"
#include "master/core/TMainObject.h"

#include <QByteArray>

namespace varnel::master {

namespace {

QString readLine(std::FILE* input)
{
    QByteArray line;
    for (int c; (c = std::fgetc(input)) != EOF && c != '\n';)
        if (line.size() < 4096)
            line.append(char(c));
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

int fail(const char* message)
{
    std::fprintf(stderr, "VarnelMaster: %s\n", message);
    return 1;
}

} // namespace

int runCreateAdmin(const QString& home, const QString& loginName, std::FILE* passwordInput)
{
    const QString login = loginName.trimmed().toUpper();
    if (login.isEmpty())
        return fail("--create-admin braucht einen Benutzernamen");
    ConsolePrompt prompt;
    TMainObject main(home, prompt);
    if (!main.LoadSettings())
        return fail("in VarnelMaster.INI ist kein Datenbankverzeichnis (DataBaseDir) eingetragen");
    if (main.ServerType.isEmpty())
        main.ServerType = db::LocalServerType;
    try {
        main.OpenDatabase();
        if (main.AdministratorExists())
            return fail("das Administratorkonto existiert bereits");
        const QString password = readLine(passwordInput).toUpper();
        if (password.trimmed().isEmpty())
            return fail("kein Passwort auf der Standardeingabe");
        if (!main.CreateAdministrator(login, password))
            return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "VarnelMaster: Fehler bei Versuch auf Datenbank zuzugreifen : %s\n", error.what());
        return 1;
    }
    std::fprintf(stdout, "VarnelMaster: Administrator %s angelegt\n", qPrintable(login));
    return 0;
}

} // namespace varnel::master
