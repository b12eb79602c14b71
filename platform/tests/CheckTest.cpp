#include "platform/Check.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

using namespace varnel;

namespace {

QStringList logged;

void record(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    logged << QString::fromLatin1(context.category) + QLatin1Char(' ') + text;
}

// Returns -1 through the guard's action when `index` is out of range.
int guardedIndex(int index, int size, int& checkLine)
{
    checkLine = __LINE__ + 1;
    VARNEL_CHECK(index >= 0 && index < size, return -1);
    return index;
}

} // namespace

TEST(Check, aBrokenGuardLogsItsFileLineAndConditionAndRunsItsAction)
{
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(record);
    int line = 0;
    EXPECT_EQ(guardedIndex(2, 3, line), 2);
    EXPECT_TRUE(logged.isEmpty());
    EXPECT_EQ(guardedIndex(3, 3, line), -1);
    qInstallMessageHandler(previous);
    ASSERT_EQ(logged.size(), 1);
    const QString text = logged.first();
    EXPECT_TRUE(text.startsWith(QStringLiteral("varnel.platform "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("CheckTest.cpp:%1:").arg(line))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("index >= 0 && index < size"))) << text.toStdString();
}
