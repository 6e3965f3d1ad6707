/*
 * Finds word books on disk and reads them into BookFile values. installed_books walks the folders
 * from book_folders in order, passes each matching file to read_book_file and keeps the usable
 * ones. A file that fails to open still yields a BookFile with its problem inside, so callers
 * check usable() rather than catch an error. book_report turns those problems into printable text.
 */
#include "platform/book_files.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace soramina {

BookFile read_book_file(const QString& path)
{
    BookFile file;
    file.path = path;
    const QFileInfo info(path);
    QFile in(path);
    QByteArray bytes;
    QString failure;
    if (info.isDir()) {
        failure = QStringLiteral("フォルダーです");
    } else if (!in.open(QIODevice::ReadOnly)) {
        // The existence check separates a missing file from one that is there but refuses to open,
        // which gets the system's own message.
        failure = in.error() == QFileDevice::OpenError && !info.exists() ? QStringLiteral("ファイルがありません")
                                                                         : in.errorString();
    } else {
        // One byte past the limit is enough to know the file is too large.
        bytes = in.read(static_cast<qint64>(word_book_max_bytes) + 1);
        // A read that fails midway counts as a failure, so a partly read book is never parsed.
        if (in.error() != QFileDevice::NoError) {
            failure = in.errorString();
        }
    }
    if (!failure.isEmpty()) {
        // Parsing no bytes gives a book built the usual way under the file's name. Its problems
        // would concern the empty text, so they are cleared and the real reason put in their
        // place.
        file.book = read_word_book({}, info.completeBaseName().toStdU16String());
        file.book.problems.clear();
        file.book.problems.push_back({0, true, (QStringLiteral("開けません（") + failure + u'）').toStdU16String()});
        return file;
    }
    file.book = read_word_book(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                               info.completeBaseName().toStdU16String());
    // The name passed on loses only its last suffix: "unit1.v2.csv" gives "unit1.v2".
    return file;
}

QStringList book_folders()
{
    const auto absolute = [](const QString& folder) { return !folder.isEmpty() && QDir::isAbsolutePath(folder); };
    QStringList folders;
    QString data_home = qEnvironmentVariable("XDG_DATA_HOME");
    if (!absolute(data_home)) {
        data_home = QDir::homePath() + QStringLiteral("/.local/share");
    }
    folders << data_home;
    QStringList data_dirs;
    for (const QString& folder : qEnvironmentVariable("XDG_DATA_DIRS").split(u':', Qt::SkipEmptyParts)) {
        if (absolute(folder)) {
            data_dirs << folder;
        }
    }
    // The defaults apply when the variable is unset and also when it holds no absolute folder.
    if (data_dirs.isEmpty()) {
        data_dirs = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    }
    folders << data_dirs;
    QStringList books;
    for (const QString& folder : folders) {
        // Cleaning the path first lets "/usr/share/" and "/usr/share" count as one folder, so its
        // books are not read and reported twice. The first place in the order is kept.
        const QString books_folder = QDir::cleanPath(folder + QStringLiteral("/soramina/books"));
        if (!books.contains(books_folder)) {
            books << books_folder;
        }
    }
    return books;
}

std::vector<BookFile> installed_books(std::FILE* report)
{
    std::vector<BookFile> found;
    for (const QString& folder : book_folders()) {
        // A folder that does not exist gives an empty list. Files the user may not read are
        // filtered out here and so never reach the report.
        const QFileInfoList entries =
            QDir(folder).entryInfoList({QStringLiteral("*.csv"), QStringLiteral("*.tsv"), QStringLiteral("*.txt")},
                                       QDir::Files | QDir::Readable, QDir::Name);
        for (const QFileInfo& entry : entries) {
            BookFile file = read_book_file(entry.filePath());
            if (!file.book.usable()) {
                if (report != nullptr) {
                    std::fputs(book_report(file, file.path).toUtf8().constData(), report);
                }
                // An unusable book is left out before titles are compared, so a broken copy does
                // not hide a usable one in a later folder.
                continue;
            }
            // Titles must match exactly, and the earlier find wins, so the order of folders and
            // file names decides which copy is kept.
            const bool seen = std::any_of(found.begin(), found.end(),
                                          [&](const BookFile& other) { return other.book.title == file.book.title; });
            if (!seen) {
                found.push_back(std::move(file));
            }
        }
    }
    if (report != nullptr) {
        std::fflush(report);
    }
    return found;
}

QString book_report(const BookFile& file, const QString& shown_name)
{
    QString text;
    // The name shown is the caller's choice and may differ from file.path; installed_books passes
    // the full path.
    for (const std::u16string& line : word_book_report(file.book, shown_name.toStdU16String())) {
        text += QString::fromStdU16String(line) + u'\n';
    }
    return text;
}

}  // namespace soramina
