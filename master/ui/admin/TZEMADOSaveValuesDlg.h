#pragma once
// The export dialog of the own data grid ("Speichern..."): choose one of the four formats, then a
// file; the grid's rows are written in that format under the name as typed, with the filter's
// extension (".TXT", ".XLS", ".HTML", ".XML") when the name has none. "Speichern" waits until a
// format is chosen. The dialog stays open for another export; deletes itself when closed.
#include "master/core/UserPrompt.h"
#include "master/core/admin/GridExport.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class TZEMADOSaveValuesDlg;
}

namespace varnel::master {

namespace admin {
class GridModel;
}

class TZEMADOSaveValuesDlg : public QDialog {
    Q_OBJECT

public:
    // Asks for the file name with this filter; empty when the teacher cancels.
    using FileChooser = std::function<QString(QWidget* parent, const QString& filter)>;

    TZEMADOSaveValuesDlg(const admin::GridModel& model, UserPrompt& prompt, QWidget* parent = nullptr);
    ~TZEMADOSaveValuesDlg() override;

    void setFileChooser(FileChooser chooser) { chooseFile = std::move(chooser); }
    std::optional<admin::ExportFormat> chosenFormat() const;
    static QString filterFor(admin::ExportFormat format);
    // `file` as typed, with the extension of the format's filter when it has none of its own.
    static QString withExtension(const QString& file, admin::ExportFormat format);

    // "Speichern": the file dialog, then the export.
    void save();

private:
    std::unique_ptr<Ui::TZEMADOSaveValuesDlg> ui;
    const admin::GridModel& model;
    UserPrompt& prompt;
    FileChooser chooseFile;
};

} // namespace varnel::master
