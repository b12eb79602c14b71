#include "master/core/lessons/LessonPackageBuilder.h"

#include "master/core/Logging.h"
#include "master/core/db/Lessons.h"
#include "master/core/db/Schema.h"
#include "master/core/lessons/LessonFolder.h"
#include "master/core/net/WireText.h"

#include "common/AtomicFile.h"
#include "common/KvStreamRoutines.h"
#include "common/LessonPackage.h"

#include <QDate>
#include <QFileInfo>
#include <QLocale>

#include <optional>

namespace varnel::master::lessons {

namespace {

std::string wire(const QString& text)
{
    return net::toWire(text.trimmed());
}

db::ColumnKind kindOf(const QString& column)
{
    static const db::Table* table = db::Schema::findTable(QStringLiteral("LESSONEXPLOR"));
    for (const db::Column& c : table->columns)
        if (c.name == column)
            return c.kind;
    return db::ColumnKind::Text;
}

QString shortDate(const QVariant& value)
{
    const QDate date = value.typeId() == QMetaType::QDate ? value.toDate()
                                                           : QDate::fromString(db::Database::text(value).trimmed(), Qt::ISODate);
    return date.isValid() ? QLocale().toString(date, QLocale::ShortFormat) : db::Database::text(value).trimmed();
}

// The text a column value shows: logical columns as "Wahr"/"Falsch", numbers in decimal, the
// date in the short format, everything else as stored.
QString displayText(const QString& column, const QVariant& value)
{
    switch (kindOf(column)) {
    case db::ColumnKind::Bool: return QString::fromLatin1(LessonRecord::flagText(value.toBool()).data());
    case db::ColumnKind::Integer: return QString::number(value.toLongLong());
    case db::ColumnKind::Date: return shortDate(value);
    default: return db::Database::text(value);
    }
}

QString megabytes(qint64 bytes)
{
    return QLocale(QLocale::German).toString(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

// Adds a document that is read from its file as the package is compressed; a missing or
// unreadable file gives no entry.
void addDocument(TKvStreams& container, std::string_view entry, const QString& file)
{
    if (file.isEmpty())
        return;
    try {
        container.AddFileStream(entry, file.toStdString());
    } catch (const std::exception& error) {
        qCInfo(masterLog) << "lesson package without" << file << ":" << error.what();
    }
}

qint64 fileSize(const QString& file)
{
    return file.isEmpty() ? 0 : QFileInfo(file).size();
}

} // namespace

LessonPackageResult LessonPackageBuilder::BuildLessonPackage(const QString& distributionIdent)
{
    auto prepared = Prepare(distributionIdent);
    if (auto* refused = std::get_if<LessonPackageResult>(&prepared))
        return std::move(*refused);
    return Finish(std::move(std::get<PreparedLessonPackage>(prepared)));
}

std::variant<PreparedLessonPackage, LessonPackageResult> LessonPackageBuilder::Prepare(const QString& distributionIdent)
{
    LessonPackageResult result;
    db::Lessons lessons(db);
    const std::optional<db::DistributionRow> row = lessons.distribution(distributionIdent);
    if (!row)
        return result;

    const auto& names = LessonRecord::columnNames();
    auto column = [&](LessonRecord::Row r) { return row->columns[int(r - LessonRecord::FirstColumnRow)]; };
    auto trimmed = [&](LessonRecord::Row r) { return db::Database::text(column(r)).trimmed(); };

    PreparedLessonPackage prepared;
    prepared.maxSize = maxSize;
    LessonPackage& package = prepared.package;
    LessonRecord& record = package.record;
    record.setText(LessonRecord::SubjectArea, wire(row->subjectAreaSign));
    record.setText(LessonRecord::Lesson, wire(row->lessonSign));
    record.setText(LessonRecord::Caption,
        wire(shortDate(column(LessonRecord::Date)) + QStringLiteral(" - ") + trimmed(LessonRecord::ExplorClassSign) +
             QStringLiteral(" - ") + trimmed(LessonRecord::ExplorRoomSign)));
    record.setText(LessonRecord::RoomIndex, wire(trimmed(LessonRecord::ExplorRoomIndex)));
    record.setText(LessonRecord::RoomSign, wire(trimmed(LessonRecord::ExplorRoomSign)));
    record.setText(LessonRecord::ClassIndex, wire(trimmed(LessonRecord::ExplorClassIndex)));
    record.setText(LessonRecord::ClassSign, wire(trimmed(LessonRecord::ExplorClassSign)));
    for (std::size_t i = 0; i < names.size(); ++i) {
        const QString name = QString::fromLatin1(names[i].data(), qsizetype(names[i].size()));
        record.rows[LessonRecord::FirstColumnRow + i] = net::toWire(displayText(name, row->columns[int(i)]));
    }

    const QString lessonIdent = trimmed(LessonRecord::IndexLesson);
    for (const db::LessonProgramRow& program : lessons.programsOf(lessonIdent))
        package.programs.programs.push_back({net::toWire(program.sign), net::toWire(program.path)});

    const QString folder = LessonFolder::path(dataDir, loginName, lessonIdent);
    if (folder.isEmpty() || !LessonFolder::create(folder)) {
        result.status = LessonPackageResult::Status::NotSaved;
        result.message = QStringLiteral("Der Aufgabenordner der Aufgabe kann nicht angelegt werden.");
        return result;
    }
    const QString instruction =
        LessonFolder::documentPath(folder, LessonFolder::InstructionPrefix, trimmed(LessonRecord::Instruction));
    const QString worksheet =
        LessonFolder::documentPath(folder, LessonFolder::WorksheetPrefix, trimmed(LessonRecord::Template));
    // The agent expands at most DefaultLhMaxSize: documents above it are refused before reading.
    const qint64 documents = fileSize(instruction) + fileSize(worksheet);
    if (documents > qint64(DefaultLhMaxSize)) {
        result.status = LessonPackageResult::Status::TooLarge;
        result.message = TooLargeMessage.arg(megabytes(documents), megabytes(qint64(DefaultLhMaxSize)));
        return result;
    }
    prepared.instructionFile = instruction;
    prepared.worksheetFile = worksheet;
    prepared.sentFile = folder + QString::fromLatin1(LessonPackage::SentFileName.data());
    return prepared;
}

LessonPackageResult LessonPackageBuilder::Finish(PreparedLessonPackage prepared, std::size_t frameRoom)
{
    LessonPackageResult result;
    // The documents are read from their files as the container compresses them, so building
    // holds the compressed package and never the documents.
    TKvStreams container = prepared.package.container();
    addDocument(container, LessonPackage::InstructionEntry, prepared.instructionFile);
    addDocument(container, LessonPackage::TemplateEntry, prepared.worksheetFile);
    std::string bytes(frameRoom, '\0');
    try {
        container.SaveToStream(bytes);
    } catch (const std::exception& error) { // a document that changed or broke while it was read
        result.status = LessonPackageResult::Status::NotSaved;
        result.message = QString::fromLocal8Bit(error.what());
        return result;
    }
    const std::string_view package = std::string_view(bytes).substr(frameRoom);
    if (package.size() > prepared.maxSize) {
        result.status = LessonPackageResult::Status::TooLarge;
        result.message = TooLargeMessage.arg(megabytes(qint64(package.size())), megabytes(qint64(prepared.maxSize)));
        return result;
    }
    try {
        writeFileAtomically(prepared.sentFile.toStdString(), package);
    } catch (const std::exception& error) {
        result.status = LessonPackageResult::Status::NotSaved;
        result.message = QString::fromLocal8Bit(error.what());
        return result;
    }
    result.status = LessonPackageResult::Status::Built;
    result.bytes = std::move(bytes);
    return result;
}

} // namespace varnel::master::lessons
