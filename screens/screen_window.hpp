#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "engine/drill.hpp"
#include "engine/screen_host.hpp"
#include "screens/geometry.hpp"
#include "screens/screen_services.hpp"

namespace soramina {

// A screen. The menu, question, answer and results screens are pages of the one drill
// window (DrillWindow); the splash is a window of its own. The host creates a screen
// (or takes a kept one), runs form_load and shows it; at closing it runs form_unload.
// A closed screen is disabled at once, so input still queued for it goes nowhere; the
// host takes it off the display once the next screen is there, and keeps it for a
// later opening or deletes it from the event loop, which makes closing from inside its
// own click handler safe.
class ScreenWindow : public QWidget {
public:
    // A page of the drill window; with Qt::Window among the flags, a window of its own.
    explicit ScreenWindow(Drill& drill, ScreenServices& host, Qt::WindowFlags flags = Qt::Widget);

    virtual void form_load() = 0;
    virtual void form_unload() {}

    bool is_closed() const { return closed_; }
    void close_for_good();
    // Makes a closed window take input again, before its form_load runs.
    void reopen();

    ScreenKind kind() const { return kind_; }
    void set_kind(ScreenKind kind) { kind_ = kind; }

    bool is_page() const { return page_; }
    // The client area the screen is designed for, and whether the pupil may resize it.
    QSize designed_size() const { return designed_size_; }
    bool sizable() const { return sizable_; }
    // What a screen reader says as the screen opens: its name, then its summary.
    QString spoken_name() const;
    QString spoken_description() const { return accessibleDescription(); }

protected:
    // Runs whenever the window becomes the program's active window.
    virtual void form_activate() {}

    bool event(QEvent* event) override;
    // Screens are left only through their own buttons and keys.
    void closeEvent(QCloseEvent* event) override;

    // Sets the client area from twips; fixed ones cannot be resized by the pupil.
    void set_client_size(int width_twips, int height_twips, bool fixed);

    // What a screen reader says of the screen when it opens, after the window's name:
    // what a sighted pupil takes in at a glance. Set again whenever the content changes.
    void set_spoken_summary(const QString& summary);

    Drill& drill_;
    DrillState& state_;
    ScreenServices& host_;

private:
    bool page_;
    bool closed_ = false;
    bool sizable_ = false;
    QSize designed_size_;
    ScreenKind kind_ = ScreenKind::frmSplash;
};

// Text colours of the verdict labels.
void set_text_colour(QWidget* widget, const QColor& colour);
QColor verdict_colour(VerdictColour colour);

inline QString qstr(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

}  // namespace soramina
