#pragma once
// The buttons every record editor of the rooms area has: "Schließen" (save, then close with OK),
// "Neuanlage", "Speichern" and "Hilfe". The logic offers Close(), New() and Save(); `showState`
// shows its state after each (also after a refused save, which keeps what was typed).
#include "master/core/rooms/EditorMode.h"

#include <QDialog>
#include <QPushButton>

#include <functional>

namespace varnel::master::rooms {

struct EditorButtons {
    QPushButton* close;
    QPushButton* create;
    QPushButton* save;
    QPushButton* help;
};

template <typename Logic>
void connectEditorButtons(QDialog& dialog, Logic& logic, const EditorButtons& buttons, std::function<void()> showState,
    const std::function<void(const QString&)>& helpOpener)
{
    QObject::connect(buttons.close, &QPushButton::clicked, &dialog, [&dialog, &logic, showState] {
        if (logic.Close())
            dialog.accept();
        else
            showState();
    });
    QObject::connect(buttons.create, &QPushButton::clicked, &dialog, [&logic, showState] {
        logic.New();
        showState();
    });
    QObject::connect(buttons.save, &QPushButton::clicked, &dialog, [&logic, showState] {
        logic.Save();
        showState();
    });
    QObject::connect(buttons.help, &QPushButton::clicked, &dialog, [&helpOpener] {
        if (helpOpener)
            helpOpener(EditorMode::HelpTopic);
    });
}

} // namespace varnel::master::rooms
