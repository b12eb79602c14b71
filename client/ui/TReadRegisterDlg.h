#pragma once
// The pupil's scan dialog of `GETREGISTRY`: status, a running progress bar, and the scanned
// shortcuts with their icons. A tool window in the middle of the screen that never blocks the
// agent; closing it ends the scan (TReadRegisterLogic).
#include "common/TreeList.h"

#include <QByteArray>
#include <QList>
#include <QWidget>

#include <memory>

class QTreeWidgetItem;

namespace Ui {
class TReadRegisterDlg;
}

namespace varnel::client {

class TReadRegisterLogic;

class TReadRegisterDlg : public QWidget {
    Q_OBJECT
public:
    explicit TReadRegisterDlg(TReadRegisterLogic& logic, QWidget* parent = nullptr);
    ~TReadRegisterDlg() override;

    QString statusText() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void appear();
    void showTree(const TreeList& tree, const QList<QByteArray>& icons);
    void showFailure(const QString& error);

    TReadRegisterLogic& logic;
    std::unique_ptr<Ui::TReadRegisterDlg> ui;
};

} // namespace varnel::client
