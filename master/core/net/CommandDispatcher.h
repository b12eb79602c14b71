#pragma once
// Hands each command line to the handler of its keyword. The keyword is field 0 of the line,
// compared exactly and case-sensitively; a line whose field 0 is no known keyword (PING among
// them) is dropped without an answer. A keyword inside another field never starts a handler, so
// a password or user name that happens to contain "LOGIN" stays a password.
#include "master/core/net/CommandRequest.h"

#include <functional>
#include <string>
#include <vector>

namespace varnel::master::net {

class CommandDispatcher {
public:
    using Handler = std::function<void(const CommandRequest&)>;

    // Adds a keyword; keywords are tested in the order they were added.
    void add(std::string keyword, Handler handler);

    // Runs the handler of the request's keyword; false when there is none.
    bool dispatch(const CommandRequest& request) const;

private:
    struct Entry {
        std::string keyword;
        Handler handler;
    };
    std::vector<Entry> entries;
};

} // namespace varnel::master::net
