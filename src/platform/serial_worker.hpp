#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/desktop.hpp"

namespace tarvelo::platform {

// One background thread that runs jobs strictly one after another, in the order they came.
class SerialWorker {
public:
    SerialWorker();
    ~SerialWorker();  // finishes the queued jobs, then joins
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    void post(std::function<void()> job);

private:
    void loop();
    static void run_guarded(const std::function<void()>& job);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

// A serial worker for each kind of work the desktop runs off the event loop.
class WorkerSet {
public:
    void post(Worker worker, std::function<void()> job);

private:
    SerialWorker short_jobs_;
    SerialWorker file_jobs_;
    SerialWorker secret_store_;
};

}  // namespace tarvelo::platform
