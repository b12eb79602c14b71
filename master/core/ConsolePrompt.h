#pragma once
// Messages on standard error, for the master's command-line operations; questions are answered No.
#include "master/core/UserPrompt.h"

#include <cstdio>

namespace varnel::master {

class ConsolePrompt : public UserPrompt {
public:
    bool confirm(const QString& text) override
    {
        print(text);
        return false;
    }
    void information(const QString& text) override { print(text); }
    void error(const QString& text) override { print(text); }

private:
    static void print(const QString& text)
    {
        std::fprintf(stderr, "VarnelMaster: %s\n", qPrintable(QString(text).replace(QLatin1Char('\r'), QLatin1Char(' '))));
    }
};

} // namespace varnel::master
