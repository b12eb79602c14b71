#pragma once
// Texts that came from outside (a pupil PC's captions, names and reports) shown as the text they
// are: Qt renders a tooltip, a message box's text or an AutoText label as HTML as soon as the text
// looks like markup (Qt::mightBeRichText), so a PC could choose what the teacher sees there.
#include <QString>

namespace varnel {

// `text` as a tooltip that shows exactly its characters and line breaks.
QString plainToolTip(const QString& text);

} // namespace varnel
