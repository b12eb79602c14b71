#pragma once
// The information window put together for the main window: made at start, filled by the start-up
// once the version is known, shown by "Information" on its fourth page (a window in the main
// window's area that closing only hides, so it lives for the whole run). Its "Optionen" opens the
// main window's settings dialog (`EditSettingsAtStart`). Made once by the program.
#include <QObject>

namespace varnel::master {

class TMainFormDlg;
class TMainInfoWindowDlg;

class InfoWindows : public QObject {
    Q_OBJECT
public:
    explicit InfoWindows(TMainFormDlg& mainForm);
    ~InfoWindows() override;

    TMainInfoWindowDlg& infoWindow() { return *window; }

    // Whether this process can show a news page: Qt WebEngine's sandbox refuses to run as root.
    static bool newsAllowed();

private:
    TMainInfoWindowDlg* window;
};

} // namespace varnel::master
