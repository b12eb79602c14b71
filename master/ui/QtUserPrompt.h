#pragma once
// The teacher's answers and messages through message boxes, titled with the application's name.
#include "master/core/UserPrompt.h"

class QWidget;

namespace varnel::master {

class QtUserPrompt : public UserPrompt {
public:
    explicit QtUserPrompt(QWidget* parent = nullptr) : parent(parent) {}
    void setParent(QWidget* window) { parent = window; }

    bool confirm(const QString& text) override;
    bool ask(const QString& text, DefaultAnswer defaultAnswer = DefaultAnswer::No) override;
    void information(const QString& text) override;
    void error(const QString& text) override;

    // The system writes "\r" between the lines of a message.
    static QString displayText(const QString& text);

private:
    QWidget* parent;
};

} // namespace varnel::master
