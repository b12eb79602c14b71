#pragma once
// A connection of its own on a thread of its own, so the main thread goes on serving while the
// database server works: jobs run there one at a time, in the order they were handed in, and each
// job's `done` then runs on the main thread, in the same order. A job hands its results to its
// `done` through what both share; it must not touch the main thread's objects.
#include "master/core/db/Database.h"

#include <QObject>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace varnel::master::db {

class DatabaseThread {
public:
    using Open = std::function<std::unique_ptr<Database>()>;
    using Work = std::function<void(Database& db)>;

    // Starts the thread and opens its connection there; throws DatabaseError when it cannot.
    explicit DatabaseThread(const Open& open);
    // Runs what was handed in, with its `done`s, then closes the connection.
    ~DatabaseThread();
    DatabaseThread(const DatabaseThread&) = delete;
    DatabaseThread& operator=(const DatabaseThread&) = delete;

    // Hands `work` to the thread; `done` runs on the main thread once it has run (from the event
    // loop, or from finishAll()). An exception out of `work` is logged and `done` runs all the same.
    void run(Work work, std::function<void()> done);
    // Waits until every job handed in has run, then runs their `done`s. Blocks the main thread:
    // for the lines that must follow the jobs' writes.
    void finishAll();
    // Runs the `done`s of the jobs that have run, without waiting for the others (a busy main
    // thread need not wait for the event loop to come round to them).
    void deliver();

private:
    struct Job {
        Work work;
        std::function<void()> done;
    };

    void serve(Database& db);

    std::mutex lock;
    std::condition_variable changed;
    std::deque<Job> waiting;               // handed in, not yet run
    std::deque<std::function<void()>> ran; // their `done`s, for the main thread
    bool running = false;                  // a job is running on the thread
    bool stopping = false;
    QObject mainThread; // where `done`s are posted to
    std::thread thread;
};

} // namespace varnel::master::db
