// A thread that lives as long as the object holding it: it runs `body`,
// which is to return once the flag it is given turns true; the holder's
// destruction sets the flag and joins. Declared as the holder's last member,
// it starts after the members it uses and stops before they go.
#pragma once

#include <atomic>
#include <functional>
#include <thread>
#include <utility>

class BackgroundThread {
public:
    explicit BackgroundThread(std::function<void(const std::atomic<bool>& stop)> body)
        : thread_([this, body = std::move(body)] { body(stop_); }) {}
    ~BackgroundThread() {
        stop_ = true;
        thread_.join();
    }
    BackgroundThread(const BackgroundThread&) = delete;
    BackgroundThread& operator=(const BackgroundThread&) = delete;

private:
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};
