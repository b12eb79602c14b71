#pragma once
// The questions and messages that master operations put to the teacher. The windows answer with
// message boxes; tests answer with a script. Texts use "\r" between lines, as the system writes them.
#include <QString>

namespace varnel::master {

class UserPrompt {
public:
    virtual ~UserPrompt() = default;
    // A question with the buttons Yes and Cancel; true for Yes.
    virtual bool confirm(const QString& text) = 0;
    // Which button of a Yes/No question Enter presses.
    enum class DefaultAnswer { No, Yes };
    // A question with the buttons Yes and No, where No goes on another way (an editor closes
    // without storing); true for Yes. Scripted answers treat it as `confirm`.
    virtual bool ask(const QString& text, DefaultAnswer defaultAnswer = DefaultAnswer::No)
    {
        (void)defaultAnswer;
        return confirm(text);
    }
    virtual void information(const QString& text) = 0;
    virtual void error(const QString& text) = 0;
};

} // namespace varnel::master
