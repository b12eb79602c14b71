#include "master/core/admin/TRouleDlgLogic.h"

#include "master/core/Logging.h"
#include "master/core/TMainObject.h"
#include "master/core/admin/GridRows.h"
#include "master/core/admin/ShippedLayouts.h"
#include "master/core/db/ProfileLists.h"
#include "master/core/db/Profiles.h"
#include "master/core/db/ProgramTrees.h"
#include "master/core/db/Rooms.h"
#include "master/core/server/ProgramCaptions.h"

#include <QHash>

#include "platform/Check.h"

namespace varnel::master::admin {

namespace {

using SwitchField = bool db::TRoule::*;

// Where the profile keeps each switch, in the order of TRouleDlgLogic::Switches.
constexpr std::array<SwitchField, TRouleDlgLogic::SwitchCount> SwitchFields{&db::TRoule::ROL_IS_ALTTAB,
    &db::TRoule::ROL_IS_ALTESC, &db::TRoule::ROL_IS_ALTF4, &db::TRoule::ROL_IS_WINKEYS, &db::TRoule::ROL_IS_CRTLALTDEL,
    &db::TRoule::ROL_IS_APPKEY, &db::TRoule::ROL_IS_CTRLESC, &db::TRoule::ROL_IS_ALTRETURN, &db::TRoule::ROL_IS_TASKBAR,
    &db::TRoule::ROL_IS_DESKTOP, &db::TRoule::ROL_IS_STARTBUTTON, &db::TRoule::ROL_IS_SYSTEMTRAY,
    &db::TRoule::ROL_IS_TASKBARLINKS, &db::TRoule::ROL_IS_RIGHTMOUSE, &db::TRoule::ROL_IS_REPLACEMENU,
    &db::TRoule::ROL_IS_DISABLEKEYBOARD, &db::TRoule::ScreenLock, &db::TRoule::InternetLock,
    &db::TRoule::MultimediaKeysLock, &db::TRoule::RemovableMediaLock};

} // namespace

const std::array<TRouleDlgLogic::SwitchInfo, TRouleDlgLogic::SwitchCount> TRouleDlgLogic::Switches{{
    {"CheckBox3", "Alt Tab", 0},
    {"CheckBox4", "Alt Esc", 1},
    {"CheckBox5", "Alt F4", 2},
    {"CheckBox6", "Windows Tasten", 3},
    {"CheckBox7", "Strg Alt Entf", 4},
    {"CheckBox8", "Anwendungs Tasten", 5},
    {"CheckBox9", "Strg Esc", 6},
    {"CheckBox10", "Alt Enter", 7},
    {"CheckBox11", "Taskbar", 8},
    {"CheckBox12", "Desktop", 9},
    {"CheckBox13", "Start Schalter", 10},
    {"CheckBox14", "System Tray", 11},
    {"CheckBox15", "Taskbar Links", 12},
    {"CheckBox16", "rechte Maustaste", 13},
    {"CheckBox17", "Startmenü ersetzen", 14},
    {"CheckBox18", "Tastatur sperren", 17},
    {"CheckBox19", "Bildschirm sperren", 18},
    {"CheckBox20", "Internet sperren", 19},
    {"CheckBox21", "Multimed. Tast.", 20},
    {"CheckBox22", "Wechselmed. sperren", 21},
}};

TRouleDlgLogic::TRouleDlgLogic(TMainObject& mainObject, TZEMADODBGridLogic& gridLogic, QObject* parent)
    : QObject(parent), main(mainObject), grid(gridLogic)
{
    // Like every other list window, so the layout lands in the teacher's own folder.
    installShippedLayouts(main.DataDir);
    grid.setup(main.SignedInUser.USR_LOGINNAME, main.DataDir, ModulName);
    connect(&main.MissingPrograms, &MissingProgramsReports::changed, this, &TRouleDlgLogic::programsChanged);
}

QString TRouleDlgLogic::missingHint(const Program& program) const
{
    QStringList pcs = main.MissingPrograms.pcsMissing(program.caption);
    if (program.fileCaption != program.caption)
        pcs += main.MissingPrograms.pcsMissing(program.fileCaption);
    pcs.removeDuplicates();
    pcs.sort();
    return pcs.isEmpty() ? QString() : MissingOnText.arg(pcs.join(QStringLiteral(", ")));
}

void TRouleDlgLogic::open(int mode, const QString& profileIdent)
{
    dialogMode = mode == 2 ? 2 : 1;
    ident = dialogMode == 2 ? profileIdent : QString();
    profileName.clear();
    isPublic = true;
    mayChange = true;
    switches.fill(false);
    isEditable = true;
    editingArea = true;
    QString storedRoom;
    if (dialogMode == 2) {
        storedRoom = main.Roules().Roule.ROL_INDEX_GROUP.trimmed();
        loadProfile();
    } else {
        programList.clear();
        grid.unbind();
    }
    loadRooms(storedRoom);
    isModified = false;
}

void TRouleDlgLogic::loadRooms(const QString& storedRoom)
{
    roomList.clear();
    try {
        QHash<QString, QString> treeOf; // room -> TRE_IDENT
        for (const db::ProgramTreeRoom& row : db::ProgramTrees(main.Connection()).roomBox())
            treeOf.insert(row.room.trimmed(), row.ident.trimmed());
        QStringList names = db::Rooms(main.Connection()).knownNames();
        // A profile keeps its room even when the console no longer knows it otherwise.
        if (!storedRoom.isEmpty() && !names.contains(storedRoom)) {
            names << storedRoom;
            names.sort(Qt::CaseInsensitive);
        }
        for (const QString& name : names)
            roomList.append({name, treeOf.value(name)});
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
    }
    // The profile's own room when it is listed, so that saving keeps it; else the first.
    chosenRoom = roomList.isEmpty() ? -1 : 0;
    for (int i = 0; i < roomList.size(); ++i)
        if (!storedRoom.isEmpty() && roomList[i].room.trimmed() == storedRoom)
            chosenRoom = i;
}

void TRouleDlgLogic::loadProfile()
{
    const db::TRoule& record = main.Roules().Roule;
    profileName = record.ROL_SIGN1;
    isPublic = record.ROL_PUBLIC;
    mayChange = record.ROL_CHANGE;
    for (int i = 0; i < SwitchCount; ++i)
        switches[std::size_t(i)] = record.*SwitchFields[std::size_t(i)];
    if (record.ROL_USERID.trimmed() != main.SessionIdent().trimmed() && !record.ROL_CHANGE) {
        isEditable = false;
        editingArea = false;
    }
    LoadPrograms();
    LoadClients();
}

void TRouleDlgLogic::LoadPrograms()
{
    programList.clear();
    if (!ident.isEmpty()) {
        try {
            db::Profiles profiles(main.Connection());
            const ProgramCaptions captions = ProgramCaptions::ofRoom(main.DataBaseDir, profiles.roomOf(ident));
            for (const db::ProfileProgramRow& row : profiles.programsOf(ident))
                programList.append({row.ident, captions.captionOf(row.link), ProgramCaptions::fileCaption(row.link), row.icon});
        } catch (const db::DatabaseError& error) {
            qCWarning(masterLog) << "programs of the profile not read:" << error.what();
        }
    }
    emit programsChanged();
}

void TRouleDlgLogic::LoadClients()
{
    GridRows rows;
    try {
        QSqlQuery query = db::ProfileLists(main.Connection()).members(ident);
        rows = GridRows::fromQuery(query);
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message() + QLatin1Char('\r') + db::ProfileLists::MembersStatement);
        rows = {};
    }
    grid.bind(IdentName, KeyField, std::move(rows));
    emit clientsChanged();
}

