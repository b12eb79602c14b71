#pragma once
// One step of a series whose steps must not stop each other (applying a profile or a lesson's
// restrictions): an exception it throws is logged as "<series> - <action> - <error>" and the
// series goes on with its next step.
#include <QString>

#include <exception>
#include <functional>
#include <string_view>

namespace varnel::client {

inline void guardedStep(const QString& series, std::string_view action, const std::function<void()>& step,
                        const std::function<void(const QString&)>& log)
{
    try {
        step();
    } catch (const std::exception& error) {
        if (log)
            log(series + QStringLiteral(" - ") + QString::fromUtf8(action.data(), qsizetype(action.size()))
                + QStringLiteral(" - ") + QString::fromStdString(error.what()));
    }
}

} // namespace varnel::client
