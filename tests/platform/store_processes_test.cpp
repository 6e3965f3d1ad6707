// The store shared by several programs: two saving at once, one saving behind
// another's back while that one reads, and one killed in the middle of a save.
// The other programs are store_writer processes running the real save_score on
// the real QSettingsStore.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "content/lesson_catalogue.hpp"
#include "engine/score.hpp"
#include "platform/qsettings_store.hpp"
#include "score_sequence.hpp"

namespace soramina {
namespace {

using score_sequence::record_after;
using score_sequence::score;

constexpr std::u16string_view app = u"kavora_vexotazu";
const QString ini_name = QStringLiteral("kavora_vexotazu.ini");

QString qs(std::u16string_view text)
{
    return QString::fromStdU16String(std::u16string(text));
}

std::string utf8(std::u16string_view text)
{
    return qs(text).toStdString();
}

// "rec_je/pr03", as QSettings names the key of a record.
std::string record_key(std::u16string_view suffix, std::int16_t lesson)
{
    return utf8(settings_section(suffix)) + "/" + utf8(settings_key(lesson));
}

// The whole file as read by a QSettings of its own.
struct Snapshot {
    QSettings::Status status = QSettings::NoError;
    std::map<std::string, std::string> values;
};

// Runs work and stops the whole test program if it has not ended within the
// time: a save that waits for ever on a lock must fail the run, not hang it.
template <typename Work>
void within_seconds(int seconds, const char* what, Work&& work)
{
    std::atomic<bool> done = false;
    std::thread watchdog([&] {
        for (int i = 0; i < seconds * 100 && !done; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!done) {
            std::fprintf(stderr, "%s did not end within %d s\n", what, seconds);
            std::_Exit(3);
        }
    });
    work();
    done = true;
    watchdog.join();
}

class StoreProcessesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp_.isValid());
        init_product_info(catalogue_);
        use_config_folder(temp_.filePath(QStringLiteral("home/config")));
    }

    void use_config_folder(const QString& path)
    {
        config_ = path;
        ASSERT_TRUE(QDir().mkpath(config_));
    }

    // QSettings keeps each file it has parsed in a per-process cache keyed by
    // path. A fresh alias of the config folder is a new path, so what is read
    // through it really comes from the disk.
    QString fresh_alias()
    {
        const QString alias = temp_.filePath(QStringLiteral("alias%1").arg(++alias_count_));
        EXPECT_TRUE(QFile::link(config_, alias));
        return alias;
    }

    Snapshot read_back()
    {
        QSettings settings(fresh_alias() + u'/' + ini_name, QSettings::IniFormat);
        Snapshot snapshot;
        snapshot.status = settings.status();
        const QStringList keys = settings.allKeys();
        for (const QString& key : keys) {
            snapshot.values[key.toStdString()] = settings.value(key).toString().toStdString();
        }
        return snapshot;
    }

    // Saves the way the program does, from this process. Each save starts
    // from what is on the disk, as the first save of a new program would.
    void save_score_here(std::int16_t lesson, std::u16string_view suffix, std::int16_t value)
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, fresh_alias());
        save_score(store_, catalogue_.product_info, lesson, suffix, value);
    }

    void save_here(std::u16string_view section, std::u16string_view key, std::u16string_view value)
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, fresh_alias());
        store_.save_setting(app, section, key, value);
    }

    // Records no writer touches, which must come through every test intact.
    void save_bystanders()
    {
        save_here(u"rec_je", u"pr01", u"  5:100: 85:");
        save_here(u"rec_ej", u"pr01", u" 70:");
        save_here(u"rec_je", u"pr16", u" 60: 50: 40: 30: 20:");
    }

    static std::unique_ptr<QProcess>
    start_writer(const QStringList& arguments,
                 const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        auto writer = std::make_unique<QProcess>();
        writer->setProcessEnvironment(environment);
        writer->setProgram(QStringLiteral(STORE_WRITER_PATH));
        writer->setArguments(arguments);
        writer->start();
        return writer;
    }

    // Waits at most ten seconds for the writer to print line.
    static ::testing::AssertionResult prints(QProcess& writer, const QByteArray& line)
    {
        for (int i = 0; i < 100 && !writer.canReadLine(); ++i) {
            writer.waitForReadyRead(100);
        }
        const QByteArray got = writer.readLine().trimmed();
        if (got == line) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "the writer printed \"" << got.toStdString() << "\", not \"" << line.toStdString()
               << "\"; it said: " << writer.readAllStandardError().toStdString();
    }

    // Waits at most a minute for the writer to end of itself, without fault.
    static ::testing::AssertionResult ends_well(QProcess& writer)
    {
        if (!writer.waitForFinished(60000)) {
            return ::testing::AssertionFailure() << "the writer is still running after a minute";
        }
        if (writer.exitStatus() != QProcess::NormalExit || writer.exitCode() != 0) {
            return ::testing::AssertionFailure() << "the writer ended with " << writer.exitCode() << ": "
                                                 << writer.readAllStandardError().toStdString();
        }
        return ::testing::AssertionSuccess();
    }

    QTemporaryDir temp_;
    QString config_;
    LessonCatalogue catalogue_;
    QSettingsStore store_;
    int alias_count_ = 0;
};

// --- Two programs saving at the same moment ---------------------------------

struct Racer {
    std::u16string_view suffix;
    std::int16_t lesson;
};

struct RaceCase {
    const char* name;
    Racer first, second;
};

// The race runs in memory where the machine has a memory file system: there
// saves take a fraction of a millisecond and the writers overlap often, where
// on a disk each save waits for its syncs.
QString race_parent()
{
    const QFileInfo memory(QStringLiteral("/dev/shm"));
    return memory.isDir() && memory.isWritable() ? memory.filePath() : QDir::tempPath();
}

