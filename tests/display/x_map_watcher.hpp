#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace soramina::display {

// Watches, on its own connection to the X display, which top-level windows are mapped:
// the children of the root window, which under a window manager are its frames. Events
// come in the server's order, so a moment with none of the watched windows mapped shows
// as an unmap that leaves none, however short it was.
class XMapWatcher {
public:
    // Connects to $DISPLAY; windows already mapped now are not counted later.
    XMapWatcher();
    ~XMapWatcher();
    XMapWatcher(const XMapWatcher&) = delete;
    XMapWatcher& operator=(const XMapWatcher&) = delete;

    bool connected() const { return connection_ != nullptr; }
    std::string error() const { return error_; }

    // Reads every event the server has sent so far. With wait, blocks for the next one first.
    void pump(bool wait = false);

    // A round trip: after it, every event for requests made before it has been read.
    void sync();

    // Whether a window manager announces itself on the root window.
    bool window_manager_running();

    int mapped() const { return static_cast<int>(mapped_.size()); }
    bool any_mapped_yet() const { return first_map_.has_value(); }

    struct Gap {
        double ms;  // between the reading of the unmap and the map that ended it: an upper bound
    };
    // Moments with no watched window mapped, after the first was mapped.
    const std::vector<Gap>& gaps() const { return gaps_; }
    bool in_gap() const { return gap_start_.has_value(); }
    int maps() const { return maps_; }
    int unmaps() const { return unmaps_; }

    std::optional<std::chrono::steady_clock::time_point> first_map() const { return first_map_; }

private:
    void handle(std::uint8_t type, const void* event);
    void unmapped(std::uint32_t window);

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    std::string error_;
    std::set<std::uint32_t> ignored_;  // mapped before the watch began
    std::set<std::uint32_t> mapped_;
    std::optional<std::chrono::steady_clock::time_point> first_map_;
    std::optional<std::chrono::steady_clock::time_point> gap_start_;
    std::vector<Gap> gaps_;
    int maps_ = 0;
    int unmaps_ = 0;
};

}  // namespace soramina::display
