#pragma once
// Dispatch of the master's command lines on `ClientCommandPort`. Field 0 of a line is compared
// exactly with the keywords of the table (case-sensitive, the whole field), so a message text that
// happens to contain a keyword starts nothing. The handler of the keyword runs later on the work
// queue; a line whose keyword has no handler yet is dropped without an answer.
#include "client/core/CommandConnection.h"

#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::client {

class WorkQueue;

// One command line as its handler gets it.
struct CommandRequest {
    std::string line;                // the whole line as received (cp1252), without CR LF
    std::vector<std::string> fields; // the line split by the comma-text reading rules
    CommandConnection connection;    // where `GET_RUNNING_APPS` and `GET_WORKRESULT` answer

    // Field `index`, or an empty text when the line has fewer fields.
    std::string field(std::size_t index) const { return index < fields.size() ? fields[index] : std::string(); }
    // Everything after the first comma, unchanged (`DESTROY_APPS` reads its path this way).
    std::string afterFirstComma() const;
};

class CommandDispatcher {
public:
    using Handler = std::function<void(const CommandRequest&)>;

    // Every keyword the master sends to `ClientCommandPort`, in the system's dispatch order.
    static constexpr std::array<std::string_view, 12> Keywords = {
        "GETREGISTRY", "GiveScreen", "MESSAGE", "MOUSE", "SPEZIAL", "KEYBOARD",
        "SetVNCValues", "GET_RUNNING_APPS", "DESTROY_APPS", "GET_WORKRESULT", "SET_WORKREADY", "Set_LESSON_FREE",
    };

    explicit CommandDispatcher(WorkQueue& queue);

    // Installs (or replaces) the handler of `keyword`. Throws std::invalid_argument for a word
    // that is not in `Keywords`, so a misspelt registration fails at start-up, not in class.
    void registerHandler(std::string_view keyword, Handler handler);
    bool hasHandler(std::string_view keyword) const;

    // Looks up field 0 and queues its handler; returns false when the line is dropped.
    bool dispatch(std::string_view line, const CommandConnection& connection) const;

private:
    WorkQueue& queue_;
    std::map<std::string, Handler, std::less<>> handlers_;
};

} // namespace varnel::client