const RaceCase race_cases[] = {
    {"different lessons", {u"je", 3}, {u"je", 4}},
    {"one lesson in both directions", {u"je", 3}, {u"ej", 3}},
};

class TwoProgramsSaving : public StoreProcessesTest {
protected:
    // Starts two writers at one moment, a few times over, and checks after
    // each round that both records hold their writer's newest five scores and
    // that nothing else has changed.
    void race(const RaceCase& c, const QStringList& options)
    {
        constexpr int rounds = 3;
        constexpr long saves = 200;
        QTemporaryDir race_dir(race_parent() + QStringLiteral("/soramina-race-XXXXXX"));
        ASSERT_TRUE(race_dir.isValid());
        use_config_folder(race_dir.filePath(QStringLiteral("config")));
        save_bystanders();
        const Snapshot before = read_back();

        for (int round = 0; round < rounds; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            const QString go = race_dir.filePath(QStringLiteral("go%1").arg(round));
            const long first = round * saves;
            const Racer* racers[2] = {&c.first, &c.second};
            std::unique_ptr<QProcess> writers[2];
            for (int w = 0; w < 2; ++w) {
                writers[w] = start_writer(options + QStringList{QStringLiteral("race"), config_, qs(racers[w]->suffix),
                                                                QString::number(racers[w]->lesson),
                                                                QString::number(first), QString::number(saves), go});
            }
            for (auto& writer : writers) {
                ASSERT_TRUE(prints(*writer, "ready"));
            }
            ASSERT_TRUE(QFile(go).open(QIODevice::WriteOnly));
            for (auto& writer : writers) {
                EXPECT_TRUE(ends_well(*writer));
            }

            Snapshot after = read_back();
            EXPECT_EQ(after.status, QSettings::NoError);
            for (const Racer* racer : racers) {
                const std::string key = record_key(racer->suffix, racer->lesson);
                EXPECT_EQ(after.values[key], utf8(record_after(first, first + saves - 1, u""))) << key;
                after.values.erase(key);
            }
            EXPECT_EQ(after.values, before.values);
        }
    }
};

TEST_F(TwoProgramsSaving, AtOnceKeepEveryScore)
{
    for (const RaceCase& c : race_cases) {
        SCOPED_TRACE(c.name);
        race(c, {});
    }
}

// Where the file system's clock ticks coarsely, most saves of the two carry
// the same modification time.
TEST_F(TwoProgramsSaving, AtOnceOnAWholeSecondClockKeepEveryScore)
{
    for (const RaceCase& c : race_cases) {
        SCOPED_TRACE(c.name);
        race(c, {QStringLiteral("--whole-second-clock")});
    }
}

// --- A save behind the back of a program that reads -------------------------

// A program reads its record, another saves a record of its own, and only then
// does the first save what it made of its read: the file it replaces must be the
// one on the disk now, not the one it read.
TEST_F(StoreProcessesTest, ASaveLandingWhileAnotherProgramReadsSurvivesThatProgramsNextSave)
{
    save_bystanders();
    const std::u16string record_3 = record_after(0, 4, u"");
    const std::u16string record_4 = record_after(10, 14, u"");
    save_here(u"rec_je", u"pr03", record_3);
    save_here(u"rec_je", u"pr04", record_4);
    const Snapshot before = read_back();

    const QString go = temp_.filePath(QStringLiteral("go"));
    auto writer = start_writer({QStringLiteral("--pause-after-first-read"), go, QStringLiteral("once"), config_,
                                QStringLiteral("je"), QStringLiteral("3"), QStringLiteral("5")});
    ASSERT_TRUE(prints(*writer, "paused"));
    // A full record for a full record: the file keeps its size.
    save_score_here(4, u"je", score(15));
    ASSERT_TRUE(QFile(go).open(QIODevice::WriteOnly));
    ASSERT_TRUE(ends_well(*writer));

    Snapshot expected = before;
    expected.values[record_key(u"je", 4)] = utf8(record_after(15, 15, record_4));  // the save behind its back
    expected.values[record_key(u"je", 3)] = utf8(record_after(5, 5, record_3));    // the reader's own
    const Snapshot after = read_back();
    EXPECT_EQ(after.status, QSettings::NoError);
    EXPECT_EQ(after.values, expected.values);
}

// --- A program killed while it saves ----------------------------------------

