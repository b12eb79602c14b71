#pragma once
// What happens to a block on `RestrictionPort`: it is read as a tree-list document first; only a
// block that parses is stored as "restrict.dat" (through a temporary file) and applied on the work
// queue. A block that does not parse changes nothing.
#include "client/core/ClientHooks.h"

#include <QString>

#include <functional>
#include <string>

namespace varnel::client {

class TMainObject;
class TreeManager;
class WorkQueue;

class RestrictionIntake {
public:
    RestrictionIntake(TMainObject& settings, TreeManager& documents, WorkQueue& queue, const ClientHooks& hooks,
                      std::function<void(const QString&)> log);

    // Returns false when the block was refused.
    bool receive(const std::string& block);

private:
    TMainObject& settings_;
    TreeManager& documents_;
    WorkQueue& queue_;
    const ClientHooks& hooks_;
    std::function<void(const QString&)> log_;
};

} // namespace varnel::client
