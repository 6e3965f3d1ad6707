// The engine alone, without Qt: a whole run of the largest lesson through the
// recording screen host, drawing the choices of one question, and building the
// menu's 16 rows from stored score records. The recording host keeps a text log of
// every opening and closing, so the run figure includes that bookkeeping too.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "engine/drill.hpp"
#include "engine/score.hpp"
#include "support/memory_settings_store.hpp"
#include "support/recording_host.hpp"
#include "support/sequence_random.hpp"

namespace soramina {
namespace {

using testing::MemorySettingsStore;
using testing::RecordingHost;
using testing::SequenceRandom;

constexpr std::int16_t largest_lesson = 5;  // 24 words

template <class Random>
struct Engine {
    Engine()
    {
        host.attach(drill);
        drill.start_up();
    }

    // What the menu does on "選択".
    void choose_lesson(std::int16_t lesson, std::int16_t direction, bool check_each)
    {
        DrillState& s = drill.state();
        s.direction = direction;
        s.check_each = check_each ? -1 : 0;
        s.lesson_no = lesson;
        host.close_screen(ScreenKind::Menu2);
        drill.start_drill();
    }

    RecordingHost host;
    MemorySettingsStore store;
    Random random;
    Drill drill{host, store, random};
};

// From "選択" on the menu to the menu again: 24 questions, one in five answered
// wrong, the results view and the stored score. Arguments: answer checking, direction.
void BM_WholeRunOfLesson5(benchmark::State& state)
{
    const bool check_each = state.range(0) != 0;
    const auto direction = static_cast<std::int16_t>(state.range(1));
    Engine<ClockSeededRandom> engine;
    std::int64_t questions = 0;
    for (auto _ : state) {
        engine.choose_lesson(largest_lesson, direction, check_each);
        for (int q = 0; engine.host.is_open(ScreenKind::Form1); ++q) {
            engine.host.answer_through(q % 5 != 2);
            ++questions;
        }
        benchmark::DoNotOptimize(engine.host.results->score);
        engine.host.to_menu(check_each);
        engine.host.events.clear();
        engine.host.asked.clear();
    }
    if (questions != state.iterations() * 24) {
        state.SkipWithError("a run did not ask all 24 questions");
    }
    state.SetItemsProcessed(questions);
}
BENCHMARK(BM_WholeRunOfLesson5)->ArgNames({"check", "dir"})->Args({0, 0})->Args({1, 1});

// The ten buttons of one question of the 24-word lesson. With the clock-seeded
// generator each call reseeds it, as the program does; the fixed sequence shows
// the drawing alone.
template <class Random>
void BM_MakeChoicesOf24Words(benchmark::State& state)
{
    Engine<Random> engine;
    engine.choose_lesson(largest_lesson, 0, false);
    DrillState& s = engine.drill.state();
    std::int16_t question = 1;
    for (auto _ : state) {
        s.question_no = question;
        question = static_cast<std::int16_t>(question % 24 + 1);
        ChoiceRecord record = engine.drill.make_choices();
        benchmark::DoNotOptimize(record);
    }
}
BENCHMARK(BM_MakeChoicesOf24Words<ClockSeededRandom>)->Name("BM_MakeChoicesOf24Words/clock_seeded");
BENCHMARK(BM_MakeChoicesOf24Words<SequenceRandom>)->Name("BM_MakeChoicesOf24Words/fixed_sequence");

// The menu's rows for one direction with five scores stored for every lesson:
// read the 16 records, then format the 16 lines.
void BM_MenuLinesWithFullHistory(benchmark::State& state)
{
    Engine<SequenceRandom> engine;
    const ProductInfo& info = engine.drill.state().catalogue.product_info;
    for (std::int16_t lesson = 1; lesson <= 16; ++lesson) {
        for (std::int16_t score : {100, 85, 60, 5, 0}) {
            save_score(engine.store, info, lesson, u"je", score);
        }
    }
    for (auto _ : state) {
        const std::vector<std::u16string> history = engine.drill.read_score_history(0);
        std::vector<std::u16string> lines = engine.drill.list_lines(history);
        benchmark::DoNotOptimize(lines);
    }
    const std::vector<std::u16string> lines = engine.drill.list_lines(engine.drill.read_score_history(0));
    if (lines.size() != 16 || lines.back().find(u"100") == std::u16string::npos) {
        state.SkipWithError("the menu rows do not show the stored records");
    }
}
BENCHMARK(BM_MenuLinesWithFullHistory);

}  // namespace
}  // namespace soramina

BENCHMARK_MAIN();
