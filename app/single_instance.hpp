#pragma once

#include <QLockFile>
#include <QString>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace soramina {

// One running program per user. The first start holds a lock file in the
// user's runtime folder and listens on a local socket beside it; a later start
// finds the lock held, asks the first one through the socket to come to the
// front, and ends.
//
// A lock left by a killed program does not count: QLockFile sees that its
// process is gone (and the kernel lock it held went with it), and the first
// start that takes the lock over replaces the socket file too.
//
// The socket is a plain Unix one rather than Qt's local socket classes: the
// network module and the libraries it brings along cost every start several
// milliseconds before the first window, for one short message.
class SingleInstance {
public:
    // Tries the lock in folder; no application object is needed.
    explicit SingleInstance(const QString& folder);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False when another program of this user holds the lock. Where no lock
    // can be made at all (no runtime folder), the program runs anyway.
    bool first() const { return first_; }

    // First start only: calls bring_to_front whenever a later start asks.
    // Needs the application object (its event loop delivers the requests).
    void listen(std::function<void()> bring_to_front);

    // Later start only: asks the first program to come to the front, waiting
    // at most wait_ms for it to take the message.
    bool ask_first_to_front(int wait_ms);

    static QString runtime_folder();

private:
    void accept_requests();

    QString socket_path_;
    QLockFile lock_;
    bool first_ = false;
    int server_ = -1;
    std::unique_ptr<QSocketNotifier> server_notifier_;
    std::function<void()> bring_to_front_;
};

// Raises and activates every visible top-level window, the one that has or
// should have the keyboard last, so that it ends up on top with the focus.
void bring_windows_to_front();

}  // namespace soramina