TEST_F(StoreProcessesTest, AProgramKilledWhileSavingLeavesAWholeFileThatTakesTheNextSave)
{
    // Foreign records of 100 KB make every save rewrite a large file, so that
    // the kills land inside writes.
    for (const char16_t* name : {u"big1", u"big2", u"big3"}) {
        std::u16string value;
        for (int i = 0; value.size() < 100000; ++i) {
            value += u"note " + std::u16string(name) + u" " + QString::number(i).toStdU16String() + u";";
        }
        save_here(u"notes", name, value);
    }
    save_bystanders();
    constexpr std::int16_t lesson = 5;
    const std::string writer_key = record_key(u"je", lesson);
    for (long i = 0; i < 3; ++i) {
        save_score_here(lesson, u"je", score(i));
    }
    long next = 3;

    Snapshot before = read_back();
    std::u16string record = record_after(0, 2, u"");
    ASSERT_EQ(before.values[writer_key], utf8(record));
    before.values.erase(writer_key);

    constexpr int attempts = 20;
    constexpr long most_saves = 3000;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const int delay_ms = attempt * 5 % 31;
        SCOPED_TRACE("attempt " + std::to_string(attempt) + ", killed " + std::to_string(delay_ms) +
                     " ms after its first save");
        const long first = next;
        auto writer = start_writer({QStringLiteral("loop"), config_, QStringLiteral("je"), QString::number(lesson),
                                    QString::number(first), QString::number(most_saves)});
        ASSERT_TRUE(prints(*writer, "saved"));
        std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
        writer->kill();
        ASSERT_TRUE(writer->waitForFinished(10000));

        Snapshot after = read_back();
        ASSERT_EQ(after.status, QSettings::NoError);
        const std::u16string held = QString::fromStdString(after.values[writer_key]).toStdU16String();
        after.values.erase(writer_key);
        EXPECT_EQ(after.values, before.values) << "a record the writer never touched has changed";

        // The record is what one completed save made: the first one at least,
        // since the writer said so, and at most the last it could have made.
        long saved = first;
        std::u16string candidate = record_after(first, first, record);
        while (candidate != held && saved < first + most_saves - 1) {
            ++saved;
            candidate = record_after(saved, saved, candidate);
        }
        ASSERT_EQ(utf8(held), utf8(candidate)) << "no save of the writer made this from \"" << utf8(record) << "\"";

        // Locks the killed writer held must not hold up the next save.
        next = saved + 1;
        within_seconds(20, "the save after the kill", [&] { save_score_here(lesson, u"je", score(next)); });
        record = record_after(next, next, held);
        ++next;
        Snapshot saved_here = read_back();
        EXPECT_EQ(saved_here.values[writer_key], utf8(record)) << "the save after the kill";
        saved_here.values.erase(writer_key);
        EXPECT_EQ(saved_here.values, before.values);
    }
}

// A program killed between creating a lock file and writing its process id into
// it leaves the file empty, so nothing tells that its owner is gone.
TEST_F(StoreProcessesTest, LockFilesLeftEmptyByAKilledProgramDoNotHoldUpTheNextSave)
{
    save_bystanders();
    save_here(u"rec_je", u"pr02", u" 85:");
    const Snapshot before = read_back();
    const QStringList lock_files = {QStringLiteral(".lock"), QStringLiteral(".turn")};
    for (const QString& suffix : lock_files) {
        QFile lock(config_ + u'/' + ini_name + suffix);
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    }

    within_seconds(20, "the save after the empty lock files", [&] { save_score_here(2, u"je", 60); });

    Snapshot expected = before;
    expected.values[record_key(u"je", 2)] = " 60: 85:";
    EXPECT_EQ(read_back().values, expected.values);
}

// A kill at the wrong moment leaves two lock files empty: the turn, made by a
// program killed before it wrote its process id into it, and the helper lock
// QLockFile makes beside it to take an abandoned lock over, made by the next
// program, killed in its turn. Neither may stop a save for longer than the
// store's own stale time: the next save still goes through.
TEST_F(StoreProcessesTest, LockFilesLeftByProgramsKilledWhileTakingTheTurnDoNotStopTheNextSave)
{
    save_bystanders();
    save_here(u"rec_je", u"pr02", u" 85:");
    const Snapshot before = read_back();
    const QString turn = config_ + u'/' + ini_name + QStringLiteral(".turn");
    for (const QString& made : {turn, turn + QStringLiteral(".rmlock")}) {
        SCOPED_TRACE(made.toStdString());
        auto writer = start_writer({QStringLiteral("--stop-after-creating"), QFileInfo(made).fileName(),
                                    QStringLiteral("set"), config_, QStringLiteral("rec_je"), QStringLiteral("pr02"),
                                    QStringLiteral(" 60: 85:")});
        ASSERT_TRUE(prints(*writer, "stopped"));
        ASSERT_EQ(::kill(static_cast<pid_t>(writer->processId()), SIGKILL), 0);
        ASSERT_TRUE(writer->waitForFinished(10000));
        ASSERT_EQ(writer->exitStatus(), QProcess::CrashExit);
    }
    for (const QString& left : {turn, turn + QStringLiteral(".rmlock")}) {
        ASSERT_TRUE(QFileInfo::exists(left)) << left.toStdString();
        ASSERT_EQ(QFileInfo(left).size(), 0) << left.toStdString();
    }

    auto writer = start_writer({QStringLiteral("set"), config_, QStringLiteral("rec_je"), QStringLiteral("pr02"),
                                QStringLiteral(" 70: 85:")});
    ASSERT_TRUE(prints(*writer, "saved"));
    ASSERT_TRUE(ends_well(*writer));
    Snapshot expected = before;
    expected.values[record_key(u"je", 2)] = " 70: 85:";
    EXPECT_EQ(read_back().values, expected.values);
}

