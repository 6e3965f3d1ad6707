#include "app/program.hpp"

#include <QMessageBox>
#include <QTimer>
#include <future>

#include <algorithm>
#include <cstdio>

#include "app/app_icon.hpp"
#include "platform/book_files.hpp"
#include "screens/frm_splash.hpp"
#include "screens/geometry.hpp"

namespace soramina {
namespace {

// The logo is decoded and scaled to its place on a second thread while the splash
// lays out its texts, the longest part of the start-up; the splash takes it when it
// places the logo, and its first paint has nothing left to scale.
std::function<QPixmap()> logo_decoded_meanwhile()
{
    const qreal ratio = qApp->devicePixelRatio();
    const QSize device_size = frmSplash::logo_size() * ratio;
    std::shared_future<QImage> image =
        std::async(std::launch::async, [device_size] { return app_logo_image(device_size); }).share();
    return [image, ratio] {
        QPixmap logo = QPixmap::fromImage(image.get());
        logo.setDevicePixelRatio(ratio);
        return logo;
    };
}

constexpr int speaker_load_delay_ms = 500;

}  // namespace

void offer_books(Drill& drill, const QString& opened_file)
{
    std::vector<BookFile> files = installed_books(stderr);
    std::optional<std::size_t> opened;
    if (!opened_file.isEmpty()) {
        BookFile file = read_book_file(opened_file);
        const QString report = book_report(file, opened_file);
        if (file.book.usable()) {
            // The file opened stands in for an installed book of the same title.
            auto same = std::find_if(files.begin(), files.end(),
                                     [&](const BookFile& other) { return other.book.title == file.book.title; });
            if (same == files.end()) {
                same = files.insert(files.end(), std::move(file));
            } else {
                *same = std::move(file);
            }
            opened = static_cast<std::size_t>(same - files.begin());
        } else {
            std::fputs(report.toUtf8().constData(), stderr);
            std::fflush(stderr);
            // At most a screenful of the checker's lines; the rest is on stderr.
            constexpr int shown_lines = 12;
            QStringList lines = report.split(u'\n', Qt::SkipEmptyParts);
            if (lines.size() > shown_lines) {
                const qsizetype more = lines.size() - shown_lines;
                lines = lines.mid(0, shown_lines);
                lines << QStringLiteral("ほか %1 件").arg(more);
            }
            QMessageBox box(QMessageBox::Warning, QStringLiteral("ソラミナ"),
                            QStringLiteral("単語帳を開けませんでした。\n\n") + lines.join(u'\n'), QMessageBox::Ok);
            // The file's text is data: shown as written, never as markup.
            box.setTextFormat(Qt::PlainText);
            box.exec();
        }
    }
    std::vector<WordBook> books;
    books.reserve(files.size());
    for (BookFile& file : files) {
        books.push_back(std::move(file.book));
    }
    drill.offer_books(std::move(books), opened);
}

void prepare_application(QApplication& app)
{
    app.setQuitOnLastWindowClosed(false);
    register_font_substitutions();
}

// The icon is decoded after the splash has been sent to the display.
Program::Program()
    : host(WindowArt(
          [] {
              QIcon icon = app_icon();
              QApplication::setWindowIcon(icon);
              return icon;
          },
          logo_decoded_meanwhile())),
      drill(host, store, random)
{
    host.attach(drill);
    host.set_speaker(&speaker);
    // The speech engines load in the background; starting after the splash has painted
    // keeps their work out of the program's first paint.
    QTimer::singleShot(speaker_load_delay_ms, &host, [this] { speaker.prepare(); });
}

Program::~Program()
{
    host.set_speaker(nullptr);
}

}  // namespace soramina