void TRouleDlgLogic::setName(const QString& text)
{
    if (text == profileName)
        return;
    profileName = text;
    setModified();
}

void TRouleDlgLogic::setVisibleToOthers(bool on)
{
    isPublic = on;
    mayChange = on;
    setModified();
}

void TRouleDlgLogic::setOthersMayChange(bool on)
{
    mayChange = isPublic && on;
    setModified();
}

void TRouleDlgLogic::setSwitch(int index, bool on)
{
    VARNEL_CHECK(index >= 0 && index < SwitchCount, return);
    switches[std::size_t(index)] = on;
    setModified();
}

void TRouleDlgLogic::setRoom(int index)
{
    chosenRoom = index >= 0 && index < roomList.size() ? index : -1;
    setModified();
}

bool TRouleDlgLogic::refuse(const QString& message)
{
    main.Prompt().information(message);
    return false;
}

bool TRouleDlgLogic::SaveCheck(EditorDialog::Saving saving)
{
    if (!isModified && !profileName.isEmpty())
        return true;
    if (!isEditable)
        return true;
    if (saving == EditorDialog::Saving::Leave && !EditorDialog::askToSave(main.Prompt()))
        return true;
    if (profileName.isEmpty())
        return refuse(NameMissing);
    if (chosenRoom < 0 || roomList[chosenRoom].room.isEmpty())
        return refuse(RoomMissing);
    return store();
}

