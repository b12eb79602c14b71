#pragma once
// The settings dialog `TPropertysDlg` ("Programmverwaltung"), made for each use: it shows what
// TPropertysLogic loads when it opens (never again while it is open, so a message box that
// re-activates it keeps what the teacher typed) and hands the form back to it to save.
// "Schließen" saves and closes with OK; a failed save keeps it open.
#include "master/core/TPropertysLogic.h"

#include <QDialog>

#include <optional>

#include <memory>

class QCheckBox;
class QLineEdit;
class QListWidget;

namespace Ui {
class TPropertysDlg;
}

namespace varnel::master {

class TPropertysDlg : public QDialog {
    Q_OBJECT

public:
    explicit TPropertysDlg(TMainObject& main, QWidget* parent = nullptr);
    ~TPropertysDlg() override;

    TPropertysLogic& logic() { return settings; }

private:
    struct ButtonGroup {
        QLineEdit* caption;
        QLineEdit* hint;
        QListWidget* box;
        QCheckBox* add;
    };

    void showForm(const PropertysForm& form);
    PropertysForm collect() const;
    bool save();
    void chooseDatabaseFolder();
    void chooseDataFolder();
    // `BrowseFolder`: the chosen folder, or empty when cancelled.
    QString BrowseFolder(const QString& title);

    std::unique_ptr<Ui::TPropertysDlg> ui;
    TPropertysLogic settings;
    std::array<ButtonGroup, QuickButtonSettings::Count> buttonGroups;
    // `coedc` as the file held it when the form was shown.
    std::optional<int> codecInFile;
};

} // namespace varnel::master