// QSettings' lock file left by a program of an earlier version that died in the middle
// of a save: no live program holds it, so the save removes it at once, however fresh it
// looks. Here something keeps touching it (a backup or sync tool, say), so that it never
// grows old enough for a takeover by age: the save must not wait for that.
TEST_F(StoreProcessesTest, ALockNoLiveProgramHoldsIsRemovedHoweverFreshItLooks)
{
    save_bystanders();
    save_here(u"rec_je", u"pr02", u" 85:");
    const Snapshot before = read_back();
    const QByteArray lock = QFile::encodeName(config_ + u'/' + ini_name + QStringLiteral(".lock"));
    {
        QFile empty(QFile::decodeName(lock));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    std::atomic<bool> stop = false;
    std::atomic<bool> touching = true;
    std::thread toucher([&] {
        for (int i = 0; i < 200 && !stop; ++i) {
            ::utimensat(AT_FDCWD, lock.constData(), nullptr, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        touching = false;
    });

    within_seconds(30, "the save behind the lock that looks fresh", [&] { save_score_here(2, u"je", 60); });
    const bool still_touching = touching;
    stop = true;
    toucher.join();

    EXPECT_TRUE(still_touching) << "the save waited until the lock file was left alone";
    Snapshot expected = before;
    expected.values[record_key(u"je", 2)] = " 60: 85:";
    EXPECT_EQ(read_back().values, expected.values);
}

// --- A lock that is never given back ----------------------------------------

struct LockObstacle {
    const char* name;
    const char* lock_suffix;  // after the settings file's name
    bool folder;              // a folder at the lock's path, else a stopped program holding the lock
};

const LockObstacle lock_obstacles[] = {
    {"the turn held by a stopped program", ".turn", false},
    {"QSettings' lock held by a stopped program", ".lock", false},
    {"a folder where QSettings' lock goes", ".lock", true},
    {"a folder where the turn goes", ".turn", true},
};

// A program stopped while it holds a lock, or a lock path that is a folder,
// must not keep a save waiting for ever: the save fails within seconds like
// any failed write, losing only its own score, and once the obstacle is gone
// saves work again.
TEST_F(StoreProcessesTest, ASaveThatCannotGetTheLockFailsAndKeepsEveryRecord)
{
    int case_no = 0;
    for (const LockObstacle& obstacle : lock_obstacles) {
        SCOPED_TRACE(obstacle.name);
        use_config_folder(temp_.filePath(QStringLiteral("obstacle%1/config").arg(++case_no)));
        save_bystanders();
        save_here(u"rec_je", u"pr02", u" 85:");
        const Snapshot before = read_back();

        const QString lock_path = config_ + u'/' + ini_name + QLatin1String(obstacle.lock_suffix);
        std::unique_ptr<QProcess> holder;
        if (obstacle.folder) {
            ASSERT_TRUE(QDir().mkpath(lock_path));
        } else {
            holder = start_writer({QStringLiteral("hold"), lock_path});
            ASSERT_TRUE(prints(*holder, "held"));
            ASSERT_EQ(::kill(static_cast<pid_t>(holder->processId()), SIGSTOP), 0);
        }

        // The save and a read through the same QSettings path, as the menu
        // does next: the lost score must not linger in this process either.
        const QString alias = fresh_alias();
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, alias);
        within_seconds(20, "the save behind the lock",
                       [&] { save_score(store_, catalogue_.product_info, 2, u"je", 60); });
        EXPECT_EQ(utf8(store_.get_setting(app, u"rec_je", u"pr02")), " 85:");
        EXPECT_EQ(read_back().values, before.values);

        if (obstacle.folder) {
            ASSERT_TRUE(QDir(lock_path).removeRecursively());
        } else {
            ::kill(static_cast<pid_t>(holder->processId()), SIGCONT);
            holder->kill();
            ASSERT_TRUE(holder->waitForFinished(10000));
        }
        within_seconds(20, "the save after the obstacle went", [&] { save_score_here(2, u"je", 70); });
        Snapshot expected = before;
        expected.values[record_key(u"je", 2)] = " 70: 85:";
        EXPECT_EQ(read_back().values, expected.values);
    }
}

// --- A lock that keeps changing hands ------------------------------------------

// Other programs that keep taking the turn one after another never leave it free
// for long, yet none of them is stuck: the save waits for as long as that goes
// on, beyond the wait for a lock that stands still, and then saves.
TEST_F(StoreProcessesTest, ASaveWaitsForALockThatKeepsChangingHands)
{
    save_bystanders();
    save_here(u"rec_je", u"pr02", u" 85:");
    const Snapshot before = read_back();
    constexpr int handing_over_ms = QSettingsStore::lock_wait_ms + 2000;
    auto holders = start_writer({QStringLiteral("hand-over"), config_ + u'/' + ini_name + QStringLiteral(".turn"),
                                 QString::number(handing_over_ms)});
    ASSERT_TRUE(prints(*holders, "held"));

    const auto start = std::chrono::steady_clock::now();
    within_seconds(30, "the save behind the lock changing hands", [&] { save_score_here(2, u"je", 60); });
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(prints(*holders, "given back"));
    ASSERT_TRUE(ends_well(*holders));

    // It really waited behind the holders, past the wait for a stuck lock.
    EXPECT_GE(waited, std::chrono::milliseconds(QSettingsStore::lock_wait_ms + 1000));
    Snapshot expected = before;
    expected.values[record_key(u"je", 2)] = " 60: 85:";
    EXPECT_EQ(read_back().values, expected.values);
}

// --- What reaches the disk, and in which order ---------------------------------

// What a save did to the disk, as the preloaded disk_shim saw it.
struct DiskLog {
    std::vector<std::string> lines;
    std::string said;  // the writer's stderr
    bool saved = false;
};

class DiskOrder : public StoreProcessesTest {
protected:
    // Saves value at rec_je/pr07 from a store_writer that has disk_shim between it
    // and the config folder; damage, when given, is the text whose writes it damages.
    DiskLog save_watched(const QString& value, const QString& damage = {})
    {
        const QString folder = QFileInfo(config_).canonicalFilePath();
        const QString log = temp_.filePath(QStringLiteral("disk%1.log").arg(++logs_));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(DISK_SHIM_PATH));
        environment.insert(QStringLiteral("SORAMINA_DISK_FOLDER"), folder);
        environment.insert(QStringLiteral("SORAMINA_DISK_LOG"), log);
        if (!damage.isEmpty()) {
            environment.insert(QStringLiteral("SORAMINA_DISK_DAMAGE"), damage);
        }
#ifdef SORAMINA_SANITIZED_BUILD
        // The shim comes before the sanitizer's runtime in the list of libraries.
        environment.insert(QStringLiteral("ASAN_OPTIONS"), environment.value(QStringLiteral("ASAN_OPTIONS")) +
                                                               QStringLiteral(":verify_asan_link_order=0"));
#endif
        auto writer =
            start_writer({QStringLiteral("set"), config_, QStringLiteral("rec_je"), QStringLiteral("pr07"), value},
                         environment);
        DiskLog result;
        EXPECT_TRUE(writer->waitForFinished(30000));
        const QByteArray printed = writer->readAllStandardOutput().trimmed();
        result.saved = printed == "saved";
        result.said = writer->readAllStandardError().toStdString();
        QFile file(log);
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n')) {
                if (!line.isEmpty()) {
                    result.lines.push_back(line.toStdString());
                }
            }
        }
        return result;
    }

    int logs_ = 0;
};

