#pragma once
// The master's main window: a column of nine buttons with the information box, and the area in
// which the master's windows open. It owns the central object and runs start-up on its first show
// and the closing steps when it closes; once closed, every window of the console closes with it
// and the program ends. A button is enabled once its window is registered.
#include "master/core/StartupDialogs.h"
#include "master/core/TMainFormLogic.h"
#include "master/core/TMainObject.h"
#include "platform/ui/HelpTopics.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

class QDialog;
class QMdiArea;
class QToolButton;

namespace Ui {
class TMainFormDlg;
}

namespace varnel::master {

class TMainFormDlg : public QMainWindow, private StartupDialogs {
    Q_OBJECT

public:
    // The buttons from top to bottom.
    enum class MainButton { Hilfe, Restriktionen, Bildschirme, SpeedBar, Extras, Clients, Benutzer, Information, Beenden };
    static constexpr int ButtonCount = 9;

    using WindowFactory = std::function<QWidget*(TMainFormDlg& mainForm)>;
    using SettingsDialogFactory = std::function<QDialog*(TMainObject& main, QWidget* owner)>;

    TMainFormDlg(const QString& home, UserPrompt& prompt, QWidget* parent = nullptr);
    ~TMainFormDlg() override;

    TMainObject& mainObject() { return *main; }
    TMainFormLogic& logic() { return *formLogic; }
    QMdiArea* mdiArea() const;
    QToolButton* button(MainButton which) const;

    // Registers the window a button opens (made on first use, then shown again) and enables the button.
    void setWindowFactory(MainButton which, WindowFactory factory);
    // The settings dialog shown at a first start without a database folder.
    void setSettingsDialogFactory(SettingsDialogFactory factory) { settingsDialog = std::move(factory); }
    // Whether the thumbnail grid is maximised (its screenshots resume when the program regains the focus).
    void setThumbnailGridMaximised(std::function<bool()> query) { thumbnailGridMaximised = std::move(query); }
    // Opens the help topics of the main window and of the windows it opens; without one their
    // help buttons stay disabled.
    void setHelpOpener(OpenHelpTopic opener);
    const OpenHelpTopic& helpOpener() const { return helpTopics; }

    // `EditSettingsAtStart` (the information window's "Optionen"): the settings read again, the
    // settings dialog, the settings written; `done` gets true when the dialog was saved and closed.
    void EditSettingsAtStart(std::function<void(bool saved)> done);

    // Refreshes the information box ("Basisport", "Adresse", "Clients", "Zeit").
    void refreshInformation();

signals:
    // The program ends with this code: start-up failed or was cancelled, or the window closed.
    void endRequested(int exitCode);
    // A button showed its window (on every press, also when the window was open already).
    void windowShown(MainButton which);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void editSettings(std::function<void(bool)> done) override;
    void showFatalError(const QString& text, std::function<void()> done) override;
    void createAdministrator(std::function<void(bool)> done) override;
    void signIn(std::function<void(bool)> done) override;
    void openDialog(QDialog* dialog, std::function<void(bool)> done);

    void buttonClicked(MainButton which);
    void showWindow(MainButton which);

    std::unique_ptr<Ui::TMainFormDlg> ui;
    std::unique_ptr<TMainObject> main;
    std::unique_ptr<TMainFormLogic> formLogic;
    std::array<WindowFactory, ButtonCount> factories;
    std::array<QPointer<QWidget>, ButtonCount> windows;
    SettingsDialogFactory settingsDialog;
    std::function<bool()> thumbnailGridMaximised;
    OpenHelpTopic helpTopics;
    QTimer clock;
    bool firstShow = true;
};

} // namespace varnel::master
