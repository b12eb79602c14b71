#include "master/core/admin/GridLayout.h"

#include "common/AtomicFile.h"
#include "common/Cp1252.h"
#include "common/Utf8.h"
#include "master/core/Logging.h"

#include <QFile>

#include <array>
#include <stdexcept>

namespace varnel::master::admin {

namespace {

constexpr std::array<const char*, 9> FieldTypeNames = {
    "ftString", "ftInteger", "ftCurrency", "ftDate", "ftDateTime", "ftTime", "ftMemo", "ftGraphic", "ftBoolean"};

std::string utf8(const QString& text)
{
    return text.toStdString();
}

QString qt(const std::string& text)
{
    return QString::fromStdString(text);
}

bool startsWithNoCase(const QString& text, const QString& prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

// Reads and writes one grid's sections; the keys' order is the order they are written in.
class Sections {
public:
    Sections(const IniFile& file, std::string section) : in(&file), name(std::move(section)) {}
    Sections(IniFile& file, std::string section) : in(&file), out(&file), name(std::move(section)) {}

    QString text(const char* key, const QString& fallback) const
    {
        return qt(in->readString(name, key, utf8(fallback)));
    }
    int integer(const char* key, int fallback, int low, int high) const
    {
        const int value = in->readInteger(name, key, fallback);
        return value < low || value > high ? fallback : value;
    }
    bool flag(const char* key, bool fallback) const { return in->readBool(name, key, fallback); }
    GridColor color(const char* key, GridColor fallback) const { return GridColor(in->readInteger(name, key, fallback)); }

    void put(const char* key, const QString& value) { out->writeString(name, key, utf8(value)); }
    void put(const char* key, int value) { out->writeInteger(name, key, value); }
    void put(const char* key, bool value) { out->writeBool(name, key, value); }

private:
    const IniFile* in;
    IniFile* out = nullptr;
    std::string name;
};

// "fsBold", "fsItalic", "fsBold, fsItalic" or empty; nothing for a style the file has no word for.
std::optional<QString> styleText(const GridFont& font)
{
    if (font.underline || font.strikeOut)
        return std::nullopt;
    if (font.bold && font.italic)
        return QStringLiteral("fsBold, fsItalic");
    if (font.bold)
        return QStringLiteral("fsBold");
    if (font.italic)
        return QStringLiteral("fsItalic");
    return QString();
}

void applyStyle(GridFont& font, const QString& style)
{
    font.bold = font.italic = font.underline = font.strikeOut = false;
    if (style == QLatin1String("fsBold, fsItalic"))
        font.bold = font.italic = true;
    else if (style == QLatin1String("fsBold"))
        font.bold = true;
    else if (style == QLatin1String("fsItalic"))
        font.italic = true;
}

GridFont readFont(const Sections& s, const char* prefix, const QString& defaultName)
{
    const std::string p(prefix);
    GridFont font;
    font.name = s.text((p + "FontName").c_str(), defaultName);
    font.size = s.integer((p + "FontSize").c_str(), 8, 1, 400);
    font.color = s.color((p + "FontColor").c_str(), 0);
    applyStyle(font, s.text((p + "FontStyle").c_str(), QString()));
    return font;
}

void writeFont(Sections& s, const char* prefix, const GridFont& font)
{
    const std::string p(prefix);
    s.put((p + "FontName").c_str(), font.name);
    s.put((p + "FontSize").c_str(), font.size);
    s.put((p + "FontColor").c_str(), int(font.color));
    if (const auto style = styleText(font))
        s.put((p + "FontStyle").c_str(), *style);
}

// The colour keys in writing order, with their member and default.
struct ColorKey {
    const char* key;
    GridColor GridColors::*member;
};
constexpr ColorKey ColorKeys[] = {{"GroupPanel", &GridColors::GroupPanel}, {"Header", &GridColors::Header},
    {"AutoSearchColor", &GridColors::AutoSearchColor}, {"AutoSearchTextColor", &GridColors::AutoSearchTextColor},
    {"HighlightColor", &GridColors::HighlightColor}, {"HighLightTextColor", &GridColors::HighlightTextColor},
    {"Color", &GridColors::Color}, {"GridLineColor", &GridColors::GridLineColor},
    {"ArrowsColor", &GridColors::ArrowsColor}};

GridColors readColors(const IniFile& file, const QString& identName)
{
    const Sections s(file, utf8(GridLayoutFile::colorsSection(identName)));
    const GridColors defaults;
    GridColors colors;
    for (const ColorKey& k : ColorKeys)
        colors.*k.member = s.color(k.key, defaults.*k.member);
    colors.HeaderFont = readFont(s, "Header", QStringLiteral("Ms Sans Serif"));
    colors.Font = readFont(s, "", QStringLiteral("MS Sans Serif"));
    return colors;
}

void writeColors(IniFile& file, const QString& identName, const GridColors& colors)
{
    Sections s(file, utf8(GridLayoutFile::colorsSection(identName)));
    for (const ColorKey& k : ColorKeys)
        s.put(k.key, int(colors.*k.member));
    writeFont(s, "Header", colors.HeaderFont);
    writeFont(s, "", colors.Font);
}

GridOptions readOptions(const IniFile& file, const QString& identName)
{
    const Sections s(file, utf8(GridLayoutFile::optionsSection(identName)));
    GridOptions o;
    o.ShowGrid = s.flag("ShowGrid", true);
    o.ShowGroupPanel = s.flag("ShowGroupPanel", false);
    o.ShowSummaryFooter = s.flag("ShowSummaryFooter", false);
    o.ShowIndicator = s.flag("ShowIndicator", true);
    o.FilterActive = s.flag("FilterActive", false);
    o.RowSeparatorLineWidth = s.integer("RowSeparatorLineWidth", 1, 1, 9);
    o.Look = LookAndFeel(s.integer("LookAndFeel", 0, 0, 2));
    return o;
}

void writeOptions(IniFile& file, const QString& identName, const GridOptions& o)
{
    Sections s(file, utf8(GridLayoutFile::optionsSection(identName)));
    s.put("ShowGrid", o.ShowGrid);
    s.put("ShowGroupPanel", o.ShowGroupPanel);
    s.put("ShowSummaryFooter", o.ShowSummaryFooter);
    s.put("ShowIndicator", o.ShowIndicator);
    s.put("FilterActive", o.FilterActive);
    s.put("RowSeparatorLineWidth", o.RowSeparatorLineWidth);
    s.put("LookAndFeel", int(o.Look));
}

constexpr int Wide = 1 << 20; // larger than any index or width a grid has

GridColumn readColumn(const Sections& s, GridColumnKind kind)
{
    GridColumn c;
    c.Kind = kind;
    c.BandIndex = s.integer("BandIndex", 0, 0, Wide);
    c.RowIndex = s.integer("RowIndex", 0, 0, Wide);
    c.ColIndex = s.integer("ColIndex", 0, 0, Wide);
    c.Visible = true;
    c.Index = s.integer("Index", 0, 0, Wide);
    c.Width = s.integer("Width", 0, 0, 10000);
    c.Sorted = SortState(s.integer("Sorted", 0, 0, 2));
    c.GroupIndex = s.integer("GroupIndex", -1, -1, Wide);
    c.FieldName = s.text("FieldName", QStringLiteral("Error"));
    c.Caption = s.text("Caption", QStringLiteral("Error"));
    if (kind == GridColumnKind::Currency)
        c.Mask = s.text("Mask", StoredMaskDefault);
    c.SummaryFooterField = s.text("SummaryFooterField", QString());
    if (!c.SummaryFooterField.isEmpty())
        c.SummaryFooterFormat = s.text("SummaryFooterFormat", QStringLiteral("#,##"));
    return c;
}

void writeColumn(Sections& s, const GridColumn& c)
{
    s.put("FieldName", c.FieldName);
    s.put("Caption", c.Caption);
    s.put("BandIndex", c.BandIndex);
    s.put("RowIndex", c.RowIndex);
    s.put("ColIndex", c.ColIndex);
    s.put("Visible", c.Visible);
    s.put("Index", c.Index);
    s.put("Width", c.Width);
    s.put("Sorted", int(c.Sorted));
    s.put("GroupIndex", c.GroupIndex);
    s.put("FieldType", fieldTypeName(c.Kind));
    s.put("Mask", c.Kind == GridColumnKind::Currency ? c.Mask : QStringLiteral(" "));
    s.put("SummaryFooterField", c.SummaryFooterField);
    s.put("SummaryFooterFormat", c.SummaryFooterFormat);
}

bool validUtf8(std::string_view bytes)
{
    std::size_t pos = 0;
    while (pos < bytes.size())
        if (!decodeUtf8(bytes, pos))
            return false;
    return true;
}

} // namespace

QString fieldTypeName(GridColumnKind kind)
{
    return QLatin1String(FieldTypeNames[std::size_t(kind)]);
}

std::optional<GridColumnKind> fieldTypeFromName(const QString& name)
{
    for (std::size_t i = 0; i < FieldTypeNames.size(); ++i)
        if (name == QLatin1String(FieldTypeNames[i]))
            return GridColumnKind(i);
    return std::nullopt;
}

const std::vector<KindChoice>& kindChoices()
{
    static const std::vector<KindChoice> choices = {{QStringLiteral("Text"), GridColumnKind::String, {}},
        {QStringLiteral("Ganzzahl"), GridColumnKind::Integer, {}},
        {QStringLiteral("Gleitwert"), GridColumnKind::Currency, FloatMask},
        {QStringLiteral("Währung"), GridColumnKind::Currency, EuroMask},
        {QStringLiteral("Datum"), GridColumnKind::Date, {}}, {QStringLiteral("Datum / Zeit"), GridColumnKind::DateTime, {}},
        {QStringLiteral("Zeit"), GridColumnKind::Time, {}}, {QStringLiteral("Logisch"), GridColumnKind::Boolean, {}},
        {QStringLiteral("Memo"), GridColumnKind::Memo, {}}, {QStringLiteral("Grafik"), GridColumnKind::Graphic, {}}};
    return choices;
}

int kindChoiceOf(const QString& fieldType, const QString& mask)
{
    const auto kind = fieldTypeFromName(fieldType);
    if (!kind)
        return -1;
    if (*kind == GridColumnKind::Currency)
        return mask.contains(QStringLiteral("€")) ? 3 : 2;
    const auto& choices = kindChoices();
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i].kind == *kind)
            return int(i);
    return -1;
}

