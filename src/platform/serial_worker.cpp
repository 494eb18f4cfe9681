/*
 * Runs posted jobs on background threads, each with its own queue, stop flag and condition
 * variable under one mutex. Posting queues a job and wakes the thread; destruction sets the flag
 * and waits. The set routes jobs to separate workers, so a slow job delays only those queued
 * behind it.
 */
#include "platform/serial_worker.hpp"

#include <cstdio>
#include <exception>

namespace tarvelo::platform {

// The thread is the last member declared, so the mutex, queue and flag exist before the loop uses
// them.
SerialWorker::SerialWorker() : thread_([this] { loop(); }) {}

SerialWorker::~SerialWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void SerialWorker::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

// Jobs answer their own failures; one that still throws is logged, and the worker goes on with
// the next job instead of taking the program down.
void SerialWorker::run_guarded(const std::function<void()>& job) {
    try {
        job();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarvelo: a background job failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "tarvelo: a background job failed\n");
    }
}

void SerialWorker::loop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Waking to an empty queue means stopping; jobs still queued are run first.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs without the lock, so a job may itself post another.
        run_guarded(job);
    }
}

void WorkerSet::post(Worker worker, std::function<void()> job) {
    switch (worker) {
        case Worker::short_jobs: return short_jobs_.post(std::move(job));
        case Worker::file_jobs: return file_jobs_.post(std::move(job));
        case Worker::secret_store: return secret_store_.post(std::move(job));
    }
}

}  // namespace tarvelo::platform
