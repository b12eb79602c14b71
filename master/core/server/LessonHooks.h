#pragma once
// What the request workers hand to the lesson view: pupils' PCs coming and going, and their
// LESSON and WORKRESULT lines with all their fields.
#include "master/core/net/CommandRequest.h"

namespace varnel::master {

class LessonHooks {
public:
    virtual ~LessonHooks() = default;
    // A LOGIN line from a registered PC, with the sender's address.
    virtual void MarkOnline(const net::CommandRequest& login) = 0;
    virtual void MarkOffline(const QString& address) = 0;
    // A LESSON line: the pupil has started the task.
    virtual void MarkWorking(const net::CommandRequest& lesson) = 0;
    // A WORKRESULT line: the pupil's result is ready to be fetched.
    virtual void FetchWorkResult(const net::CommandRequest& workResult) = 0;
};

} // namespace varnel::master
