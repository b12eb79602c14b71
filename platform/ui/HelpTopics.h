#pragma once
// The "Hilfe" buttons of every program's windows: each window is given a function that opens a
// topic through the program's one help opener. When a page cannot be shown, a message box over
// the active window says so (and nothing waits for it).
#include <QString>

class QAbstractButton;

#include <functional>

namespace varnel {

class HelpOpener;

using OpenHelpTopic = std::function<void(const QString& topic)>;

// `opener` must outlive the function.
OpenHelpTopic helpTopicOpener(HelpOpener& opener);

// A window's "Hilfe": opens `topic` through `opener`, and is disabled while there is none. Binding
// it again replaces the earlier binding.
void bindHelpButton(QAbstractButton& button, const QString& topic, OpenHelpTopic opener);

} // namespace varnel
