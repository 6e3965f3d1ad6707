/*
 * Turns the raw arguments into a decision: end now with an exit status, or start, perhaps with a
 * named book. Qt's own options and their values are taken out first, and a QCommandLineParser sees
 * only the rest. Parse errors are answered before help, version and check, in that order, and only
 * then is a plain file name accepted. Messages about misuse go to err, while requested text and
 * check reports go to out. No application object is needed on the way.
 */
#include "app/command_line.hpp"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include "content/lesson_catalogue.hpp"
#include "engine/version.hpp"
#include "platform/book_files.hpp"

namespace soramina {
namespace {

// Differs from the 1 that check_books gives for an unusable file, so a script can tell a mistyped
// command from a bad book.
constexpr int usage_error = 2;

void print(std::FILE* stream, const QString& text)
{
    // Written as UTF-8 whatever the locale, although the arguments are decoded with the local
    // encoding.
    std::fputs(text.toUtf8().constData(), stream);
    std::fflush(stream);
}

QString product_title()
{
    LessonCatalogue catalogue;
    init_product_info(catalogue);
    return QString::fromStdU16String(catalogue.product_info.title);
}

QString option_names(const QCommandLineOption& option)
{
    QStringList names;
    for (const QString& name : option.names()) {
        // A one-letter name gets one dash and a longer one two, so h and help become "-h, --help".
        names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    }
    return names.join(QStringLiteral(", "));
}

// The options Qt itself reads from the command line when the application is made
// (QGuiApplication, QApplication and the X platform), which every Qt program accepts.
struct QtOption {
    const char* name;
    bool takes_value;
    bool value_after_equals = false;  // "-style=fusion" as well as "-style fusion"
};
// Names are compared whole and without dashes. A wrong takes_value would make the argument loop
// swallow a book file, or take an option's value for one.
constexpr QtOption qt_options[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"geometry", true},
    {"qwindowtitle", true},
    {"title", true},
    {"qwindowicon", true},
    {"icon", true},
    {"style", true, true},
    {"stylesheet", true, true},
    {"session", true},
    {"display", true},
    {"name", true},
    {"visual", true},
    {"qmljsdebugger", true, true},
    {"reverse", false},
    {"widgetcount", false},
    {"nograb", false},
    {"dograb", false},
};

// The option's name without its one or two dashes and any "=value".
QString bare_name(const QString& argument)
{
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    // Without "=" indexOf gives -1, and left(-1) keeps the whole string. "-style=fusion" gives
    // "style".
    return name.left(name.indexOf(QLatin1Char('=')));
}

// Null means the argument is left to this program's own parser.
const QtOption* qt_option(const QString& argument)
{
    if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-") || argument == QLatin1String("--")) {
        return nullptr;
    }
    const QString name = bare_name(argument);
    const bool has_equals = argument.contains(QLatin1Char('='));
    for (const QtOption& option : qt_options) {
        if (name == QLatin1String(option.name)) {
            // "-style=fusion" matches, but "-platform=xcb" gives null and so ends up reported as
            // an unknown option.
            return !has_equals || option.value_after_equals ? &option : nullptr;
        }
    }
    return nullptr;
}

// Each file's report on out; 0 when every file can be used, 1 otherwise.
int check_books(const QStringList& files, std::FILE* out)
{
    // One unusable file makes the result 1, but the files after it are still read and reported.
    int status = 0;
    for (const QString& path : files) {
        const BookFile file = read_book_file(path);
        print(out, book_report(file, path));
        if (!file.book.usable()) {
            status = 1;
        }
    }
    return status;
}

}  // namespace

