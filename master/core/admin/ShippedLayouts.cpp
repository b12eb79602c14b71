#include "master/core/admin/ShippedLayouts.h"

#include "master/core/Logging.h"
#include "master/core/admin/GridLayout.h"

#include "common/AtomicFile.h"
#include "platform/SharedStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace varnel::master::admin {

namespace {

struct ShippedColumn {
    const char* field;
    const char* caption;
    bool visible;
    int width;
};

// Every column has its section, the hidden idents too: ReadLayout finds a grid's layout by the
// section of its first field.
GridLayout layoutOf(std::initializer_list<ShippedColumn> columns)
{
    GridLayout layout;
    for (const ShippedColumn& c : columns) {
        GridColumn column;
        column.FieldName = QString::fromLatin1(c.field);
        column.Caption = QString::fromUtf8(c.caption);
        column.Visible = c.visible;
        column.Width = c.width;
        layout.columns.push_back(column);
    }
    layout.renumber();
    return layout;
}

// The layouts of the administration lists (module "MAIN").
void writeMainLayouts(IniFile& file)
{
    GridLayoutFile::write(file, QStringLiteral("PrgUsers"),
        layoutOf({{"USR_LOGINNAME", "Benutzername", true, 160}, {"USR_FULLNAME", "Voller Name", true, 240},
            {"USR_CREATESTAMP", "Angelegt am", true, 140}, {"USR_CHANGESTAMP", "Geändert am", true, 140},
            {"USR_LFDNR", "Laufende Nummer", false, 280}, {"USR_IDENT", "Kennung", false, 280},
            {"USR_USERID", "Geändert von", false, 280}}));
    GridLayoutFile::write(file, QStringLiteral("RegClients"),
        layoutOf({{"RGC_SIGN", "PC-Name", true, 160}, {"RGC_ROOM", "Raum", true, 160},
            {"RGC_CREATESTAMP", "Registriert am", true, 140}, {"RGC_CHANGESTAMP", "Geändert am", true, 140},
            {"RGC_LFDNR", "Laufende Nummer", false, 280}, {"RGC_IDENT", "Kennung", false, 280}}));
    GridLayoutFile::write(file, QStringLiteral("ROULECLIENTS"),
        layoutOf({{"RGC_SIGN", "PC-Name", true, 160}, {"RGC_ROOM", "Raum", true, 160},
            {"GRC_CREATESTAMP", "Zugewiesen am", true, 140}, {"GRC_LFDNR", "Laufende Nummer", false, 280},
            {"GRC_IDENT", "Kennung", false, 280}, {"GRC_USERID", "Zugewiesen von", false, 280},
            {"GRC_CHANGESTAMP", "Geändert am", false, 140}, {"GRC_INDEX_GROUP", "Profil", false, 280},
            {"GRC_INDEX_CLIENT", "PC-Kennung", false, 280}, {"RGC_LFDNR", "Laufende Nummer (PC)", false, 280},
            {"RGC_IDENT", "Kennung (PC)", false, 280}, {"RGC_CREATESTAMP", "Registriert am", false, 140},
            {"RGC_CHANGESTAMP", "PC geändert am", false, 140}}));
}

// The layouts of the extras' lists (module "Extended"): rooms, classes and pupils.
void writeExtendedLayouts(IniFile& file)
{
    GridLayoutFile::write(file, QStringLiteral("RoomsMain"),
        layoutOf({{"ROM_SIGN", "Raum", true, 240}, {"ROM_LFDNR", "Laufende Nummer", false, 280},
            {"ROM_FILE", "Datei", false, 280}}));
    GridLayoutFile::write(file, QStringLiteral("ClassMain"),
        layoutOf({{"LCS_SIGN", "Klasse", true, 240}, {"LCS_LFDNR", "Laufende Nummer", false, 280}}));
    GridLayoutFile::write(file, QStringLiteral("StudentMain"),
        layoutOf({{"STD_FIRSTNAME", "Name", true, 180}, {"STD_LASTNAME", "Vorname", true, 180},
            {"STD_DATE", "Angelegt am", true, 110}, {"STD_LFDNR", "Laufende Nummer", false, 280},
            {"STD_INDEX_CLASS", "Klasse", false, 280}}));
}

const char* const ShippedModules[] = {"MAIN", "Extended"};

} // namespace

QByteArray shippedLayout(const QString& modulName)
{
    IniFile file;
    if (modulName == QLatin1String("MAIN"))
        writeMainLayouts(file);
    else if (modulName == QLatin1String("Extended"))
        writeExtendedLayouts(file);
    else
        return {};
    return QByteArray::fromStdString(file.text());
}

void installShippedLayouts(const QString& dataPath)
{
    if (dataPath.isEmpty())
        return;
    for (const char* name : ShippedModules) {
        const QString module = QString::fromLatin1(name);
        const QString file = QDir(dataPath).filePath(module + QStringLiteral("Default.dat"));
        if (QFileInfo::exists(file))
            continue;
        try {
            makePrivateFolder(QFile::encodeName(dataPath).toStdString());
            const QByteArray bytes = shippedLayout(module);
            writeFileAtomically(
                QFile::encodeName(file).toStdString(), std::string_view(bytes.constData(), std::size_t(bytes.size())));
        } catch (const std::exception& error) {
            // Without it the grids build their columns from the fields.
            qCWarning(masterLog) << "shipped grid layout not written:" << error.what();
        }
    }
}

} // namespace varnel::master::admin