// A power cut can come at any moment. The file put in the settings file's place must
// have its data on the disk before the rename (else the renamed file can come back
// empty: every record lost), and the folder must be synced after it (else the old
// file can come back, and the pupil's new score with it is lost).
TEST_F(DiskOrder, TheNewFileIsSyncedBeforeItTakesTheOldOnesPlaceAndTheFolderAfter)
{
    const QString ini = QFileInfo(config_).canonicalFilePath() + u'/' + ini_name;
    for (const bool file_there : {true, false}) {
        SCOPED_TRACE(file_there ? "over an old file" : "the first save");
        if (file_there) {
            save_here(u"rec_je", u"pr07", u" 85:");
        } else {
            QFile::remove(ini);
        }
        const DiskLog log = save_watched(QStringLiteral(" 60: 85:"));
        ASSERT_TRUE(log.saved) << log.said;

        const std::string renamed = " " + ini.toStdString();
        const auto rename = std::find_if(log.lines.begin(), log.lines.end(), [&](const std::string& line) {
            return line.rfind("rename ", 0) == 0 && line.size() > renamed.size() &&
                   line.compare(line.size() - renamed.size(), renamed.size(), renamed) == 0;
        });
        ASSERT_NE(rename, log.lines.end()) << "no file was renamed onto the settings file";
        const std::string inode = rename->substr(7, rename->size() - 7 - renamed.size());

        // After the new file's last write, a sync of it (or of everything) before the rename.
        bool written = false, synced = false;
        for (auto line = log.lines.begin(); line != rename; ++line) {
            if (*line == "write " + inode) {
                written = true;
                synced = false;
            } else if (*line == "sync " + inode || *line == "sync-all") {
                synced = true;
            }
        }
        EXPECT_TRUE(written) << "the renamed file was never written";
        EXPECT_TRUE(synced) << "the new file's data was not synced before the rename";
        const std::string folder_sync = "sync-folder " + QFileInfo(config_).canonicalFilePath().toStdString();
        EXPECT_TRUE(std::any_of(rename, log.lines.end(), [&](const std::string& line) {
            return line == folder_sync || line == "sync-all";
        })) << "the folder was not synced after the rename";
        EXPECT_EQ(utf8(store_.get_setting(app, u"rec_je", u"pr07")), " 60: 85:");
    }
}

// A disk or driver that damages what it is given while reporting success: the save
// reads the new file back before it puts it in place, and finding it damaged leaves
// the old file as it was and says the score was not saved.
TEST_F(DiskOrder, ADamagedNewFileNeverTakesTheOldOnesPlace)
{
    const QString ini = config_ + u'/' + ini_name;
    save_bystanders();
    save_here(u"rec_je", u"pr07", u" 85:");
    const QByteArray before = [&] {
        QFile file(ini);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    const DiskLog log = save_watched(QStringLiteral(" 61: 85:"), QStringLiteral("61:"));
    EXPECT_FALSE(log.saved);
    EXPECT_NE(log.said.find("点数を保存できませんでした: " + ini.toStdString() + ": " + std::strerror(EIO)),
              std::string::npos)
        << log.said;
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), before.toStdString());
    EXPECT_EQ(QDir(config_).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".new")), QStringList{})
        << "the damaged new file was left behind";

    // On a sound disk the same save goes through.
    const DiskLog sound = save_watched(QStringLiteral(" 61: 85:"));
    EXPECT_TRUE(sound.saved) << sound.said;
    EXPECT_EQ(utf8(store_.get_setting(app, u"rec_je", u"pr07")), " 61: 85:");
}

// --- A disk too full for the new file -----------------------------------------

QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

struct FileState {
    QByteArray bytes;
    timespec modified{};
    ino_t inode = 0;
    bool operator==(const FileState& other) const
    {
        return bytes == other.bytes && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec && inode == other.inode;
    }
};

FileState state_of(const QString& path)
{
    struct stat status {};
    ::stat(QFile::encodeName(path).constData(), &status);
    return {file_bytes(path), status.st_mtim, status.st_ino};
}

// A teacher's file: a comment, records of both directions, notes of her own, CRLF
// line ends; some 5 KB, as a file in use for a year is.
QByteArray teachers_file()
{
    QByteArray file = "; 1年3組 出席番号12\r\n[rec_je]\r\n";
    for (int lesson = 1; lesson <= 16; ++lesson) {
        file += "pr" + QByteArray::number(lesson).rightJustified(2, '0') + "=\"" +
                (lesson == 7 ? QByteArray(" 85:") : QByteArray("  5:100: 85: 90: 70:")) + "\"\r\n";
    }
    file += "\r\n[rec_ej]\r\npr01=\" 70:\"\r\n\r\n[notes]\r\n";
    for (int i = 0; file.size() < 5400; ++i) {
        file += "n" + QByteArray::number(i) + "=\"先生のメモ " + QByteArray::number(i) + "\"\r\n";
    }
    return file;
}

