#pragma once
// The debug window "TreeManagerDlg": the agent's four row documents side by side (the profile being
// applied, the process list, the lesson record and the lesson's programs). Shown only in debug
// mode, before each profile is applied; it never blocks the agent.
#include <QWidget>

#include <memory>

class QTreeWidget;

namespace Ui {
class TTreeManagerDlg;
}

namespace varnel {
struct TreeList;
} // namespace varnel

namespace varnel::client {

class TreeManager;

class TTreeManagerDlg : public QWidget {
    Q_OBJECT
public:
    explicit TTreeManagerDlg(const TreeManager& documents, QWidget* parent = nullptr);
    ~TTreeManagerDlg() override;

    // Fills the four views from the documents as they are now and shows the window.
    void showDocuments();

private:
    static void fill(QTreeWidget& view, const TreeList& tree);

    std::unique_ptr<Ui::TTreeManagerDlg> ui;
    const TreeManager& documents_;
};

} // namespace varnel::client
