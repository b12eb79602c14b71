// VarnelStart: brings the pupil PC's client files up to date from the master and starts the agent.
#include "launcher/TMainFormDlg.h"

#include "platform/ProgramHome.h"

#include <QApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTranslator qtGerman;
    if (qtGerman.load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtGerman);

    const QString home = QFile::decodeName(varnel::programHome(argc, argv, "/var/lib/varnel/client").c_str());
    varnel::launcher::TMainFormDlg window(home);
    window.show();
    return app.exec();
}