// Files this process may write grow no further than the limit: the new file is cut
// short as on a full disk. The old file must stay as it was, byte for byte, and no
// later read may write anything.
TEST_F(StoreProcessesTest, ASaveCutShortByAFullDiskLeavesTheOldFileByteForByte)
{
    const QString ini = config_ + u'/' + ini_name;
    const QByteArray before = teachers_file();
    const qint64 new_size = before.size() + 4;  // " 60:" in front of lesson 7's " 85:"
    struct Case {
        const char* name;
        qint64 limit;
    };
    const Case cases[] = {
        {"one byte short", new_size - 1},
        {"cut after 2 KB", 2048},
        {"nothing can be written", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            QFile file(ini);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(before), before.size());
        }
        const FileState old = state_of(ini);

        auto writer = start_writer({QStringLiteral("--file-size-limit"), QString::number(c.limit),
                                    QStringLiteral("once"), config_, QStringLiteral("je"), QStringLiteral("7"),
                                    QStringLiteral("60")});
        ASSERT_TRUE(prints(*writer, "not saved"));
        ASSERT_TRUE(ends_well(*writer));
        const QString said = QString::fromUtf8(writer->readAllStandardError());
        EXPECT_TRUE(said.contains(QStringLiteral("点数を保存できませんでした: ") + ini + QStringLiteral(": ") +
                                  QString::fromLocal8Bit(std::strerror(EFBIG))))
            << said.toStdString();
        EXPECT_TRUE(state_of(ini) == old) << "the file changed";
        EXPECT_EQ(QDir(config_).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".new")), QStringList{})
            << "the cut-short new file was left behind";

        // Later reads, in another program and in this one, find the old record and
        // write nothing.
        auto reader = start_writer({QStringLiteral("read"), config_, QStringLiteral("rec_je"), QStringLiteral("pr07")});
        ASSERT_TRUE(prints(*reader, "[ 85:]"));
        ASSERT_TRUE(ends_well(*reader));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config_);
        EXPECT_EQ(utf8(store_.get_setting(app, u"rec_je", u"pr07")), " 85:");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_TRUE(state_of(ini) == old) << "a read rewrote the file";
    }

    // With room again the save goes through, changing that one line only.
    auto writer = start_writer({QStringLiteral("once"), config_, QStringLiteral("je"), QStringLiteral("7"),
                                QStringLiteral("60")});
    ASSERT_TRUE(prints(*writer, "saved"));
    ASSERT_TRUE(ends_well(*writer));
    QByteArray expected = before;
    expected.replace("pr07=\" 85:\"", "pr07=\" 60: 85:\"");
    EXPECT_EQ(file_bytes(ini).toStdString(), expected.toStdString());
}

// --- Files and folders that are not the user's own ----------------------------

// Runs program as the account nobody, as another user of the machine would, and
// waits for it to end; false when it did not end well.
::testing::AssertionResult as_nobody(const QStringList& command)
{
    QProcess other;
    other.start(QStringLiteral("setpriv"),
                QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                            QStringLiteral("--clear-groups"), QStringLiteral("--")} +
                    command);
    if (!other.waitForFinished(10000) || other.exitStatus() != QProcess::NormalExit || other.exitCode() != 0) {
        other.kill();
        other.waitForFinished(1000);
        return ::testing::AssertionFailure() << command.join(u' ').toStdString()
                                             << " as nobody failed: " << other.readAllStandardError().toStdString();
    }
    return ::testing::AssertionSuccess();
}

struct Owned {
    QByteArray bytes;
    uid_t owner = 0;
    ino_t inode = 0;
    bool operator==(const Owned& other) const
    {
        return bytes == other.bytes && owner == other.owner && inode == other.inode;
    }
};

Owned owned(const QString& path)
{
    struct stat status {};
    ::stat(QFile::encodeName(path).constData(), &status);
    QFile file(path);
    return {file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)"), status.st_uid, status.st_ino};
}

// A link the user made to a settings file kept elsewhere (a folder of dotfiles, say)
// stays a link, and the file it leads to takes the save.
TEST_F(StoreProcessesTest, ALinkOfTheUsersOwnStaysALinkAndItsTargetIsSaved)
{
    const QString elsewhere = temp_.filePath(QStringLiteral("dotfiles"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString target = elsewhere + QStringLiteral("/soramina.ini");
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write("[rec_je]\npr01=\" 70:\"\n"), 21);
    }
    const QString link = config_ + u'/' + ini_name;
    ASSERT_TRUE(QFile::link(target, link));
    auto writer = start_writer({QStringLiteral("set"), config_, QStringLiteral("rec_je"), QStringLiteral("pr02"),
                                QStringLiteral(" 80:")});
    ASSERT_TRUE(prints(*writer, "saved"));
    ASSERT_TRUE(ends_well(*writer));
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
    EXPECT_EQ(file_bytes(target).toStdString(), "[rec_je]\npr01=\" 70:\"\npr02=\" 80:\"\n");
}

class OtherUsersTest : public StoreProcessesTest {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "needs root: another user (nobody) plants the files";
        }
        StoreProcessesTest::SetUp();
        const passwd* nobody = ::getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        nobody_ = nobody->pw_uid;
        // The account nobody reaches the test's folders.
        ASSERT_EQ(::chmod(QFile::encodeName(temp_.path()).constData(), 0755), 0);
    }

    // A folder of the test's with the given mode, and its owner.
    QString folder(const QString& name, mode_t mode, uid_t owner = 0)
    {
        const QString path = temp_.filePath(name);
        EXPECT_TRUE(QDir().mkpath(path));
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        EXPECT_EQ(::chown(QFile::encodeName(path).constData(), owner, static_cast<gid_t>(-1)), 0);
        return path;
    }

    // Root's save of a score into the settings file in config, through a program
    // of its own; what it printed.
    QByteArray root_saves(const QString& config, QString* said = nullptr, const QString& value = QStringLiteral(" 80:"))
    {
        auto writer =
            start_writer({QStringLiteral("set"), config, QStringLiteral("rec_je"), QStringLiteral("pr08"), value});
        EXPECT_TRUE(writer->waitForFinished(20000));
        if (said != nullptr) {
            *said = QString::fromUtf8(writer->readAllStandardError());
        }
        return writer->readAllStandardOutput().trimmed();
    }

    uid_t nobody_ = 0;
};