GridColumn* GridLayout::column(const QString& fieldName)
{
    for (GridColumn& c : columns)
        if (c.FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const GridColumn* GridLayout::column(const QString& fieldName) const
{
    return const_cast<GridLayout*>(this)->column(fieldName);
}

void GridLayout::renumber()
{
    for (std::size_t i = 0; i < columns.size(); ++i)
        columns[i].Index = columns[i].ColIndex = int(i);
}

QString GridLayoutFile::colorsSection(const QString& identName)
{
    return identName + QStringLiteral("\\Propertys\\Colors");
}

QString GridLayoutFile::optionsSection(const QString& identName)
{
    return identName + QStringLiteral("\\Propertys\\Options");
}

QString GridLayoutFile::columnsPrefix(const QString& identName)
{
    return identName + QStringLiteral("\\Columns\\");
}

QString GridLayoutFile::columnSection(const QString& identName, const QString& fieldName)
{
    return columnsPrefix(identName) + fieldName;
}

bool GridLayoutFile::holdsLayout(const IniFile& file, const QString& identName, const QString& firstField)
{
    return file.readString(utf8(columnSection(identName, firstField)), "FieldName", "ERROR") != "ERROR";
}

GridLayout GridLayoutFile::read(const IniFile& file, const QString& identName, const QStringList& fields)
{
    GridLayout layout;
    layout.colors = readColors(file, identName);
    layout.options = readOptions(file, identName);
    const QString prefix = columnsPrefix(identName);
    for (const std::string& name : file.sectionNames()) {
        const QString section = qt(name);
        if (!startsWithNoCase(section, prefix))
            continue; // another grid's section, even when it holds our prefix further in
        const Sections s(file, name);
        if (s.integer("Visible", 0, INT_MIN, INT_MAX) == 0)
            continue;
        const auto kind = fieldTypeFromName(s.text("FieldType", QStringLiteral("Error")));
        if (!kind)
            continue;
        GridColumn column = readColumn(s, *kind);
        if (!fields.contains(column.FieldName, Qt::CaseInsensitive) || layout.column(column.FieldName))
            continue;
        layout.columns.push_back(column);
    }
    std::stable_sort(layout.columns.begin(), layout.columns.end(),
        [](const GridColumn& a, const GridColumn& b) { return a.Index < b.Index; });
    layout.renumber();
    return layout;
}

void GridLayoutFile::write(IniFile& file, const QString& identName, const GridLayout& layout)
{
    writeColors(file, identName, layout.colors);
    writeOptions(file, identName, layout.options);
    for (const GridColumn& column : layout.columns) {
        Sections s(file, utf8(columnSection(identName, column.FieldName)));
        writeColumn(s, column);
    }
}

std::vector<GridLayoutFile::StoredColumn> GridLayoutFile::storedColumns(const IniFile& file, const QString& identName)
{
    std::vector<StoredColumn> stored;
    const QString prefix = columnsPrefix(identName);
    for (const std::string& name : file.sectionNames()) {
        const QString section = qt(name);
        if (!startsWithNoCase(section, prefix))
            continue;
        const Sections s(file, name);
        StoredColumn c;
        c.section = section;
        c.FieldName = s.text("FieldName", QString());
        c.Caption = s.text("Caption", QString());
        c.Visible = s.integer("Visible", 0, INT_MIN, INT_MAX) != 0;
        c.FieldType = s.text("FieldType", QString());
        c.Mask = s.text("Mask", StoredMaskDefault);
        stored.push_back(c);
    }
    return stored;
}

IniFile GridLayoutFile::load(const QString& path)
{
    if (path.isEmpty())
        return {};
    std::string bytes;
    try {
        bytes = readWholeFile(QFile::encodeName(path).toStdString());
    } catch (const std::exception& error) {
        qCInfo(masterLog) << "grid layout not read, the columns come from the fields:" << error.what();
        return {};
    }
    return IniFile::parse(validUtf8(bytes) ? bytes : cp1252ToUtf8(bytes));
}

void GridLayoutFile::save(const IniFile& file, const QString& path)
{
    if (path.isEmpty())
        throw std::runtime_error("no layout file");
    file.save(QFile::encodeName(path).toStdString());
}

} // namespace varnel::master::admin
