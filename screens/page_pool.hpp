#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <vector>

#include <QObject>
#include <QPointer>

#include "engine/screen_host.hpp"

class QWindow;

namespace soramina {

class ScreenWindow;

// The screens the host has made: the open one of each kind, and of each kind one closed
// screen kept for the next opening, which then only reruns its opening work. Two screens
// of the same kind in a row still use two different windows: a closed one is kept only
// once the event loop has run, so input still on its way to it finds it hidden and
// disabled. The pool owns every screen it holds.
class PagePool final : public QObject {
public:
    using Make = std::function<ScreenWindow*(ScreenKind)>;
    explicit PagePool(Make make);
    ~PagePool() override;
    PagePool(const PagePool&) = delete;
    PagePool& operator=(const PagePool&) = delete;

    // Deletes every screen the pool holds.
    void clear();

    // The open screen of that kind, or nullptr.
    ScreenWindow* open(ScreenKind kind) const;
    // A kept screen of that kind, else a new one, off the display and parentless; now the open one.
    ScreenWindow* take(ScreenKind kind);
    // The open screen of that kind is closed: no longer open. Returns it, or nullptr.
    ScreenWindow* closed(ScreenKind kind);

    // A closed page no longer shown: kept for the next opening of its kind, or deleted,
    // once the event loop has run.
    void cool_down(ScreenWindow* page);
    // Makes a page of that kind ahead of its first opening, styled and closed, unless
    // one is open or kept already.
    void build_ahead(ScreenKind kind);

    // The open screen shown in that window, or nullptr.
    ScreenWindow* open_in(const QWindow* handle) const;
    // Whether an open screen is on the display: mapped and exposed.
    bool open_one_exposed() const;
    // Asks for every shown open screen's window to be made active.
    void activate_open() const;

private:
    static std::size_t slot(ScreenKind kind) { return static_cast<std::size_t>(kind); }
    ScreenWindow* make(ScreenKind kind);
    void keep_or_delete(ScreenWindow* page);

    Make make_;
    std::array<QPointer<ScreenWindow>, 5> open_{};
    std::array<QPointer<ScreenWindow>, 5> spare_{};
    std::vector<QPointer<ScreenWindow>> cooling_;
};

}  // namespace soramina