// Another user plants the settings file as a link to a file only root may write,
// in a shared folder that anyone may write, with or without the sticky bit. Root's
// next save must leave the link's target alone, and the link too, and say that it
// did not save.
TEST_F(OtherUsersTest, ALinkPlantedByAnotherUserIsNotFollowed)
{
    const QString target = folder(QStringLiteral("private"), 0755) + QStringLiteral("/target.conf");
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write("secret=unchanged\n"), 17);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0600), 0);
    const Owned target_before = owned(target);

    struct Case {
        const char* name;
        mode_t mode;
        const char* said;
    };
    const Case cases[] = {
        {"a folder anyone may write", 0777, "ほかのユーザーも書き込めます"},
        {"a sticky folder anyone may write", 01777, "ほかのユーザーが作ったリンクです"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shared = folder(QStringLiteral("shared%1").arg(++n), c.mode);
        const QString planted = shared + u'/' + ini_name;
        ASSERT_TRUE(as_nobody({QStringLiteral("ln"), QStringLiteral("-s"), target, planted}));

        QString said;
        EXPECT_EQ(root_saves(shared, &said), "not saved");
        EXPECT_TRUE(said.contains(QStringLiteral("点数を保存できませんでした: ") + planted) &&
                    said.contains(QString::fromUtf8(c.said)))
            << said.toStdString();
        EXPECT_TRUE(owned(target) == target_before) << "the link's target was rewritten";
        EXPECT_EQ(QFileInfo(planted).symLinkTarget(), target) << "the planted link was replaced";
    }
}

// A sticky shared folder is accepted where the file in it is root's own: others
// may add names to such a folder but never replace or remove one of root's.
TEST_F(OtherUsersTest, AFileOfOnesOwnInAStickySharedFolderIsSaved)
{
    const QString shared = folder(QStringLiteral("sticky"), 01777);
    EXPECT_EQ(root_saves(shared), "saved");
    EXPECT_EQ(root_saves(shared, nullptr, QStringLiteral(" 90: 80:")), "saved");
    const Owned after = owned(shared + u'/' + ini_name);
    EXPECT_EQ(after.owner, 0u);
    EXPECT_TRUE(after.bytes.contains("pr08=\" 90: 80:\"")) << after.bytes.toStdString();
}

// Root saving into a pupil's settings (run with the pupil's HOME, say) must not
// hand the pupil's file to root, after which the pupil could no longer save: the
// save refuses and the file stays the pupil's, as it was.
TEST_F(OtherUsersTest, RootDoesNotSaveIntoAPupilsFile)
{
    struct Case {
        const char* name;
        bool pupils_folder;  // else root's folder, holding a file of the pupil's
        const char* said;
    };
    const Case cases[] = {
        {"in the pupil's own folder", true, "ほかのユーザーのものです"},
        {"a file of the pupil's in root's folder", false, "ほかのユーザーのファイルです"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString config = folder(QStringLiteral("pupil%1").arg(++n), 0755, c.pupils_folder ? nobody_ : 0);
        const QString ini = config + u'/' + ini_name;
        {
            QFile file(ini);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write("[rec_je]\npr01=\" 70:\"\n"), 21);
        }
        ASSERT_EQ(::chown(QFile::encodeName(ini).constData(), nobody_, static_cast<gid_t>(-1)), 0);
        const Owned before = owned(ini);

        QString said;
        EXPECT_EQ(root_saves(config, &said), "not saved");
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.said))) << said.toStdString();
        EXPECT_TRUE(owned(ini) == before) << "the pupil's file changed, or changed hands";
        if (c.pupils_folder) {
            // The pupil's own next save still works.
            auto pupil = start_writer({QStringLiteral("--as-user"), QStringLiteral("nobody"), QStringLiteral("set"),
                                       config, QStringLiteral("rec_je"), QStringLiteral("pr01"),
                                       QStringLiteral(" 60: 70:")});
            EXPECT_TRUE(prints(*pupil, "saved"));
            EXPECT_TRUE(ends_well(*pupil));
            EXPECT_EQ(owned(ini).owner, nobody_);
        }
    }
}

