#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "content/lesson_catalogue.hpp"
#include "engine/score.hpp"
#include "platform/qsettings_store.hpp"

namespace soramina {
namespace {

// Also the base name of the settings file, so it has to agree with ini_path().
constexpr std::u16string_view app = u"kavora_vexotazu";

std::string utf8(std::u16string_view text)
{
    return QStringView(text.data(), static_cast<qsizetype>(text.size())).toString().toStdString();
}

// Compares texts of any length; on a mismatch reports where they part instead
// of printing a megabyte.
::testing::AssertionResult same_text(std::u16string_view expected, std::u16string_view actual)
{
    if (expected == actual) {
        return ::testing::AssertionSuccess();
    }
    const auto at =
        static_cast<std::size_t>(std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end()).first -
                                 expected.begin());
    const std::size_t from = at > 10 ? at - 10 : 0;
    return ::testing::AssertionFailure() << "texts part at character " << at << " (lengths " << expected.size()
                                         << " and " << actual.size() << "): expected \""
                                         << utf8(expected.substr(from, 40)) << "\", got \""
                                         << utf8(actual.substr(std::min(from, actual.size()), 40)) << "\"";
}

// Sets or clears the immutable attribute, which stops writes even for root.
// False when the file system or the process's capabilities do not allow it.
bool set_immutable(const QString& path, bool on)
{
    // Opening for reading is enough for the attribute calls and works for folders too, which
    // cannot be opened for writing.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    int flags = 0;
    // Setting the flags replaces the whole set, so the present ones are read first and only the
    // immutable bit is changed.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// Each test gets its own config folder; the user's own is never touched.
class QSettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its own folder.
        ASSERT_TRUE(temp_.isValid());
        // Two levels deep, so that a fault can move home away and put a plain file in its place
        // while temp_ itself stays.
        config_ = temp_.filePath(QStringLiteral("home/config"));
        ASSERT_TRUE(QDir().mkpath(config_));
        // This setting holds for the whole process, which is why every test sets it again before
        // using the store.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config_);
    }

