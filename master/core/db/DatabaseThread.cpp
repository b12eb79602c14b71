#include "master/core/db/DatabaseThread.h"

#include "master/core/Logging.h"

#include <QMetaObject>

#include <future>
#include <memory>

namespace varnel::master::db {

DatabaseThread::DatabaseThread(const Open& open)
{
    // Shared, so the thread may still be leaving set_value() when the constructor has returned.
    const auto opened = std::make_shared<std::promise<void>>();
    std::future<void> result = opened->get_future();
    thread = std::thread([this, open, opened] {
        std::unique_ptr<Database> db;
        try {
            db = open();
            opened->set_value();
        } catch (...) {
            opened->set_exception(std::current_exception());
            return;
        }
        serve(*db);
    });
    try {
        result.get();
    } catch (...) {
        thread.join();
        throw;
    }
}

DatabaseThread::~DatabaseThread()
{
    finishAll();
    {
        const std::lock_guard guard(lock);
        stopping = true;
    }
    changed.notify_all();
    thread.join();
}

void DatabaseThread::run(Work work, std::function<void()> done)
{
    {
        const std::lock_guard guard(lock);
        waiting.push_back({std::move(work), std::move(done)});
    }
    changed.notify_all();
}

void DatabaseThread::finishAll()
{
    {
        std::unique_lock guard(lock);
        changed.wait(guard, [this] { return waiting.empty() && !running; });
    }
    deliver();
}

// The thread: takes the jobs in order; the connection closes with the thread.
void DatabaseThread::serve(Database& db)
{
    std::unique_lock guard(lock);
    for (;;) {
        changed.wait(guard, [this] { return stopping || !waiting.empty(); });
        if (waiting.empty())
            return;
        Job job = std::move(waiting.front());
        waiting.pop_front();
        running = true;
        guard.unlock();
        try {
            job.work(db);
        } catch (const std::exception& error) {
            qCWarning(masterLog) << "database job failed:" << error.what();
        }
        guard.lock();
        running = false;
        const bool firstToDeliver = ran.empty();
        ran.push_back(std::move(job.done));
        if (firstToDeliver)
            QMetaObject::invokeMethod(&mainThread, [this] { deliver(); }, Qt::QueuedConnection);
        changed.notify_all();
    }
}

// The `done`s of the jobs that have run, one at a time: a `done` may itself wait for the jobs
// handed in after it (finishAll), whose `done`s then run from there, still in order.
void DatabaseThread::deliver()
{
    for (;;) {
        std::function<void()> done;
        {
            const std::lock_guard guard(lock);
            if (ran.empty())
                return;
            done = std::move(ran.front());
            ran.pop_front();
        }
        if (done)
            done();
    }
}

} // namespace varnel::master::db
