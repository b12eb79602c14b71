#include "master/core/lessons/TLessonProvideLogic.h"

#include "master/core/ShownNames.h"

#include "master/core/Logging.h"
#include "master/core/TMainObject.h"
#include "master/core/db/Connected.h"
#include "master/core/db/Distributions.h"
#include "master/core/db/Lessons.h"
#include "master/core/db/Stamps.h"
#include "master/core/lessons/LessonPackageBuilder.h"
#include "master/core/lessons/LessonResultsFolder.h"
#include "master/core/net/ReplyFile.h"
#include "master/core/net/WireText.h"
#include "platform/SharedStore.h"
#include "platform/SecretFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>

#include <memory>

namespace varnel::master::lessons {

namespace {

QString shortDate(const db::ViewedDistribution& distribution)
{
    return distribution.date.isValid() ? QLocale().toString(distribution.date, QLocale::ShortFormat)
                                       : distribution.dateText;
}

} // namespace

QString TLessonProvideLogic::StudentText(const QString& firstName, const QString& lastName)
{
    return shownNames(lastName, firstName);
}

QString TLessonProvideLogic::DistributionCaption(const db::ViewedDistribution& distribution)
{
    const QString className = distribution.classSign.trimmed();
    const QString room = distribution.roomSign.trimmed();
    if (!className.isEmpty() && !room.isEmpty())
        return shortDate(distribution) + QStringLiteral(" - ") + className + QStringLiteral(" - ") + room;
    // Without a class or a room two distributions of one day would read alike: the time each was
    // made tells them apart, and the missing part is named.
    QString date = shortDate(distribution);
    const QString time = distribution.changeStamp.trimmed().mid(11, 5);
    if (time.size() == 5)
        date += QLatin1Char(' ') + time;
    return date + QStringLiteral(" - ") + (className.isEmpty() ? NoClassText : className) + QStringLiteral(" - ")
        + (room.isEmpty() ? NoRoomText : room);
}

TLessonProvideLogic::TLessonProvideLogic(TMainObject& mainObject, QObject* parent) : QObject(parent), main(mainObject)
{
    packer.setMaxThreadCount(1);
    MasterEvents& events = main.Events;
    connect(&events, &MasterEvents::loginReceived, this,
        [this](const net::CommandRequest& login) { guarded("lesson view: sign-in", [&] { MarkOnline(login); }); });
    connect(&events, &MasterEvents::addressSignedOut, this,
        [this](const QString& address) { guarded("lesson view: sign-out", [&] { MarkOffline(address); }); });
    connect(&events, &MasterEvents::lessonStarted, this,
        [this](const net::CommandRequest& line) { guarded("lesson view: LESSON", [&] { MarkWorking(line); }); });
    connect(&events, &MasterEvents::workResultReady, this, [this](const net::CommandRequest& line) {
        guarded("lesson view: WORKRESULT", [&] { FetchWorkResult(line); });
    });
}

TLessonProvideLogic::~TLessonProvideLogic() = default;

const LessonTreeRow* TLessonProvideLogic::row(int position) const
{
    return position >= 0 && std::size_t(position) < tree.size() ? &tree[std::size_t(position)] : nullptr;
}

int TLessonProvideLogic::distributionOf(int position) const
{
    for (int i = position; row(i); --i) {
        if (tree[std::size_t(i)].level == LessonRowLevel::Distribution)
            return i;
        if (tree[std::size_t(i)].level != LessonRowLevel::PupilPc)
            return -1;
    }
    return -1;
}

int TLessonProvideLogic::lessonOf(int position) const
{
    for (int i = position; row(i); --i) {
        if (tree[std::size_t(i)].level == LessonRowLevel::Lesson)
            return i;
        if (tree[std::size_t(i)].level == LessonRowLevel::SubjectArea)
            return -1;
    }
    return -1;
}

TLessonProvideLogic::Menu TLessonProvideLogic::UpdateLessonMenu(const LessonTreeRow* focused)
{
    Menu menu;
    if (!focused)
        return menu;
    switch (focused->level) {
    case LessonRowLevel::SubjectArea:
        break;
    case LessonRowLevel::Lesson:
        menu.newDistribution = true;
        break;
    case LessonRowLevel::Distribution:
        menu.newDistribution = menu.editDistribution = menu.deleteDistribution = true;
        menu.sendLesson = menu.collect = menu.results = true;
        break;
    case LessonRowLevel::PupilPc:
        // Results and the deletion of the distribution serve offline PCs too; talking to the PC
        // needs it signed in.
        menu.results = menu.deleteDistribution = true;
        if (focused->isOnline())
            menu.newDistribution = menu.editDistribution = menu.sendLesson = menu.collect = menu.releaseAgain =
                menu.extended = true;
        break;
    }
    return menu;
}

QString TLessonProvideLogic::workText(WorkState state)
{
    switch (state) {
    case WorkState::Untouched: return QStringLiteral("unbearbeitet");
    case WorkState::Sent: return QStringLiteral("gesendet");
    case WorkState::Working: return QStringLiteral("arbeitet");
    case WorkState::Finished: return QStringLiteral("fertig");
    case WorkState::Unknown: break;
    }
    return QStringLiteral("unbekannt");
}

QString TLessonProvideLogic::connectText(ConnectState state)
{
    switch (state) {
    case ConnectState::Offline: return QStringLiteral("offline");
    case ConnectState::Connected: return QStringLiteral("verbunden");
    case ConnectState::Working: return QStringLiteral("arbeitet");
    case ConnectState::Unknown: break;
    }
    return QStringLiteral("unbekannt");
}

QString TLessonProvideLogic::workTextOf(const LessonTreeRow& pupil) const
{
    if (pupil.work == WorkState::Finished && resultMissing(pupil))
        return NoResultText;
    return workText(pupil.work);
}

void TLessonProvideLogic::Start()
{
    const QString parts = LessonResultsFolder::partFolder(main.DataDir);
    if (!parts.isEmpty())
        net::ReplyFile::clearPartFolder(parts);
    ReloadLessonView();
}

void TLessonProvideLogic::OpenLessonView()
{
    remembered = 0;
    ReloadLessonView();
}

void TLessonProvideLogic::ReloadLessonView()
{
    LoadLessonTree();
    emit treeReloaded();
}

void TLessonProvideLogic::LoadLessonTree()
{
    tree.clear();
    missingResults.clear();
    storedResults.clear();
    if (!main.isDatabaseOpen())
        return;
    try {
        loadTree();
    } catch (const std::exception& error) {
        tree.clear();
        missingResults.clear();
        storedResults.clear();
        main.Prompt().error(QString::fromUtf8(error.what()));
    }
}

void TLessonProvideLogic::loadTree()
{
    db::Database& database = main.Connection();
    db::Lessons lessons(database);
    db::Distributions distributions(database);
    QHash<QString, QString> addressOf; // PC name -> address of its sign-in
    for (const db::ConnectedRow& connected : db::Connected(database).all())
        if (!addressOf.contains(connected.clientSign.trimmed()))
            addressOf.insert(connected.clientSign.trimmed(), connected.address.trimmed());

    auto add = [this](LessonRowLevel level, const QString& sign, const QString& ident, const QString& parent) {
        LessonTreeRow& added = tree.emplace_back();
        added.level = level;
        added.sign = sign.trimmed();
        added.ident = ident.trimmed();
        added.parentIdent = parent;
        return std::ref(added);
    };
    for (const db::NamedRow& area : lessons.subjectAreasOf(main.SessionIdent())) {
        if (area.ident.trimmed().isEmpty())
            continue;
        add(LessonRowLevel::SubjectArea, area.sign, area.ident, {});
        for (const db::NamedRow& lesson : lessons.lessonsIn(area.ident)) {
            if (lesson.ident.trimmed().isEmpty())
                continue;
            add(LessonRowLevel::Lesson, lesson.sign, lesson.ident, area.ident.trimmed());
            for (const db::ViewedDistribution& distribution : distributions.distributionsOfLesson(lesson.ident)) {
                if (distribution.ident.trimmed().isEmpty())
                    continue;
                LessonTreeRow& d = add(LessonRowLevel::Distribution, DistributionCaption(distribution),
                    distribution.ident, lesson.ident.trimmed());
                d.roomId = distribution.roomIndex.trimmed();
                d.roomSign = distribution.roomSign.trimmed();
                d.classId = distribution.classIndex.trimmed();
                d.classSign = distribution.classSign.trimmed();
                for (const db::ViewedPupilRow& pupil : distributions.pupilRowsOf(distribution.ident)) {
                    if (pupil.ident.trimmed().isEmpty())
                        continue;
                    LessonTreeRow& p = add(LessonRowLevel::PupilPc, pupil.clientSign, pupil.ident,
                        distribution.ident.trimmed());
                    p.roomId = pupil.roomIndex.trimmed();
                    p.roomSign = pupil.room.trimmed();
                    p.classId = pupil.classIndex.trimmed();
                    p.classSign = pupil.className.trimmed();
                    p.student = StudentText(pupil.firstName, pupil.lastName);
                    p.work = pupil.status >= 0 && pupil.status <= int(WorkState::Unknown) ? WorkState(pupil.status)
                                                                                        : WorkState::Unknown;
                    p.connectIp = addressOf.value(p.sign);
                    p.connection = p.connectIp.isEmpty() ? ConnectState::Offline : ConnectState::Connected;
                    if (!pupil.resultFile.trimmed().isEmpty())
                        storedResults.insert(p.ident);
                    else if (p.work == WorkState::Finished)
                        missingResults.insert(p.ident);
                }
            }
        }
    }
}

// --- Sending, collecting, releasing.

std::vector<int> TLessonProvideLogic::pupilRowsFor(int focused) const
{
    std::vector<int> rows;
    const LessonTreeRow* focusedRow = row(focused);
    if (!focusedRow)
        return rows;
    if (focusedRow->level == LessonRowLevel::PupilPc) {
        rows.push_back(focused);
    } else if (focusedRow->level == LessonRowLevel::Distribution) {
        for (int i = focused + 1; row(i) && tree[std::size_t(i)].level == LessonRowLevel::PupilPc; ++i)
            rows.push_back(i);
    }
    return rows;
}

TLessonProvideLogic::PupilKey TLessonProvideLogic::keyOf(int position) const
{
    const LessonTreeRow& pupil = tree[std::size_t(position)];
    return {pupil.ident, pupil.parentIdent, pupil.connectIp, pupil.sign};
}

int TLessonProvideLogic::find(const PupilKey& key) const
{
    for (std::size_t i = 0; i < tree.size(); ++i)
        if (tree[i].isPupil() && tree[i].ident == key.ident && tree[i].parentIdent == key.distributionIdent)
            return int(i);
    return -1;
}

void TLessonProvideLogic::setWork(const PupilKey& key, WorkState state)
{
    const int position = find(key);
    if (position < 0)
        return;
    tree[std::size_t(position)].work = state;
    emit rowChanged(position);
}

void TLessonProvideLogic::started()
{
    ++inFlight;
}

void TLessonProvideLogic::finished()
{
    if (--inFlight == 0)
        emit transfersDone();
}

void TLessonProvideLogic::SendLesson(int focused)
{
    const int distribution = distributionOf(focused);
    if (distribution < 0)
        return;
    std::vector<PupilKey> targets;
    int withResults = 0;
    for (int position : pupilRowsFor(focused)) {
        if (!tree[std::size_t(position)].isOnline())
            continue;
        targets.push_back(keyOf(position));
        if (hasStoredResult(tree[std::size_t(position)]))
            ++withResults;
    }
    // Sending again starts the task anew on those PCs: the teacher hears first what becomes of
    // the results already stored.
    if (withResults > 0 && !main.Prompt().ask(ResendQuestion.arg(withResults)))
        return;

    std::variant<PreparedLessonPackage, LessonPackageResult> prepared;
    try {
        LessonPackageBuilder builder(main.Connection(), main.DataDir, main.SignedInUser.USR_LOGINNAME);
        prepared = builder.Prepare(tree[std::size_t(distribution)].ident);
    } catch (const std::exception& error) {
        main.Prompt().error(QString::fromUtf8(error.what()));
        return;
    }
    if (auto* refused = std::get_if<LessonPackageResult>(&prepared)) {
        if (!refused->message.isEmpty())
            main.Prompt().error(refused->message);
        return;
    }
    // The compression runs on the packer; the package comes back framed in its own buffer, which
    // serves every PC.
    auto parts = std::make_shared<PreparedLessonPackage>(std::move(std::get<PreparedLessonPackage>(prepared)));
    started();
    packer.start([this, parts, targets] {
        auto built = std::make_shared<LessonPackageResult>(
            LessonPackageBuilder::Finish(std::move(*parts), net::OutgoingCommand::FrameSize));
        std::shared_ptr<const std::string> framed;
        if (built->built() && !targets.empty()) {
            net::OutgoingCommand::frame(built->bytes);
            framed = std::make_shared<const std::string>(std::move(built->bytes));
        }
        built->bytes = {};
        QMetaObject::invokeMethod(
            this,
            [this, built, framed, targets] {
                deliverPackage(*built, framed, targets);
                finished();
            },
            Qt::QueuedConnection);
    });
}

void TLessonProvideLogic::deliverPackage(
    const LessonPackageResult& built, const std::shared_ptr<const std::string>& framed, const std::vector<PupilKey>& to)
{
    if (!built.built()) {
        main.Prompt().error(built.message);
        return;
    }
    if (to.empty()) {
        emit packageSent(0);
        return;
    }
    struct Progress {
        std::size_t left;
        int delivered = 0;
    };
    auto progress = std::make_shared<Progress>(Progress{to.size()});
    const quint16 port = quint16(main.Ports().LessonPort);
    for (const PupilKey& pupil : to) {
        started();
        main.IPClient.submit(
            net::OutgoingCommand::sharedBlock(pupil.address, port, framed).withConnectTimeout(ConnectTimeoutMs),
            [this, pupil, progress](const net::CommandOutcome& outcome) {
                if (outcome.ok()) {
                    ++progress->delivered;
                    setWork(pupil, WorkState::Sent);
                }
                if (--progress->left == 0)
                    emit packageSent(progress->delivered);
                finished();
            });
    }
}

void TLessonProvideLogic::sendLine(const PupilKey& pupil, const char* line, std::function<void(bool sent)> done)
{
    started();
    main.IPClient.submit(
        net::OutgoingCommand::line(pupil.address, quint16(main.Ports().IPClient), line)
            .withConnectTimeout(ConnectTimeoutMs),
        [this, done = std::move(done)](const net::CommandOutcome& outcome) {
            if (done)
                done(outcome.ok());
            finished();
        });
}

void TLessonProvideLogic::CollectResults(int focused)
{
    const LessonTreeRow* focusedRow = row(focused);
    if (!focusedRow || (focusedRow->level != LessonRowLevel::Distribution && !focusedRow->isPupil()))
        return;
    if (!main.Prompt().ask(focusedRow->isPupil() ? CollectOneQuestion : CollectAllQuestion))
        return;
    for (int position : pupilRowsFor(focused)) {
        const LessonTreeRow& pupil = tree[std::size_t(position)];
        if (!pupil.isOnline())
            continue;
        // A pupil who handed in, but whose result could not be fetched, is asked for it again;
        // one whose result is stored is not asked at all, so nothing comes again over it.
        if (pupil.work == WorkState::Finished && resultMissing(pupil))
            fetchResult(keyOf(position));
        else if (pupil.work != WorkState::Finished || !hasStoredResult(pupil))
            sendLine(keyOf(position), "SET_WORKREADY");
    }
}

void TLessonProvideLogic::ReleaseAgain(int focused)
{
    const LessonTreeRow* focusedRow = row(focused);
    if (!focusedRow || !focusedRow->isPupil())
        return;
    if (!main.Prompt().ask(ReleaseQuestion))
        return;
    if (!focusedRow->isOnline()) {
        main.Prompt().error(UnreachableMessage);
        return;
    }
    const PupilKey pupil = keyOf(focused);
    sendLine(pupil, "Set_LESSON_FREE", [this, pupil](bool sent) {
        if (sent)
            setWork(pupil, WorkState::Working);
        else
            main.Prompt().error(UnreachableMessage);
    });
}

void TLessonProvideLogic::NewDistribution(int focused)
{
    const LessonTreeRow* focusedRow = row(focused);
    if (!focusedRow || !editDistribution)
        return;
    QString lessonIdent;
    if (focusedRow->level == LessonRowLevel::Lesson)
        lessonIdent = focusedRow->ident;
    else if (const int distribution = distributionOf(focused); distribution >= 0)
        lessonIdent = tree[std::size_t(distribution)].parentIdent;
    if (lessonIdent.isEmpty())
        return;
    remembered = focused;
    if (editDistribution(1, QString(), lessonIdent))
        ReloadLessonView();
}

void TLessonProvideLogic::EditDistribution(int focused)
{
    const int distribution = distributionOf(focused);
    if (distribution < 0 || !editDistribution)
        return;
    const LessonTreeRow& edited = tree[std::size_t(distribution)];
    remembered = distribution;
    if (editDistribution(2, edited.ident, edited.parentIdent))
        ReloadLessonView();
}

// --- The pupils' sign-ins and lines.

void TLessonProvideLogic::MarkOnline(const net::CommandRequest& login)
{
    const QString sign = net::fromWire(login.field(1)).trimmed();
    for (std::size_t i = 0; i < tree.size(); ++i) {
        LessonTreeRow& pupil = tree[i];
        if (!pupil.isPupil() || pupil.sign != sign)
            continue;
        pupil.connectIp = login.peerAddress;
        pupil.connection = ConnectState::Connected;
        emit rowChanged(int(i));
    }
}

void TLessonProvideLogic::MarkOffline(const QString& address)
{
    for (std::size_t i = 0; i < tree.size(); ++i) {
        LessonTreeRow& pupil = tree[i];
        if (!pupil.isPupil() || pupil.connectIp != address)
            continue;
        pupil.connectIp.clear();
        pupil.connection = ConnectState::Offline;
        emit rowChanged(int(i));
    }
}

std::optional<TLessonProvideLogic::PupilLine> TLessonProvideLogic::readPupilLine(const net::CommandRequest& request) const
{
    if (!request.hasField(5))
        return std::nullopt;
    auto item = [&](std::size_t index) { return net::fromWire(request.field(index)); };
    QString distributionIdent = item(4);
    distributionIdent.chop(1); // the writers put a stray character after the ident
    return PupilLine{item(1), item(2), item(3), distributionIdent.trimmed(), item(5).trimmed(), request.peerAddress};
}

std::vector<int> TLessonProvideLogic::matchingRows(const PupilLine& line) const
{
    std::vector<int> rows;
    if (line.sender.isEmpty())
        return rows;
    for (std::size_t i = 0; i < tree.size(); ++i) {
        const LessonTreeRow& pupil = tree[i];
        // Only the PC that signed in from the sender's address may speak for a pupil row.
        if (pupil.isPupil() && pupil.sign == line.clientSign && pupil.parentIdent == line.distributionIdent &&
            pupil.connectIp == line.sender)
            rows.push_back(int(i));
    }
    return rows;
}

std::vector<int> TLessonProvideLogic::recordPupilLine(const PupilLine& line, WorkState state)
{
    const std::vector<int> rows = matchingRows(line);
    for (int position : rows) {
        LessonTreeRow& pupil = tree[std::size_t(position)];
        pupil.work = state;
        if (state == WorkState::Working)
            pupil.student = StudentText(line.firstName, line.lastName);
        emit rowChanged(position);
        try {
            db::Distributions(main.Connection())
                .recordPupilLine(pupil.ident, pupil.parentIdent, line.className, line.firstName, line.lastName,
                    int(state), db::currentStamp());
        } catch (const std::exception& error) {
            main.Prompt().information(QString::fromUtf8(error.what()));
        }
    }
    return rows;
}

void TLessonProvideLogic::MarkWorking(const net::CommandRequest& lesson)
{
    if (const std::optional<PupilLine> line = readPupilLine(lesson))
        recordPupilLine(*line, WorkState::Working);
}

void TLessonProvideLogic::FetchWorkResult(const net::CommandRequest& workResult)
{
    const std::optional<PupilLine> line = readPupilLine(workResult);
    if (!line)
        return;
    const std::vector<int> rows = recordPupilLine(*line, WorkState::Finished);
    if (!rows.empty())
        fetchResult(keyOf(rows.back()));
}

void TLessonProvideLogic::fetchResult(const PupilKey& pupil)
{
    std::optional<db::Distributions::PupilResult> source;
    try {
        source = db::Distributions(main.Connection()).resultOf(pupil.ident, pupil.distributionIdent);
    } catch (const std::exception& error) {
        qCWarning(masterLog) << "lesson view: the result of" << pupil.sign << "cannot be filed:" << error.what();
    }
    // Filed in the distribution's own results folder, where opening, exporting and deleting look.
    const QString folder = source ? LessonResultsFolder::path(main.DataDir, main.SignedInUser.USR_LOGINNAME,
                                        source->folder.lesson, source->folder.className, source->folder.date)
                                  : QString();
    if (folder.isEmpty()) {
        resultMissed(pupil);
        return;
    }
    const QString name = LessonResultsFolder::resultName(
        source->firstName, source->lastName, source->lesson, source->worksheet, pupil.sign, source->sameNames);
    // Made as the home's rules say (the teacher's alone, or the teachers' group's in a shared
    // store), and never through a link in the store.
    if (!makePrivateFolder(QFile::encodeName(folder).toStdString())) {
        qCWarning(masterLog) << "lesson view: the results folder" << folder << "cannot be made";
        resultMissed(pupil);
        return;
    }
    // Written to its file as it arrives; the file appears under its name only when it is whole.
    // A result handed in before is never replaced: a later one is kept beside it, numbered. The
    // file is the teacher's alone, or the teachers' group's in a shared store, from the start.
    const QString file = folder + name;
    const net::ReplyFile::Rules rules{secretFileMode(QFile::encodeName(folder).toStdString()), true};
    auto replyFile = std::make_shared<net::ReplyFile>(file, LessonResultsFolder::partFolder(main.DataDir), rules);
    started();
    main.IPClient.submit(net::OutgoingCommand::line(pupil.address, quint16(main.Ports().IPClient), "GET_WORKRESULT")
                             .withConnectTimeout(ConnectTimeoutMs)
                             .expectReplyInto(replyFile, resultRate),
        [this, pupil, replyFile](const net::CommandOutcome& outcome) {
            if (outcome.status == net::CommandOutcome::Status::Replied)
                resultStoredAs(pupil, QFileInfo(replyFile->target()).fileName(), replyFile->target());
            else {
                qCInfo(masterLog) << "lesson view: no result from" << pupil.sign << pupil.address << outcome.error;
                resultMissed(pupil);
            }
            finished();
        });
}

void TLessonProvideLogic::resultStoredAs(const PupilKey& pupil, const QString& name, const QString& file)
{
    try {
        db::Distributions(main.Connection()).recordResultFile(pupil.ident, pupil.distributionIdent, name);
    } catch (const std::exception& error) {
        qCWarning(masterLog) << "lesson view: the result of" << pupil.sign << "is not recorded:" << error.what();
        resultMissed(pupil);
        return;
    }
    missingResults.remove(pupil.ident);
    storedResults.insert(pupil.ident);
    if (const int position = find(pupil); position >= 0)
        emit rowChanged(position);
    emit resultStored(pupil.ident, file);
}

void TLessonProvideLogic::resultMissed(const PupilKey& pupil)
{
    missingResults.insert(pupil.ident);
    storedResults.remove(pupil.ident);
    guarded("lesson view: no result recorded",
        [&] { db::Distributions(main.Connection()).recordResultFile(pupil.ident, pupil.distributionIdent, {}); });
    if (const int position = find(pupil); position >= 0)
        emit rowChanged(position);
    emit resultNotStored(pupil.ident);
}

} // namespace varnel::master::lessons