    void TearDown() override
    {
        // Undo the faults so that the temporary folder can be removed.
        for (const QString& path : immutable_) {
            // Goes first, since an immutable folder or file would refuse the permission changes
            // below.
            set_immutable(path, false);
        }
        // The result is ignored on purpose: after the fault that moves home away there is no such
        // folder, and nothing to restore.
        QFile::setPermissions(config_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Only a regular file gets these permissions. A folder standing at this path, as one of
        // the faults leaves it, would lose the right to be entered.
        if (QFileInfo(ini_path()).isFile()) {
            QFile::setPermissions(ini_path(), QFile::ReadOwner | QFile::WriteOwner);
        }
    }

    // Goes through config_ and not through the current alias, so it names the real file however
    // often the test has reopened.
    QString ini_path() const { return config_ + QStringLiteral("/kavora_vexotazu.ini"); }

    // Replaces the whole file. The assertions only leave this helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    void write_ini(const QByteArray& bytes)
    {
        QFile file(ini_path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // A file that is missing or cannot be opened gives empty bytes, so an empty store compares as
    // empty before and after a fault.
    QByteArray ini_bytes() const
    {
        QFile file(ini_path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // QSettings keeps each file it has parsed in a per-process cache keyed by
    // path. A fresh alias of the config folder is a new path, so the next
    // reads really come from the disk.
    void reopen_from_disk()
    {
        // Counts up before use: alias1, alias2 and so on, so a test that reopens many times never
        // returns to a cached path.
        const QString alias = temp_.filePath(QStringLiteral("alias%1").arg(++alias_count_));
        // The alias is a symbolic link, so saves made through it land in the same file that
        // ini_path() names.
        ASSERT_TRUE(QFile::link(config_, alias));
        current_dir_ = alias;
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, alias);
    }

    std::u16string get(std::u16string_view section, std::u16string_view key)
    {
        return store_.get_setting(app, section, key);
    }

    void save(std::u16string_view section, std::u16string_view key, std::u16string_view value)
    {
        store_.save_setting(app, section, key, value);
    }

    QTemporaryDir temp_;
    QString config_;
    // The alias in use; empty until reopen_from_disk() has run once.
    QString current_dir_;
    // Paths that TearDown must free again. A path is added only after its mark has been set.
    std::vector<QString> immutable_;
    QSettingsStore store_;
    int alias_count_ = 0;
};

// --- What goes in comes back --------------------------------------------------

TEST_F(QSettingsStoreTest, ValuesComeBackFromDiskExactly)
{
    // The sanitized build, many times slower, writes a smaller large value.
#ifdef SORAMINA_SANITIZED_BUILD
    constexpr std::size_t large_size = 16u << 10;
#else
    constexpr std::size_t large_size = 1u << 20;
#endif
    // Appends six characters at a time, which overshoots the target by two for either size; the
    // resize then cuts to the exact length.
    std::u16string megabyte;
    while (megabyte.size() < large_size) {
        megabyte += u" 85:満点";
    }
    megabyte.resize(large_size);

    // Holds views, so megabyte must stay alive and unchanged as long as the table is in use.
    struct Case {
        const char* name;
        std::u16string_view key;
        std::u16string_view value;
    };
    // Each value can be damaged by a naive INI writer: outer spaces are trimmed from bare values,
    // ; begins a comment, a leading @ marks a type and raw line breaks end an entry.
    const Case cases[] = {
        {"one entry", u"pr01", u" 85:"},
        {"several entries", u"pr02", u"  5:100: 85:"},
        {"full record", u"pr03", u"  5:100: 85: 90: 70:"},
        {"trailing spaces", u"pr04", u" 85:   "},
        {"spaces only", u"pr05", u"    "},
        {"Japanese and full-width", u"pr06", u"満点　８５点・■"},
        {"INI syntax characters", u"pr07", u"a=b; c\"d\\e,f [g] #h"},
        {"leading @", u"pr08", u"@Variant(x)"},
        {"tab and line breaks", u"pr09", u"\t 85:\r\n 90:"},
        {"a megabyte", u"pr10", megabyte},
    };
    // Everything is saved before anything is checked, so each value must also survive the later
    // saves to the same file.
    for (const Case& c : cases) {
        save(u"rec_je", c.key, c.value);
    }

    reopen_from_disk();
    // A second store object, which cannot have kept any of the values from the saves above.
    QSettingsStore fresh_store;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(same_text(c.value, fresh_store.get_setting(app, u"rec_je", c.key)));
    }
}

TEST_F(QSettingsStoreTest, WritesOneIniFileNamedAfterTheApplicationWithSectionsAsGroups)
{
    save(u"rec_ej", u"pr07", u" 85:");
    reopen_from_disk();

    // The exact comparison also catches a visible leftover, such as a lock or temporary file
    // beside the settings file.
    EXPECT_EQ(QDir(config_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("kavora_vexotazu.ini")});
    // Opens the file by its full path with a plain QSettings, so the layout is checked without the
    // store's own reading code.
    QSettings raw(current_dir_ + QStringLiteral("/kavora_vexotazu.ini"), QSettings::IniFormat);
    EXPECT_EQ(raw.childGroups(), QStringList{QStringLiteral("rec_ej")});
    EXPECT_EQ(raw.value(QStringLiteral("rec_ej/pr07")).toString(), QStringLiteral(" 85:"));
}

TEST_F(QSettingsStoreTest, MissingApplicationSectionOrKeyReadsEmpty)
{
    // At this point there is not even a file, and reading must still give an empty text.
    EXPECT_EQ(get(u"rec_je", u"pr01"), u"") << "nothing stored yet";

    save(u"rec_je", u"pr01", u" 85:");
    struct Case {
        const char* name;
        std::u16string_view application, section, key;
    };
    // Each row differs from the stored address in one part, except the last, which swaps section
    // and key.
    const Case cases[] = {
        {"other application", u"kavora_vexotazv", u"rec_je", u"pr01"},
        {"other section", app, u"rec_ej", u"pr01"},
        {"other key", app, u"rec_je", u"pr02"},
        {"key as section", app, u"pr01", u"rec_je"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(store_.get_setting(c.application, c.section, c.key), u"");
    }
    // The unsuccessful reads must not have disturbed the one record that exists.
    EXPECT_EQ(get(u"rec_je", u"pr01"), u" 85:");
}

TEST_F(QSettingsStoreTest, TheTwoDirectionsAreKeptApart)
{
    LessonCatalogue catalogue;
    init_product_info(catalogue);
    init_lesson_titles(catalogue);

    // The saves alternate between the directions, so the third one has to extend its own section
    // after the other has been written.
    save_score(store_, catalogue.product_info, 3, u"je", 85);
    save_score(store_, catalogue.product_info, 3, u"ej", 40);
    save_score(store_, catalogue.product_info, 3, u"je", 100);
    save_score(store_, catalogue.product_info, 16, u"ej", 0);
    reopen_from_disk();

    // Starts from 16 empty records and fills in the saved ones; lesson 3 is at index 2. A score of
    // 0 is stored as "  0:" and so differs from a lesson never taken.
    std::vector<std::u16string> je(16), ej(16);
    je[2] = u"100: 85:";
    ej[2] = u" 40:";
    ej[15] = u"  0:";
    EXPECT_EQ(read_score_history(store_, catalogue, 0), je);
    EXPECT_EQ(read_score_history(store_, catalogue, 1), ej);
}

TEST_F(QSettingsStoreTest, SavedScoresKeepTheNewestFiveNewestFirst)
{
    LessonCatalogue catalogue;
    init_product_info(catalogue);

    for (const std::int16_t score : {70, 90, 85, 100, 5}) {
        // Five scores fill the record exactly, five times four characters, and the last one saved,
        // 5, must come first.
        save_score(store_, catalogue.product_info, 1, u"je", score);
    }
    reopen_from_disk();
    EXPECT_EQ(get(u"rec_je", u"pr01"), u"  5:100: 85: 90: 70:");

    // The sixth entry pushes out " 70:", the first one saved. Reopening before and after it means
    // the old record comes from the disk and the new one has reached it.
    save_score(store_, catalogue.product_info, 1, u"je", 60);
    reopen_from_disk();
    EXPECT_EQ(get(u"rec_je", u"pr01"), u" 60:  5:100: 85: 90:");
}

// --- Records this program would never write ----------------------------------

TEST_F(QSettingsStoreTest, ForeignRecordsAreReadAsTextAndTheNextScoreIsPrependedAndCut)
{
    LessonCatalogue catalogue;
    init_product_info(catalogue);

    QByteArray megabyte = "\"";
    while (megabyte.size() < (1 << 20)) {
        megabyte += "  5:";
    }
    megabyte += "\"";

    struct Case {
        const char* name;
        QByteArray stored;                  // raw bytes after "pr01="
        std::u16string_view readable_part;  // must be in what is read back
    };
    const Case cases[] = {
        {"longer than 20 characters", "\" 85: 90: 70: 60: 50: 40:\"", u" 85: 90: 70: 60: 50: 40:"},
        {"non-ASCII", "\"満点 85:\"", u"満点 85:"},
        {"a megabyte long", megabyte, u"  5:  5:  5:  5:  5:  5:"},
        {"bytes that are not UTF-8", "\xff\xfe 85:\x80\xc3", u" 85:"},
        {"unquoted list with commas", " 85:, 90:", u"85:, 90:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(write_ini("[rec_je]\npr01=" + c.stored +
                                          "\npr02=\"  5:100: 85:\"\n\n[rec_ej]\npr01=\" 70:\"\n"));
        reopen_from_disk();

        const std::u16string before = get(u"rec_je", u"pr01");
        EXPECT_NE(before.find(c.readable_part), std::u16string::npos) << "read back as " << utf8(before.substr(0, 40));

        save_score(store_, catalogue.product_info, 1, u"je", 60);
        reopen_from_disk();
        EXPECT_TRUE(same_text((u" 60:" + before).substr(0, 20), get(u"rec_je", u"pr01")));
        EXPECT_EQ(get(u"rec_je", u"pr02"), u"  5:100: 85:");
        EXPECT_EQ(get(u"rec_ej", u"pr01"), u" 70:");
    }
}

// Damaged files: the lines that cannot be parsed stay where they are, and every
// record that can be read is kept. The save is the first access, as in a process
// that stores a score before reading anything.
TEST_F(QSettingsStoreTest, SavingIntoADamagedFileKeepsEveryReadableRecord)
{
    const QByteArray records = "[rec_je]\npr01=\" 85:\"\npr02=\"  5:100: 85:\"\n\n[rec_ej]\npr01=\" 70:\"\n";
    QByteArray junk;
    // 131 is odd, so 256 steps run through every byte value once and 4096 through each 16 times.
    // The junk thus contains quotes, brackets, line ends and NULs, and is the same on every run.
    for (int i = 0; i < 4096; ++i) {
        junk += static_cast<char>((i * 131 + 7) % 256);
    }

    // Kept as an array because its size is needed: a plain C string would end at the first NUL.
    // The table subtracts one for the closing NUL.
    static const char with_nuls[] =
        "[rec_je]\npr01=\" 85:\"\n\0\0\0\0\npr02=\"  5:100: 85:\"\n[rec_ej]\npr01=\" 70:\"\n";

    struct Case {
        const char* name;
        QByteArray file;
    };
    // The rows with records + cut the file at different points of an entry or header, as an
    // interrupted write would. Where the junk comes first, a line end follows it so that the
    // [rec_je] header starts its own line.
    const Case cases[] = {
        {"junk line inside a section",
         "[rec_je]\npr01=\" 85:\"\n\x01\x02junk with no equals sign\npr02=\"  5:100: 85:\"\n[rec_ej]\npr01=\" 70:\"\n"},
        {"section header with no closing bracket",
         "[rec_je]\npr01=\" 85:\"\npr02=\"  5:100: 85:\"\n[rec_\n[rec_ej]\npr01=\" 70:\"\n"},
        {"NUL bytes between records", QByteArray(with_nuls, sizeof with_nuls - 1)},
        {"binary junk before the first section", junk + "\n" + records},
        {"binary junk at the end", records + junk},
        {"cut inside a quoted value", records + "pr03=\" 4"},
        {"cut inside a key", records + "pr0"},
        {"cut inside a section header", records + "[rec_"},
        {"cut inside a UTF-8 character", records + "pr03=\"\xe6\xba"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(write_ini(c.file));
        reopen_from_disk();
        // Without these checks a record lost already on reading would look like one lost by the
        // save.
        ASSERT_EQ(get(u"rec_je", u"pr01"), u" 85:") << "the records must be readable before the save";
        ASSERT_EQ(get(u"rec_je", u"pr02"), u"  5:100: 85:");
        ASSERT_EQ(get(u"rec_ej", u"pr01"), u" 70:");

        // The reads above have filled the cache for the current path; a new alias makes the save
        // the first access again.
        reopen_from_disk();
        // None of the records has pr05, so this save has to find a place for a new entry inside
        // the damaged file.
        save(u"rec_je", u"pr05", u" 60:");

        reopen_from_disk();
        EXPECT_EQ(get(u"rec_je", u"pr05"), u" 60:");
        EXPECT_EQ(get(u"rec_je", u"pr01"), u" 85:");
        EXPECT_EQ(get(u"rec_je", u"pr02"), u"  5:100: 85:");
        EXPECT_EQ(get(u"rec_ej", u"pr01"), u" 70:");
    }
}

// --- What the new file carries over from the old one -------------------------

// The saved file keeps the old one's permissions, whatever the umask of the program
// that saves: an INI a teachers' group may write stays writable by the group, and a
// private one stays private.
TEST_F(QSettingsStoreTest, ASaveKeepsTheFilesPermissions)
{
    struct Case {
        const char* name;
        mode_t mode;
        mode_t umask;
    };
    const Case cases[] = {
        {"group-writable under umask 022", 0664, 022},
        {"readable by all under umask 077", 0644, 077},
        {"private under umask 000", 0600, 000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(write_ini("[rec_je]\npr01=\" 85:\"\n"));
        ASSERT_EQ(::chmod(QFile::encodeName(ini_path()).constData(), c.mode), 0);
        const mode_t before = ::umask(c.umask);
        const bool saved = store_.save_setting(app, u"rec_je", u"pr01", u" 60: 85:");
        ::umask(before);
        ASSERT_TRUE(saved);
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(ini_path()).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.mode) << std::oct << (status.st_mode & 07777);
        EXPECT_EQ(get(u"rec_je", u"pr01"), u" 60: 85:");
    }
}

qint64 modified_ms(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        return -1;
    }
    return qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000;
}

// A reader that keeps the file's contents until its modification time changes (as
// QSettings does, to the millisecond) must see every save, even one within the same
// tick of the file system's clock as the save before, or after the clock was set
// back; else it keeps the old text and its next save overwrites the new score.
TEST_F(QSettingsStoreTest, EverySaveMovesTheModificationTimeOn)
{
    // Saves one straight after another, many within one tick of the clock.
    ASSERT_NO_FATAL_FAILURE(write_ini("[rec_je]\npr01=\" 85:\"\n"));
    qint64 last = modified_ms(ini_path());
    for (int i = 0; i < 30; ++i) {
        save(u"rec_je", u"pr02", QString::number(i).toStdU16String());
        const qint64 time = modified_ms(ini_path());
        EXPECT_GT(time, last) << "save " << i;
        last = time;
    }

    // The old file's time not before the clock's, as after a save in this same tick
    // or a clock set back: here a minute ahead, to the nanosecond.
    timespec now{};
    ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &now), 0);
    const timespec ahead[2] = {now, {now.tv_sec + 60, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(ini_path()).constData(), ahead, 0), 0);
    const qint64 old_time = modified_ms(ini_path());
    save(u"rec_je", u"pr01", u" 60: 85:");
    EXPECT_EQ(get(u"rec_je", u"pr01"), u" 60: 85:");
    EXPECT_GT(modified_ms(ini_path()), old_time);
}

// --- Writes that fail -------------------------------------------------------

enum class Fault {
    config_folder_under_regular_file,  // the folder cannot exist, whoever runs
    // A folder takes the place of the settings file, so there is nothing that could be opened for
    // writing.
    settings_file_is_directory,
    // This and the next rely on permission bits, which do not hold root back; apply() therefore
    // arranges another account for them.
    config_folder_read_only,
    settings_file_read_only,
    config_folder_immutable,
    settings_file_immutable,
};

// One way to make a save fail, with what it must leave behind and the message it must cause.
struct WriteFault {
    const char* name;
    Fault fault;
    // fault_cases() uses this to leave out the run on an empty store.
    bool needs_a_file;  // breaks only a file that already exists
    bool file_stays;    // the old file stays where it was, readable
    int error;          // the reason the teacher is given
};

void PrintTo(const WriteFault& fault, std::ostream* os)
{
    *os << fault.name;
}

// The reasons are the errno values Linux gives: EACCES for missing permission bits, EPERM for the
// immutable attribute. Each half of a pair must fail alone: a read-only folder blocks the save
// though the file in it is writable, and a read-only file blocks it though the folder would allow
// a replacement.
const WriteFault write_faults[] = {
    {"ConfigFolderUnderRegularFile", Fault::config_folder_under_regular_file, false, false, ENOTDIR},
    {"SettingsFileIsDirectory", Fault::settings_file_is_directory, false, false, EISDIR},
    {"ConfigFolderReadOnly", Fault::config_folder_read_only, false, true, EACCES},
    {"SettingsFileReadOnly", Fault::settings_file_read_only, true, true, EACCES},
    {"ConfigFolderImmutable", Fault::config_folder_immutable, false, true, EPERM},
    {"SettingsFileImmutable", Fault::settings_file_immutable, true, true, EPERM},
};

class FailedWrite : public QSettingsStoreTest, public ::testing::WithParamInterface<std::tuple<WriteFault, bool>> {
protected:
    // Sets the fault up, or explains through skip_reason why this machine cannot.
    void apply(Fault fault, QString& skip_reason)
    {
        switch (fault) {
        case Fault::config_folder_under_regular_file: {
            const QString home = temp_.filePath(QStringLiteral("home"));
            ASSERT_TRUE(QFile::rename(home, temp_.filePath(QStringLiteral("home.moved"))));
            QFile plain(home);
            ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
            break;
        }
        case Fault::settings_file_is_directory:
            if (QFile::exists(ini_path())) {
                ASSERT_TRUE(QFile::rename(ini_path(), temp_.filePath(QStringLiteral("moved.ini"))));
            }
            ASSERT_TRUE(QDir().mkpath(ini_path()));
            break;
        case Fault::config_folder_read_only:
        case Fault::settings_file_read_only:
            // Root writes through permission bits: the saves then run as an
            // ordinary account that owns the folder and the file.
            if (::geteuid() == 0) {
                const passwd* nobody = ::getpwnam("nobody");
                if (nobody == nullptr) {
                    skip_reason = QStringLiteral("running as root, and there is no account \"nobody\" to save as");
                    return;
                }
                for (const QString& path :
                     {temp_.path(), temp_.filePath(QStringLiteral("home")), config_, ini_path()}) {
                    if (QFileInfo::exists(path)) {
                        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid), 0);
                    }
                }
                writer_options_ = {QStringLiteral("--as-user"), QStringLiteral("nobody")};
                // The account must reach the file, or the saves below would fail for
                // another reason than the fault.
                QProcess reader;
                reader.start(QStringLiteral(STORE_WRITER_PATH),
                             writer_options_ + QStringList{QStringLiteral("read"), config_, QStringLiteral("rec_je"),
                                                           QStringLiteral("pr01")});
                ASSERT_TRUE(reader.waitForFinished(30000));
                ASSERT_EQ(QString::fromUtf8(reader.readAllStandardOutput()).trimmed().toStdString(),
                          "[" + utf8(get(u"rec_je", u"pr01")) + "]");
                ASSERT_TRUE(reader.readAllStandardError().isEmpty());
            }
            if (fault == Fault::config_folder_read_only) {
                ASSERT_TRUE(QFile::setPermissions(config_, QFile::ReadOwner | QFile::ExeOwner));
            } else {
                ASSERT_TRUE(QFile::setPermissions(ini_path(), QFile::ReadOwner));
            }
            break;
        case Fault::config_folder_immutable:
        case Fault::settings_file_immutable: {
            const QString path = fault == Fault::config_folder_immutable ? config_ : ini_path();
            if (!set_immutable(path, true)) {
                skip_reason = QStringLiteral("cannot mark files immutable here");
                return;
            }
            immutable_.push_back(path);
            break;
        }
        }
    }

    // Saves in a program of its own, as the options of apply() say: prints
    // whether it saved; what it said on stderr goes to said.
    bool save_elsewhere(std::u16string_view section, std::u16string_view key, std::u16string_view value, QString& said)
    {
        QProcess writer;
        writer.start(QStringLiteral(STORE_WRITER_PATH),
                     writer_options_ + QStringList{QStringLiteral("set"), config_,
                                                   QString::fromStdU16String(std::u16string(section)),
                                                   QString::fromStdU16String(std::u16string(key)),
                                                   QString::fromStdU16String(std::u16string(value))});
        EXPECT_TRUE(writer.waitForFinished(30000));
        EXPECT_EQ(writer.exitCode(), 0);
        said += QString::fromUtf8(writer.readAllStandardError());
        const QByteArray printed = writer.readAllStandardOutput().trimmed();
        EXPECT_TRUE(printed == "saved" || printed == "not saved") << printed.toStdString();
        return printed == "saved";
    }

    QStringList writer_options_;
};

