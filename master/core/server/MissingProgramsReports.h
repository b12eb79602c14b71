#pragma once
// What each signed-in pupil PC reported it could not offer of the start menu it was sent (the
// `MissingApps` line): kept in memory only, since it describes the PC as it is now; a sign-out
// or a dropped connection forgets it. The console's PC tree and the profile editor's program list
// show it and follow `changed`. Main thread only.
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

namespace varnel::master {

class MissingProgramsReports : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Replaces the PC's report; an empty list forgets it.
    void report(const QString& clientIdent, const QString& pcName, const QString& address, const QStringList& programs);
    // The programs the PC could not offer, in its order; empty when it reported none.
    QStringList of(const QString& clientIdent) const;
    // The names of the PCs that could not offer `program` (a menu caption), sorted.
    QStringList pcsMissing(const QString& program) const;

    // The PC signed out, or every PC at the address did.
    void forget(const QString& clientIdent);
    void forgetAddress(const QString& address);
    void clear();

signals:
    // The report of the PC changed (also when it was forgotten).
    void changed(const QString& clientIdent);

private:
    struct Report {
        QString pcName;
        QString address;
        QStringList programs;
    };
    QHash<QString, Report> reports; // by client ident
};

} // namespace varnel::master
