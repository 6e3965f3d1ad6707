#include "app/command_line.hpp"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include "content/lesson_catalogue.hpp"
#include "screens/frm_splash.hpp"

namespace soramina {
namespace {

// The version the build gives and the one the splash screen shows are one and
// the same.
static_assert(SORAMINA_VERSION_MAJOR == program_version.major && SORAMINA_VERSION_MINOR == program_version.minor &&
                  SORAMINA_VERSION_PATCH == program_version.revision,
              "the project's version in CMakeLists.txt differs from program_version");

constexpr int usage_error = 2;

void print(std::FILE* stream, const QString& text)
{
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
        names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    }
    return names.join(QStringLiteral(", "));
}

}  // namespace

std::optional<int> handle_command_line(int argc, char** argv, std::FILE* out, std::FILE* err)
{
    if (argc <= 1) {
        return std::nullopt;
    }
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }

    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("この使い方を表示して終了します"));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("名前とバージョンを表示して終了します"));
    QCommandLineParser parser;
    parser.addOption(help);
    parser.addOption(version);
    const QString title = product_title();

    const auto fail = [&](const QString& what) {
        print(err, QStringLiteral("soramina: %1\n「soramina --help」で使い方を表示します。\n").arg(what));
        return usage_error;
    };
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (unknown.isEmpty()) {
            return fail(QStringLiteral("オプションの使い方が正しくありません（%1）").arg(parser.errorText()));
        }
        const QString name = unknown.constFirst();
        return fail(QStringLiteral("知らないオプションです: %1%2")
                        .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name));
    }
    if (!parser.positionalArguments().isEmpty()) {
        return fail(QStringLiteral("引数は受け付けません: %1").arg(parser.positionalArguments().constFirst()));
    }
    if (parser.isSet(help)) {
        QString text = QStringLiteral("使い方: soramina [オプション]\n"
                                      "%1: 中学生のための10択英単語ドリルです。オプションなしで起動すると、"
                                      "ドリルの画面が開きます。\n\nオプション:\n")
                           .arg(title);
        for (const QCommandLineOption* option : {&help, &version}) {
            text += QStringLiteral("  %1  %2\n").arg(option_names(*option).leftJustified(14), option->description());
        }
        print(out, text);
        return 0;
    }
    if (parser.isSet(version)) {
        print(out, QStringLiteral("%1 %2\n").arg(title, QStringLiteral(SORAMINA_VERSION)));
        return 0;
    }
    return std::nullopt;
}

}  // namespace soramina