// Reads follow the rules saves follow: records another user planted (a link to a
// file of theirs, or a file of theirs in a shared folder) are never shown, the read
// gives nothing and says why on stderr, once however many records the menu reads.
// A link root made in the same shared folder is read.
TEST_F(OtherUsersTest, RecordsAnotherUserPlantedAreNotRead)
{
    const QByteArray planted_records = "[rec_je]\npr08=\" 99: 99:\"\n[rec_ej]\npr01=\" 99:\"\n";
    const QString attackers = folder(QStringLiteral("attackers"), 0755, nobody_) + QStringLiteral("/records.ini");
    ASSERT_TRUE(as_nobody({QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("printf '%s' \"$1\" >\"$2\""),
                           QStringLiteral("sh"), QString::fromUtf8(planted_records), attackers}));
    const QString roots = folder(QStringLiteral("dotfiles"), 0755) + QStringLiteral("/soramina.ini");
    {
        QFile file(roots);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write("[rec_je]\npr08=\" 70:\"\n"), 21);
    }

    enum class Made { link_by_nobody, file_by_nobody, link_by_root };
    struct Case {
        const char* name;
        mode_t mode;
        Made made;
        std::u16string_view read;  // rec_je/pr08
        const char* said;          // the reason given, or nothing said when empty
    };
    const Case cases[] = {
        {"another's link in a folder anyone may write", 0777, Made::link_by_nobody, u"",
         "ほかのユーザーも書き込めます"},
        {"another's link in a sticky folder", 01777, Made::link_by_nobody, u"", "ほかのユーザーが作ったリンクです"},
        {"another's file in a sticky folder", 01777, Made::file_by_nobody, u"", "ほかのユーザーのファイルです"},
        {"root's own link in a sticky folder", 01777, Made::link_by_root, u" 70:", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shared = folder(QStringLiteral("reading%1").arg(++n), c.mode);
        const QString ini = shared + u'/' + ini_name;
        switch (c.made) {
        case Made::link_by_nobody:
            ASSERT_TRUE(as_nobody({QStringLiteral("ln"), QStringLiteral("-s"), attackers, ini}));
            break;
        case Made::file_by_nobody: ASSERT_TRUE(as_nobody({QStringLiteral("cp"), attackers, ini})); break;
        case Made::link_by_root: ASSERT_TRUE(QFile::link(roots, ini)); break;
        }

        std::FILE* report = std::tmpfile();
        ASSERT_NE(report, nullptr);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, shared);
        QSettingsStore store(report);
        EXPECT_EQ(utf8(store.get_setting(app, u"rec_je", u"pr08")), utf8(c.read));
        EXPECT_EQ(utf8(store.get_setting(app, u"rec_ej", u"pr01")), "");
        std::rewind(report);
        char line[1024];
        std::string said;
        while (std::fgets(line, sizeof line, report) != nullptr) {
            said += line;
        }
        std::fclose(report);
        const std::string expected =
            *c.said == '\0' ? std::string()
                            : "soramina: 得点記録を読みませんでした: " + QFile::encodeName(ini).toStdString() + ": ";
        EXPECT_EQ(said.substr(0, expected.size()), expected) << said;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), *c.said == '\0' ? 0 : 1) << said;
    }

    // Any other reader than root takes only a file of its own, even in its own folder.
    const QString pupils = folder(QStringLiteral("pupil_reads"), 0755, nobody_);
    ASSERT_TRUE(QFile::copy(roots, pupils + u'/' + ini_name));
    auto pupil = start_writer({QStringLiteral("--as-user"), QStringLiteral("nobody"), QStringLiteral("read"), pupils,
                               QStringLiteral("rec_je"), QStringLiteral("pr08")});
    ASSERT_TRUE(pupil->waitForFinished(20000));
    EXPECT_EQ(pupil->readAllStandardOutput().trimmed().toStdString(), "[]");
    const QString pupil_said = QString::fromUtf8(pupil->readAllStandardError());
    EXPECT_TRUE(pupil_said.contains(QStringLiteral("得点記録を読みませんでした: ") + pupils) &&
                pupil_said.contains(QStringLiteral("ほかのユーザーのファイルです")))
        << pupil_said.toStdString();
}

// With neither HOME nor XDG_CONFIG_HOME set, Qt puts the file under "/", which a
// pupil cannot write: the store takes the home folder from the password database.
// A relative XDG_CONFIG_HOME, which Qt takes relative to the current folder, is
// not used.
TEST(StoreFile, WithoutHomeItIsInTheAccountsHomeFolder)
{
    const passwd* account = ::getpwuid(::getuid());
    ASSERT_NE(account, nullptr);
    const QString from_database = QDir::cleanPath(QFile::decodeName(account->pw_dir)) +
                                  QStringLiteral("/.config/kavora_vexotazu.ini");
    struct Case {
        const char* name;
        QStringList unset;
        std::map<QString, QString> set;
        QString expected;
    };
    const Case cases[] = {
        {"neither set", {QStringLiteral("HOME"), QStringLiteral("XDG_CONFIG_HOME")}, {}, from_database},
        {"both empty", {}, {{QStringLiteral("HOME"), {}}, {QStringLiteral("XDG_CONFIG_HOME"), {}}}, from_database},
        {"HOME set",
         {QStringLiteral("XDG_CONFIG_HOME")},
         {{QStringLiteral("HOME"), QStringLiteral("/tmp/pupil")}},
         QStringLiteral("/tmp/pupil/.config/kavora_vexotazu.ini")},
        {"XDG_CONFIG_HOME set",
         {QStringLiteral("HOME")},
         {{QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/tmp/cfg")}},
         QStringLiteral("/tmp/cfg/kavora_vexotazu.ini")},
        // A relative XDG_CONFIG_HOME counts as unset.
        {"XDG_CONFIG_HOME relative, HOME set",
         {},
         {{QStringLiteral("HOME"), QStringLiteral("/tmp/pupil")},
          {QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("rel/cfg")}},
         QStringLiteral("/tmp/pupil/.config/kavora_vexotazu.ini")},
        {"XDG_CONFIG_HOME relative, no HOME",
         {QStringLiteral("HOME")},
         {{QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("rel/cfg")}},
         from_database},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& name : c.unset) {
            environment.remove(name);
        }
        for (const auto& [name, value] : c.set) {
            environment.insert(name, value);
        }
        QProcess writer;
        writer.setProcessEnvironment(environment);
        writer.start(QStringLiteral(STORE_WRITER_PATH), {QStringLiteral("where")});
        ASSERT_TRUE(writer.waitForFinished(10000));
        EXPECT_EQ(QString::fromLocal8Bit(writer.readAllStandardOutput()).trimmed().toStdString(),
                  c.expected.toStdString());
    }
}

}  // namespace
}  // namespace soramina
