#include "master/core/db/TRoules.h"

#include "master/core/Logging.h"
#include "master/core/db/Stamps.h"
#include "master/core/db/TGroups.h"

namespace varnel::master::db {

namespace {

// The 16 switch columns in table order; `switchValues` follows it.
const QString SwitchColumns = QStringLiteral(
    "ROL_IS_ALTESC, ROL_IS_ALTF4, ROL_IS_ALTRETURN, ROL_IS_ALTTAB, ROL_IS_APPKEY, ROL_IS_CRTLALTDEL, "
    "ROL_IS_CTRLESC, ROL_IS_DESKTOP, ROL_IS_REPLACEMENU, ROL_IS_RIGHTMOUSE, ROL_IS_STARTBUTTON, "
    "ROL_IS_SYSTEMTRAY, ROL_IS_TASKBAR, ROL_IS_TASKBARLINKS, ROL_IS_WINKEYS, ROL_IS_DISABLEKEYBOARD");

constexpr int Sign2Length = 25;

} // namespace

TRoules::TRoules(DataAccess& dataAccess, std::function<QString()> writerIdent, QObject* parent)
    : QObject(parent), access(dataAccess), writer(std::move(writerIdent))
{
}

void TRoules::NewDialog()
{
    emit dialogRequested(1, QString());
}

bool TRoules::EditDialog(const QString& ident)
{
    if (!Load(ident))
        return false;
    emit dialogRequested(2, Roule.ROL_IDENT);
    return true;
}

void TRoules::DialogClosed(const QString& ident, bool changed)
{
    emit dialogClosed(ident, changed);
}

QVariantList TRoules::switchValues() const
{
    const TRoule& r = Roule;
    return {r.ROL_IS_ALTESC, r.ROL_IS_ALTF4, r.ROL_IS_ALTRETURN, r.ROL_IS_ALTTAB, r.ROL_IS_APPKEY,
        r.ROL_IS_CRTLALTDEL, r.ROL_IS_CTRLESC, r.ROL_IS_DESKTOP, r.ROL_IS_REPLACEMENU, r.ROL_IS_RIGHTMOUSE,
        r.ROL_IS_STARTBUTTON, r.ROL_IS_SYSTEMTRAY, r.ROL_IS_TASKBAR, r.ROL_IS_TASKBARLINKS, r.ROL_IS_WINKEYS,
        r.ROL_IS_DISABLEKEYBOARD};
}

QString TRoules::sign2() const
{
    QString text(Sign2Length, QLatin1Char('0'));
    const bool kept[] = {Roule.ScreenLock, Roule.InternetLock, Roule.MultimediaKeysLock, Roule.RemovableMediaLock};
    for (int i = 0; i < 4; ++i)
        if (kept[i])
            text[i] = QLatin1Char('1');
    return text;
}

RestrictionFlags TRoules::SwitchFlags(const TRoule& r)
{
    using R = Restriction;
    const std::pair<R, bool> switches[] = {{R::AltTab, r.ROL_IS_ALTTAB}, {R::AltEsc, r.ROL_IS_ALTESC},
        {R::AltF4, r.ROL_IS_ALTF4}, {R::WinKeys, r.ROL_IS_WINKEYS}, {R::CtrlAltDel, r.ROL_IS_CRTLALTDEL},
        {R::AppKey, r.ROL_IS_APPKEY}, {R::CtrlEsc, r.ROL_IS_CTRLESC}, {R::AltReturn, r.ROL_IS_ALTRETURN},
        {R::Taskbar, r.ROL_IS_TASKBAR}, {R::Desktop, r.ROL_IS_DESKTOP}, {R::StartButton, r.ROL_IS_STARTBUTTON},
        {R::TaskTray, r.ROL_IS_SYSTEMTRAY}, {R::TaskLinks, r.ROL_IS_TASKBARLINKS}, {R::RightButton, r.ROL_IS_RIGHTMOUSE},
        {R::ReplaceStartMenu, r.ROL_IS_REPLACEMENU}, {R::Keyboard, r.ROL_IS_DISABLEKEYBOARD},
        {R::Screen, r.ScreenLock}, {R::Internet, r.InternetLock}, {R::MultimediaKeys, r.MultimediaKeysLock},
        {R::RemovableMedia, r.RemovableMediaLock}};
    RestrictionFlags flags = RestrictionFlags::allOff();
    for (const auto& [restriction, on] : switches)
        flags.set(restriction, on);
    return flags;
}

bool TRoules::Load(const QString& ident)
{
    try {
        QSqlQuery q = access.database().query(
            QStringLiteral("SELECT ROL_LFDNR, ROL_IDENT, ROL_USERID, ROL_CREATESTAMP, ROL_CHANGESTAMP, "
                           "ROL_INDEX_GROUP, ROL_PUBLIC, ROL_CHANGE, ROL_SIGN1, ROL_SIGN2, %1 "
                           "FROM ROULES WHERE ROL_IDENT = ?")
                .arg(SwitchColumns),
            {ident});
        if (!q.next() || Database::text(q.value(1)) != Database::text(ident))
            return false;
        TRoule r;
        QString* texts[] = {&r.ROL_LFDNR, &r.ROL_IDENT, &r.ROL_USERID, &r.ROL_CREATESTAMP, &r.ROL_CHANGESTAMP,
            &r.ROL_INDEX_GROUP};
        for (int i = 0; i < 6; ++i)
            *texts[i] = Database::text(q.value(i));
        r.ROL_PUBLIC = q.value(6).toBool();
        r.ROL_CHANGE = q.value(7).toBool();
        r.ROL_SIGN1 = Database::text(q.value(8));
        r.ROL_SIGN2 = Database::text(q.value(9));
        bool* switches[] = {&r.ROL_IS_ALTESC, &r.ROL_IS_ALTF4, &r.ROL_IS_ALTRETURN, &r.ROL_IS_ALTTAB,
            &r.ROL_IS_APPKEY, &r.ROL_IS_CRTLALTDEL, &r.ROL_IS_CTRLESC, &r.ROL_IS_DESKTOP, &r.ROL_IS_REPLACEMENU,
            &r.ROL_IS_RIGHTMOUSE, &r.ROL_IS_STARTBUTTON, &r.ROL_IS_SYSTEMTRAY, &r.ROL_IS_TASKBAR,
            &r.ROL_IS_TASKBARLINKS, &r.ROL_IS_WINKEYS, &r.ROL_IS_DISABLEKEYBOARD};
        for (int i = 0; i < 16; ++i)
            *switches[i] = q.value(10 + i).toBool();
        bool* kept[] = {&r.ScreenLock, &r.InternetLock, &r.MultimediaKeysLock, &r.RemovableMediaLock};
        for (int i = 0; i < 4; ++i)
            *kept[i] = r.ROL_SIGN2.size() > i && r.ROL_SIGN2.at(i) == QLatin1Char('1');
        TGroups::Load(access.database(), r.ROL_INDEX_GROUP, r.Group);
        Roule = r;
        return true;
    } catch (const DatabaseError& error) {
        qCWarning(masterLog) << Q_FUNC_INFO << error.what();
        return false;
    }
}

bool TRoules::Add(QString* newIdent)
{
    Database& db = access.database();
    const QString ident = access.NewIdent();
    const QString stamp = currentStamp();
    try {
        Transaction transaction(db);
        QVariantList values = {ident, ident, writer ? writer() : QString(), stamp, stamp,
            Roule.ROL_INDEX_GROUP.trimmed() + QLatin1Char(' '), Roule.ROL_PUBLIC, Roule.ROL_CHANGE,
            Roule.ROL_SIGN1.trimmed(), sign2()};
        values += switchValues();
        db.execute(QStringLiteral("INSERT INTO ROULES (ROL_LFDNR, ROL_IDENT, ROL_USERID, ROL_CREATESTAMP, "
                                  "ROL_CHANGESTAMP, ROL_INDEX_GROUP, ROL_PUBLIC, ROL_CHANGE, ROL_SIGN1, ROL_SIGN2, %1) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                       .arg(SwitchColumns),
            values);
        Load(ident);
        transaction.commit();
        if (newIdent)
            *newIdent = ident;
        return true;
    } catch (const DatabaseError& error) {
        access.prompt().error(QStringLiteral("error add Roule : \r") + error.message());
        return false;
    }
}

bool TRoules::Alter()
{
    Database& db = access.database();
    const QString ident = Roule.ROL_IDENT;
    const QString stamp = currentStamp();
    try {
        Transaction transaction(db);
        db.execute(QStringLiteral("INSERT INTO ROULES_A SELECT * FROM ROULES WHERE ROL_IDENT = ?"), {ident});
        QStringList assignments = {QStringLiteral("ROL_LFDNR = ?"), QStringLiteral("ROL_CHANGESTAMP = ?"),
            QStringLiteral("ROL_USERID = ?"), QStringLiteral("ROL_INDEX_GROUP = ?"), QStringLiteral("ROL_SIGN1 = ?"),
            QStringLiteral("ROL_SIGN2 = ?"), QStringLiteral("ROL_PUBLIC = ?"), QStringLiteral("ROL_CHANGE = ?")};
        for (const QString& column : SwitchColumns.split(QStringLiteral(", ")))
            assignments << column + QStringLiteral(" = ?");
        QVariantList values = {access.NewIdent(), stamp, writer ? writer() : QString(),
            Roule.ROL_INDEX_GROUP.trimmed() + QLatin1Char(' '), Roule.ROL_SIGN1.trimmed(), sign2(), Roule.ROL_PUBLIC,
            Roule.ROL_CHANGE};
        values += switchValues();
        values << ident;
        db.execute(
            QStringLiteral("UPDATE ROULES SET %1 WHERE ROL_IDENT = ?").arg(assignments.join(QStringLiteral(", "))),
            values);
        Load(ident);
        transaction.commit();
        return true;
    } catch (const DatabaseError& error) {
        access.prompt().error(QStringLiteral("error alter Roule : \r") + error.message());
        return false;
    }
}

bool TRoules::Delete(const QString& ident)
{
    if (!access.DeleteWithHistory(QStringLiteral("ROULES"), QStringLiteral("ROL_IDENT"), true, ident))
        return false;
    access.DeleteWithHistory(QStringLiteral("GROUPCLIENTS"), QStringLiteral("GRC_INDEX_GROUP"), false, ident);
    access.DeleteWithHistory(QStringLiteral("MENUAPP"), QStringLiteral("MAP_INDEX_ROLE"), false, ident);
    return true;
}

} // namespace varnel::master::db
