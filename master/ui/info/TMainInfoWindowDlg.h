#pragma once
// The information window `TMainInfoWindowDlg`: five full-size pictures, the fourth page with the
// version, "Optionen" and the news panel `Panel2`. Made once at start and kept for the whole run
// (hiding it only hides it). The news view `Browser` is made only when the news host answers, so
// Qt WebEngine starts only then; it covers the panel's two texts.
#include "master/core/info/TMainInfoWindowLogic.h"

#include <QWidget>

#include <memory>

class QUrl;
class QWebEngineView;

namespace Ui {
class TMainInfoWindowDlg;
}

namespace varnel::master {

class TMainInfoWindowDlg : public QWidget {
    Q_OBJECT
public:
    static constexpr int PageCount = 5;
    static constexpr int InformationPage = 3;
    // Where `Browser` stands in `Panel2` once the page is shown.
    static constexpr int BrowserTop = 6;

    TMainInfoWindowDlg(TMainObject& main, bool newsAllowed, QWidget* parent = nullptr);
    ~TMainInfoWindowDlg() override;

    TMainInfoWindowLogic& logic() { return infoLogic; }
    void showPage(int page);
    int currentPage() const;
    // Null until the news host answered.
    QWebEngineView* browser() const { return newsView; }

private:
    void showLabels();
    void showNews(const QUrl& page);

    std::unique_ptr<Ui::TMainInfoWindowDlg> ui;
    TMainInfoWindowLogic infoLogic;
    QWebEngineView* newsView = nullptr;
};

} // namespace varnel::master
