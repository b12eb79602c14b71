// A launcher's download from the master's update server, against reading the same file locally:
// curl fetches a 5 MiB file from "Upload" over FTP on loopback with active data connections (as the
// launcher does), and curl reads the same file with file://, alternately, in one run. Reports the
// median wall time of each and their ratio (goal: within 1.5). The FTP server runs in this
// process's event loop while curl runs. VARNEL_BENCH_VERBOSE=1 prints curl's own times of each
// FTP round (connect, pretransfer, first byte, total).
//
//   master-ftp-download-bench [ROUNDS]
#include "master/core/ftp/FtpLog.h"
#include "master/core/ftp/FtpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

using namespace varnel::master;

namespace {

constexpr qsizetype FileBytes = 5 * 1024 * 1024;

// Runs curl to the end while the event loop serves; the wall time in milliseconds, or -1.
double curlMs(const QString& url, QString* curlTimes = nullptr)
{
    QProcess curl;
    QEventLoop loop;
    QObject::connect(&curl, &QProcess::finished, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-S"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("--ftp-port"), QStringLiteral("-"),
        QStringLiteral("-w"), QStringLiteral("%{time_connect} %{time_pretransfer} %{time_starttransfer} %{time_total}"), url});
    loop.exec();
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    if (curl.exitCode() != 0) {
        std::fprintf(stderr, "curl %s: %s\n", qPrintable(url), curl.readAllStandardError().constData());
        return -1;
    }
    if (curlTimes)
        *curlTimes = QString::fromUtf8(curl.readAllStandardOutput());
    return ms;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("Upload"));
    const QString path = home.filePath(QStringLiteral("Upload/VarnelClient"));
    {
        QByteArray bytes(FileBytes, Qt::Uninitialized);
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
    }
    FtpLog log(home.filePath(QStringLiteral("FTPLog.txt")));
    log.begin();
    FtpServerSettings settings;
    settings.homeFolder = home.filePath(QStringLiteral("Upload"));
    settings.listenAddress = QHostAddress(QStringLiteral("127.0.0.1"));
    settings.port = static_cast<quint16>(46900 + ::getpid() % 50);
    settings.dataPort = static_cast<quint16>(settings.port + 50);
    settings.userName = QStringLiteral("varnel");
    settings.password = QStringLiteral("bench");
    FtpServer server(settings, log);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "FTP server: %s\n", qPrintable(error));
        return 1;
    }
    const QString ftpUrl = QStringLiteral("ftp://varnel:bench@127.0.0.1:%1/VarnelClient").arg(settings.port);
    const QString fileUrl = QStringLiteral("file://") + path;

    curlMs(fileUrl); // the file in the page cache for both
    std::vector<double> ftp, local;
    for (int i = 0; i < rounds; ++i) {
        local.push_back(curlMs(fileUrl));
        QString times;
        ftp.push_back(curlMs(ftpUrl, &times));
        if (qEnvironmentVariableIsSet("VARNEL_BENCH_VERBOSE"))
            std::printf("ftp %.1f ms; curl's connect, pretransfer, first byte, total (s): %s\n", ftp.back(), qPrintable(times));
    }
    if (std::count(ftp.begin(), ftp.end(), -1.0) + std::count(local.begin(), local.end(), -1.0) > 0)
        return 1;
    const double ftpMs = median(ftp), localMs = median(local);
    std::printf("5 MiB by curl, median of %d rounds: FTP %.1f ms, file:// %.1f ms, ratio %.2f (goal: within 1.5)\n",
        rounds, ftpMs, localMs, ftpMs / localMs);
    return 0;
}
