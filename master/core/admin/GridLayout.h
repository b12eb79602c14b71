#pragma once
// The layout of one data grid as its layout file keeps it: colours, fonts, display options and the
// columns, and how they are read from and written into the grid's sections of an INI layout file.
// A file holds the sections of every grid of one module and teacher; this grid's sections begin
// with its IdentName. Reading never fails: missing or out-of-range values take their defaults.
#include "common/IniFile.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace varnel::master::admin {

// The nine column kinds, as the layout file's "FieldType" names them.
enum class GridColumnKind { String, Integer, Currency, Date, DateTime, Time, Memo, Graphic, Boolean };

// "ftString" ... "ftBoolean"; an unknown name gives nothing.
QString fieldTypeName(GridColumnKind kind);
std::optional<GridColumnKind> fieldTypeFromName(const QString& name);

// The sort state as the file numbers it: 0 descending (`csDown`), 1 none (`csNone`), 2 ascending (`csUp`).
enum class SortState { Down = 0, None = 1, Up = 2 };

// Look of the grid's lines and headers: 0 `lfFlat`, 1 `lfStandard`, 2 `lfUltraFlat`.
enum class LookAndFeel { Flat = 0, Standard = 1, UltraFlat = 2 };

// A colour as the files store it: 0x00BBGGRR, or a system colour with the top bit set.
using GridColor = std::int32_t;
inline constexpr GridColor ButtonFaceColor = GridColor(0x8000000F);

struct GridFont {
    QString name = QStringLiteral("MS Sans Serif");
    int size = 8; // points
    GridColor color = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false; // never stored: the file has no word for it
    bool strikeOut = false; // likewise
};

struct GridColors {
    GridColor GroupPanel = ButtonFaceColor;
    GridColor Header = ButtonFaceColor;
    GridColor AutoSearchColor = 0xFFFFFF;
    GridColor AutoSearchTextColor = 0;
    GridColor HighlightColor = 0xFF0000;
    GridColor HighlightTextColor = 0xFFFFFF;
    GridColor Color = 0xFFFFFF;
    GridColor GridLineColor = ButtonFaceColor;
    GridColor ArrowsColor = 0x008000;
    GridFont HeaderFont{QStringLiteral("Ms Sans Serif")};
    GridFont Font;
};

struct GridOptions {
    bool ShowGrid = true;
    bool ShowGroupPanel = false;
    bool ShowSummaryFooter = false;
    bool ShowIndicator = true;
    bool FilterActive = false;
    int RowSeparatorLineWidth = 1; // 1 to 9
    LookAndFeel Look = LookAndFeel::Flat;
};

struct GridColumn {
    QString FieldName;
    QString Caption;
    int BandIndex = 0;
    int RowIndex = 0;
    int ColIndex = 0;
    bool Visible = true;
    int Index = 0;
    int Width = 0; // pixels; 0: the view's default
    SortState Sorted = SortState::None;
    int GroupIndex = -1; // grouping level, -1 for none
    GridColumnKind Kind = GridColumnKind::String;
    QString Mask; // display format of a currency column
    QString SummaryFooterField;
    QString SummaryFooterFormat = QStringLiteral("#,##");
};

// Display formats that choosing a kind gives a currency column.
inline const QString FloatMask = QStringLiteral(",0.00;-,0.00");
inline const QString EuroMask = QStringLiteral(",0.00 €;-,0.00 €");
inline const QString StoredMaskDefault = QStringLiteral(".0,00;-.0,00");

// The kinds the property dialog offers ("Maske"), in list order, with the display format each
// gives a currency column.
struct KindChoice {
    QString name;
    GridColumnKind kind;
    QString mask;
};
const std::vector<KindChoice>& kindChoices();
// The choice that shows a stored "FieldType" (and a currency column's "Mask"); -1 for an unknown type.
int kindChoiceOf(const QString& fieldType, const QString& mask);

struct GridLayout {
    GridColors colors;
    GridOptions options;
    std::vector<GridColumn> columns; // in the order of their Index

    // The column of a field (compared without regard to case), or null.
    GridColumn* column(const QString& fieldName);
    const GridColumn* column(const QString& fieldName) const;
    // Renumbers Index and ColIndex from 0 in the present order.
    void renumber();
};

class GridLayoutFile {
public:
    // The section names of one grid.
    static QString colorsSection(const QString& identName);
    static QString optionsSection(const QString& identName);
    static QString columnsPrefix(const QString& identName);
    static QString columnSection(const QString& identName, const QString& fieldName);

    // Whether the file holds a layout for this grid: its first field's column section names a field.
    static bool holdsLayout(const IniFile& file, const QString& identName, const QString& firstField);

    // Colours, fonts and options of this grid (defaults for what is missing), and its columns: each
    // column section in file order whose name begins with the grid's prefix, whose "Visible" is not
    // 0, whose "FieldType" is known and whose field is in `fields` (compared without regard to case).
    static GridLayout read(const IniFile& file, const QString& identName, const QStringList& fields);
    // Writes colours, options and every column; other sections, and column sections of columns
    // the layout does not hold, stay as they are.
    static void write(IniFile& file, const QString& identName, const GridLayout& layout);

    // The column sections of this grid in file order, as the property dialog lists them.
    struct StoredColumn {
        QString section;
        QString FieldName;
        QString Caption;
        bool Visible = false;
        QString FieldType; // as stored, maybe unknown
        QString Mask;
    };
    static std::vector<StoredColumn> storedColumns(const IniFile& file, const QString& identName);

    // Loads a layout file: UTF-8, or Windows-1252 when it is not valid UTF-8. Missing: empty.
    static IniFile load(const QString& path);
    // Writes it (temporary file, then rename); throws std::runtime_error.
    static void save(const IniFile& file, const QString& path);
};

} // namespace varnel::master::admin
