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
// Where the runtime folder cannot hold them (none is set, no file can be made
// in it, or its path is too long for a socket address), both go to a private
// folder of the user's own under the temporary folder ($TMPDIR, else /tmp):
// "soramina-<uid>", made with mode 0700 and used only if it is a real folder,
// not a symbolic link, owned by this user and closed to everyone else. It is
// checked once opened, and the lock and the socket are made through that open
// folder, never by its name again. Every start of the same user decides the
// same way, so they meet in the same place.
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
    // Tries the lock in folder, else in the private folder under fallback_base; no
    // application object is needed.
    explicit SingleInstance(const QString& folder, const QString& fallback_base = temporary_folder());
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False when another program of this user holds the lock. Where no lock
    // can be made at all, the program runs anyway.
    bool first() const { return first_; }

    // The folder that holds the lock and the socket; empty when none could.
    const QString& folder() const { return folder_; }

    // What kept the lock from where it belongs, in Japanese, for a teacher; empty
    // when the runtime folder held it.
    const QString& problem() const { return problem_; }

    // First start only: calls bring_to_front whenever a later start asks.
    // Needs the application object (its event loop delivers the requests).
    // Returns why later starts cannot reach this one; empty when they can.
    QString listen(std::function<void()> bring_to_front);

    // Later start only: asks the first program to come to the front, waiting
    // at most wait_ms for it to take the message. When it did not, failure()
    // says why.
    bool ask_first_to_front(int wait_ms);
    const QString& failure() const { return failure_; }

    // The user's runtime folder; empty when there is none, or XDG_RUNTIME_DIR
    // is relative (which counts as unset).
    static QString runtime_folder();
    // $TMPDIR when it names a folder, else /tmp.
    static QString temporary_folder();

private:
    void accept_requests();
    bool try_folder(const QString& folder, QString& why, const QString& way_in = {});

    QString folder_;
    QString socket_path_;     // as a teacher reads it
    QString socket_name_;     // as the program reaches it
    int folder_handle_ = -1;  // the private folder, held open while in use
    std::unique_ptr<QLockFile> lock_;
    bool first_ = false;
    QString problem_;
    QString failure_;
    int server_ = -1;
    std::unique_ptr<QSocketNotifier> server_notifier_;
    std::function<void()> bring_to_front_;
};

// Raises and activates every visible top-level window, the one that has or
// should have the keyboard last, so that it ends up on top with the focus.
void bring_windows_to_front();

}  // namespace soramina