bool TRouleDlgLogic::store()
{
    db::TRoules& holder = main.Roules();
    db::TRoule record = dialogMode == 2 ? holder.Roule : db::TRoule{};
    record.ROL_SIGN1 = profileName;
    record.ROL_SIGN2 = QString(25, QLatin1Char('0'));
    record.ROL_PUBLIC = isPublic;
    record.ROL_CHANGE = mayChange;
    record.ROL_INDEX_GROUP = roomList[chosenRoom].room;
    for (int i = 0; i < SwitchCount; ++i)
        record.*SwitchFields[std::size_t(i)] = switches[std::size_t(i)];
    if (dialogMode == 1) {
        try {
            if (main.CheckDuplicate(QStringLiteral("ROULES"), QStringLiteral("ROL_SIGN1"), profileName))
                return false;
        } catch (const db::DatabaseError& error) {
            main.Prompt().error(error.message());
            return false;
        }
        record.ROL_IDENT.clear();
        holder.Roule = record;
        QString newIdent;
        if (!holder.Add(&newIdent))
            return false; // the holder has shown the database's error; the edits stay
        ident = newIdent;
        dialogMode = 2;
        // The lists now belong to the stored profile.
        LoadPrograms();
        LoadClients();
    } else if (dialogMode == 2) {
        record.ROL_IDENT = ident;
        holder.Roule = record;
        if (!holder.Alter())
            return false;
    }
    isModified = false;
    return true;
}

bool TRouleDlgLogic::New()
{
    if (!SaveCheck())
        return false;
    isEditable = editingArea;
    profileName.clear();
    isPublic = true;
    mayChange = true;
    dialogMode = 1;
    setModified();
    return true;
}

bool TRouleDlgLogic::Save()
{
    if (!SaveCheck(EditorDialog::Saving::Store))
        return false;
    dialogMode = 2;
    return true;
}

bool TRouleDlgLogic::canAddTo()
{
    if (!SaveCheck())
        return false;
    if (dialogMode != 2 || ident.isEmpty())
        return refuse(NotStoredMessage);
    return true;
}

bool TRouleDlgLogic::AddPrograms()
{
    if (!canAddTo())
        return false;
    db::TRoules& holder = main.Roules();
    if (!holder.Load(ident)) {
        main.Prompt().error(QStringLiteral("Das Profil existiert nicht mehr."));
        return false;
    }
    main.ChoosePrograms(holder.Roule);
    return true;
}

bool TRouleDlgLogic::AddClients()
{
    if (!canAddTo())
        return false;
    emit clientDialogRequested(ident);
    return true;
}

bool TRouleDlgLogic::RemoveProgram(int index)
{
    if (index < 0 || index >= programList.size() || !main.Prompt().confirm(RemoveProgramQuestion))
        return false;
    try {
        db::ProfileLists(main.Connection()).removeProgram(programList[index].ident);
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
        return false;
    }
    programList.removeAt(index);
    emit programsChanged();
    return true;
}

bool TRouleDlgLogic::RemoveClient(int gridRow)
{
    const QString client = grid.model().fieldValue(gridRow, QStringLiteral("GRC_INDEX_CLIENT")).toString().trimmed();
    if (gridRow < 0 || client.isEmpty() || !main.Prompt().confirm(RemoveClientQuestion))
        return false;
    try {
        db::ProfileLists(main.Connection()).removeMember(ident, client);
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
        return false;
    }
    LoadClients();
    return true;
}

} // namespace varnel::master::admin