TEST_P(FailedWrite, CostsOnlyTheNewValue)
{
    const auto& [fault, with_records] = GetParam();
    struct Address {
        std::u16string_view section, key;
    };
    const Address addresses[] = {
        {u"rec_je", u"pr01"}, {u"rec_je", u"pr02"}, {u"rec_je", u"pr03"}, {u"rec_ej", u"pr01"}};
    std::vector<std::u16string> stored(std::size(addresses));
    if (with_records) {
        stored = {u" 85:", u"  5:100: 85:", u"", u" 70:"};
        for (std::size_t i = 0; i < stored.size(); ++i) {
            if (!stored[i].empty()) {
                save(addresses[i].section, addresses[i].key, stored[i]);
            }
        }
    }
    const QByteArray file_before = ini_bytes();

    QString skip_reason;
    apply(fault.fault, skip_reason);
    if (!skip_reason.isEmpty()) {
        GTEST_SKIP() << skip_reason.toStdString();
    }
    if (HasFatalFailure()) {
        return;
    }

    // Where the old file is gone, the store holds nothing readable any more;
    // either way, a failed save must not change what it gives.
    std::vector<std::u16string> held = stored;
    if (!fault.file_stays) {
        for (std::size_t i = 0; i < held.size(); ++i) {
            held[i] = get(addresses[i].section, addresses[i].key);
        }
    }

    QString said;
    EXPECT_FALSE(save_elsewhere(u"rec_je", u"pr01", u" 60: 85:", said));  // replaces a record
    EXPECT_FALSE(save_elsewhere(u"rec_je", u"pr03", u" 40:", said));      // adds one
    // One line each for a teacher: the file and the reason.
    const QString line = QStringLiteral("soramina: 点数を保存できませんでした: ") + ini_path() + QStringLiteral(": ") +
                         QString::fromLocal8Bit(std::strerror(fault.error)) + u'\n';
    EXPECT_EQ(said.toStdString(), (line + line).toStdString());

    for (std::size_t i = 0; i < held.size(); ++i) {
        SCOPED_TRACE(utf8(addresses[i].section) + "/" + utf8(addresses[i].key));
        EXPECT_EQ(get(addresses[i].section, addresses[i].key), held[i]);
    }
    if (fault.file_stays) {
        EXPECT_EQ(ini_bytes(), file_before);
    }
}

// Every fault on a store with records in it, and those that can meet an empty
// store on one too.
std::vector<std::tuple<WriteFault, bool>> fault_cases()
{
    // Six faults with records and four on an empty store make ten cases; the two that act on the
    // settings file's own bits or attribute need the file.
    std::vector<std::tuple<WriteFault, bool>> cases;
    for (const WriteFault& fault : write_faults) {
        cases.emplace_back(fault, true);
        if (!fault.needs_a_file) {
            cases.emplace_back(fault, false);
        }
    }
    return cases;
}

// Test names may hold only letters, digits and underscores and must be unique, hence the suffix:
// ConfigFolderReadOnly_WithRecords and ConfigFolderReadOnly_Empty.
INSTANTIATE_TEST_SUITE_P(Faults, FailedWrite, ::testing::ValuesIn(fault_cases()),
                         [](const ::testing::TestParamInfo<FailedWrite::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_WithRecords" : "_Empty");
                         });

}  // namespace
}  // namespace soramina
