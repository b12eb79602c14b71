#include "master/core/console/TInternetPropsLogic.h"

#include "master/core/TMainObject.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace varnel::master {

namespace {

bool lessIgnoringCase(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

} // namespace

TInternetPropsLogic::TInternetPropsLogic(TMainObject& mainObject) : main(mainObject) {}

QString TInternetPropsLogic::path() const
{
    return main.home() + QLatin1Char('/') + FileName;
}

void TInternetPropsLogic::LoadAddresses()
{
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return;
    QStringList read = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    // The last line ends in CR LF too: no address follows it.
    if (!read.isEmpty() && read.last().isEmpty())
        read.removeLast();
    for (QString& line : read)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    std::stable_sort(read.begin(), read.end(), lessIgnoringCase);
    list = read;
}

QString TInternetPropsLogic::flagsOf(const Options& options)
{
    QString flags = QStringLiteral("1");
    for (bool on : options)
        flags += on ? QLatin1Char('1') : QLatin1Char('0');
    return flags;
}

void TInternetPropsLogic::insertSorted(const QString& address)
{
    list.insert(std::upper_bound(list.begin(), list.end(), address, lessIgnoringCase), address);
}

bool TInternetPropsLogic::Activate(const QString& address, const Options& options, bool markedOnly)
{
    const bool listed = list.contains(address, Qt::CaseInsensitive);
    if (!listed)
        insertSorted(address);
    if (!writeAddresses())
        return false;
    main.BrowserFlags = flagsOf(options);
    main.BrowserAddress = address;
    main.BrowserForMarkedOnly = markedOnly;
    return true;
}

bool TInternetPropsLogic::ClearAddresses()
{
    if (!main.Prompt().confirm(ClearListQuestion))
        return false;
    list.clear();
    return writeAddresses();
}

QString TInternetPropsLogic::DeleteAddress(const QString& address)
{
    if (address.isEmpty() || !list.contains(address))
        return address;
    list.removeOne(address);
    return list.isEmpty() ? QString() : list.first();
}

bool TInternetPropsLogic::writeAddresses()
{
    QByteArray bytes;
    for (const QString& address : list)
        bytes += address.toUtf8() + "\r\n";
    QSaveFile file(path());
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        main.Prompt().error(QStringLiteral("\"%1\" kann nicht geschrieben werden: %2").arg(path(), file.errorString()));
        return false;
    }
    return true;
}

} // namespace varnel::master
