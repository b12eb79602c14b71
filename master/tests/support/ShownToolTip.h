#pragma once
// Tests only: what a tooltip shows. Qt renders a tooltip as HTML when it looks like markup
// (Qt::mightBeRichText), so a name that came from outside must reach it as plain text.
#include <QString>
#include <QTextDocument>

namespace varnel::master::test {

inline QString shownText(const QString& toolTip)
{
    QTextDocument document;
    if (Qt::mightBeRichText(toolTip))
        document.setHtml(toolTip);
    else
        document.setPlainText(toolTip);
    return document.toPlainText();
}

} // namespace varnel::master::test
