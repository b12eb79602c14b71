#include "platform/ui/PlainText.h"

#include <QTextDocument>

namespace varnel {

QString plainToolTip(const QString& text)
{
    // Text that Qt would show as it is stays as it is; anything else becomes HTML that says it.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

} // namespace varnel