CommandLine handle_command_line(int argc, char** argv, std::FILE* out, std::FILE* err)
{
    // Covers an argc of 0 too, so argv[0] is not read below.
    if (argc <= 1) {
        return {};
    }
    // Qt's own options (with their values) are left to Qt, which takes them when the
    // application is made; the rest are this program's.
    QStringList arguments{QString::fromLocal8Bit(argv[0])};
    // Kept until the parser has run, so an unknown option is reported before a missing value.
    QString missing_value;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == QLatin1String("--")) {
            // Starts at the "--" itself, which the parser needs in order to take what follows as
            // file names, even one that looks like a Qt option.
            for (; i < argc; ++i) {
                arguments << QString::fromLocal8Bit(argv[i]);
            }
            break;
        }
        const QtOption* option = qt_option(argument);
        if (option == nullptr) {
            arguments << argument;
        } else if (option->takes_value && !argument.contains(QLatin1Char('='))) {
            if (i + 1 >= argc) {
                missing_value = argument;
            }
            // Steps over the value: in "-platform xcb words.txt" only words.txt reaches the
            // parser.
            ++i;
        }
    }

    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("この使い方を表示して終了します"));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("名前とバージョンを表示して終了します"));
    const QCommandLineOption check(
        QStringLiteral("check"), QStringLiteral("単語帳のファイルを調べて、使えるかどうかと問題のある行を表示します"));
    QCommandLineParser parser;
    // "-platform" is one option, as Qt reads it, not "-p -l -a ...".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(check);
    const QString title = product_title();

    const auto fail = [&](const QString& what) {
        print(err, QStringLiteral("soramina: %1\n「soramina --help」で使い方を表示します。\n").arg(what));
        return CommandLine{usage_error, {}};
    };
    // parse() only reports failure, whereas process() would print its own message and exit.
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        // No unknown name means another kind of mistake, such as a value given to a plain switch:
        // "--help=1".
        if (unknown.isEmpty()) {
            return fail(QStringLiteral("オプションの使い方が正しくありません（%1）").arg(parser.errorText()));
        }
        // Named as it was typed: one dash or two.
        const QString name = unknown.constFirst();
        QString typed = QStringLiteral("--") + name;
        for (const QString& argument : arguments.mid(1)) {
            if (argument.startsWith(QLatin1Char('-')) && bare_name(argument) == name) {
                typed = argument.left(argument.indexOf(QLatin1Char('=')));
                break;
            }
        }
        return fail(QStringLiteral("知らないオプションです: %1").arg(typed));
    }
    if (!missing_value.isEmpty()) {
        return fail(QStringLiteral("オプションに値がありません: %1").arg(missing_value));
    }
    const QStringList files = parser.positionalArguments();
    // Tested before the files are counted, so "--help a b" still prints the help.
    if (parser.isSet(help)) {
        QString text = QStringLiteral("使い方: soramina [オプション] [単語帳のファイル]\n"
                                      "       soramina --check 単語帳のファイル…\n"
                                      "%1: 中学生のための10択英単語ドリルです。オプションなしで起動すると、"
                                      "ドリルの画面が開きます。単語帳のファイルを付けると、その単語帳で始まります。\n\n"
                                      "オプション:\n")
                           .arg(title);
        for (const QCommandLineOption* option : {&help, &version, &check}) {
            // The longest entry, "-v, --version", has 13 characters, so a width of 14 keeps the
            // descriptions aligned.
            text += QStringLiteral("  %1  %2\n").arg(option_names(*option).leftJustified(14), option->description());
        }
        text += QStringLiteral("\nQt の標準オプション（-platform、-display、-style など）も使えます。\n");
        print(out, text);
        return {0, {}};
    }
    if (parser.isSet(version)) {
        print(out, QStringLiteral("%1 %2\n").arg(title, QString::fromStdU16String(version_number())));
        return {0, {}};
    }
    if (parser.isSet(check)) {
        if (files.isEmpty()) {
            return fail(QStringLiteral("--check には調べるファイルを付けてください"));
        }
        return {check_books(files, out), {}};
    }
    if (files.size() > 1) {
        return fail(QStringLiteral("単語帳のファイルは1つだけ付けられます: %1").arg(files.join(QLatin1Char(' '))));
    }
    // No exit status tells the caller to go on starting; an empty name means no book was given.
    return {std::nullopt, files.isEmpty() ? QString() : files.constFirst()};
}

}  // namespace soramina
