#include <QTest>

#include "engine/speaker.hpp"
#include "screen_test_support.hpp"
#include "screens/form3.hpp"

namespace soramina::testing {
namespace {

// Records what the answer screen asks of it; "unavailable" makes it report a reason.
class FakeSpeaker final : public Speaker {
public:
    std::u16string unavailable_reason() override { return reason; }
    bool loading() override { return is_loading; }
    void speak(std::u16string_view text) override { calls.push_back(u"speak " + std::u16string(text)); }
    void stop() override { calls.push_back(u"stop"); }

    std::u16string reason;
    bool is_loading = false;
    std::vector<std::u16string> calls;
};

class SpeakTest : public ScreenTest {
protected:
    void SetUp() override
    {
        host->set_speaker(&speaker);
        start_program();
    }
    void TearDown() override { host->set_speaker(nullptr); }

    QPushButton* speak_button() const { return button(ScreenKind::Form3, "CommandSpeak"); }
    std::vector<std::u16string> spoken() const
    {
        std::vector<std::u16string> said;
        for (const std::u16string& call : speaker.calls) {
            if (call.starts_with(u"speak ")) {
                said.push_back(call.substr(6));
            }
        }
        return said;
    }
    void next()
    {
        click(button(ScreenKind::Form3, "Command1"));
        settle();
    }

    FakeSpeaker speaker;
};

using Words = std::vector<std::u16string>;

struct DirectionCase {
    const char* name;
    int lesson;
    int direction;
    std::u16string first_word;   // what is said for question 1
    std::u16string second_word;  // and for question 2
};

class SpeakDirection : public SpeakTest, public ::testing::WithParamInterface<DirectionCase> {};

// The English side is the answer in je and the prompt in ej; respellings apply in both.
TEST_P(SpeakDirection, SaysTheEnglishWordOfTheQuestion)
{
    const DirectionCase c = GetParam();
    start_lesson(c.lesson, c.direction, true);
    answer(false);
    click(speak_button());
    next();
    answer(true);
    click(speak_button());
    EXPECT_EQ(spoken(), (Words{c.first_word, c.second_word}));
}

INSTANTIATE_TEST_SUITE_P(Directions, SpeakDirection,
                         ::testing::Values(DirectionCase{"JapaneseToEnglish", 1, 0, u"bag", u"box"},
                                           DirectionCase{"EnglishToJapanese", 1, 1, u"bag", u"box"},
                                           DirectionCase{"RespeltJapaneseToEnglish", 11, 0, u"Mister", u"go"},
                                           DirectionCase{"RespeltEnglishToJapanese", 11, 1, u"Mister", u"go"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpeakTest, RetryAndReviewSayTheirOwnQuestions)
{
    start_lesson(8, 0, true);
    play("RWRWR");
    ASSERT_EQ(open_screens(), std::vector<ScreenKind>{ScreenKind::frmSeiseki});
    click(button(ScreenKind::frmSeiseki, "Command3"));  // only the wrong ones: 2 and 4
    settle();
    answer(true);
    click(speak_button());
    next();
    answer(true);
    click(speak_button());
    next();
    ASSERT_EQ(open_screens(), std::vector<ScreenKind>{ScreenKind::frmSeiseki});
    click(button(ScreenKind::frmSeiseki, "Command2"));  // the whole lesson again
    settle();
    answer(true);
    click(speak_button());
    EXPECT_EQ(spoken(), (Words{u"Japanese", u"much", u"pretty"}));
}

TEST_F(SpeakTest, KeysSpeakWithoutTakingEnterFromNext)
{
    start_lesson(1, 0, true);
    answer(true);
    ScreenWindow* form = window(ScreenKind::Form3);
    QPushButton* next_button = button(ScreenKind::Form3, "Command1");
    QPushButton* speak = speak_button();
    EXPECT_EQ(form->focusWidget(), next_button);
    EXPECT_FALSE(speak->isDefault());
    EXPECT_FALSE(speak->autoDefault());

    // The key of its own, and a click, leave the focus on "次へ".
    QTest::keyClick(form, Qt::Key_S);
    click(speak);
    EXPECT_EQ(form->focusWidget(), next_button);
    EXPECT_EQ(spoken(), (Words{u"bag", u"bag"}));

    // Tab reaches it; Enter there still moves on, and the word is cut off.
    QTest::keyClick(form, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), speak);
    QTest::keyClick(speak, Qt::Key_Space);
    EXPECT_EQ(spoken().size(), 3U);
    QTest::keyClick(speak, Qt::Key_Return);
    settle();
    EXPECT_EQ(open_screens(), std::vector<ScreenKind>{ScreenKind::Form1});
    EXPECT_EQ(s().question_no, 2);
    ASSERT_FALSE(speaker.calls.empty());
    EXPECT_EQ(speaker.calls.back(), u"stop");
}

TEST_F(SpeakTest, NextStopsTheWord)
{
    start_lesson(1, 0, true);
    answer(true);
    click(speak_button());
    next();
    EXPECT_EQ(speaker.calls, (Words{u"speak bag", u"stop"}));
    EXPECT_EQ(open_screens(), std::vector<ScreenKind>{ScreenKind::Form1});
}

// No engine or no audio device: the button is disabled and says why; the drill runs as before.
TEST_F(SpeakTest, UnavailableSpeakerDisablesTheButtonAndNothingElse)
{
    speaker.reason = u"音を出す装置が見つかりません。";
    start_lesson(8, 0, true);
    answer(true);
    QPushButton* speak = speak_button();
    EXPECT_FALSE(speak->isEnabled());
    EXPECT_EQ(speak->toolTip(), QStringLiteral("発音を聞けません：音を出す装置が見つかりません。"));
    EXPECT_EQ(speak->accessibleDescription(), speak->toolTip());
    QTest::keyClick(window(ScreenKind::Form3), Qt::Key_S);
    click(speak);
    EXPECT_TRUE(spoken().empty());
    EXPECT_EQ(window(ScreenKind::Form3)->focusWidget(), button(ScreenKind::Form3, "Command1"));
    EXPECT_EQ(open_screens(), std::vector<ScreenKind>{ScreenKind::Form3});
    next();
    play("RRWR");
    ASSERT_EQ(open_screens(), std::vector<ScreenKind>{ScreenKind::frmSeiseki});
    EXPECT_EQ(label(ScreenKind::frmSeiseki, "Label3")->text(), QStringLiteral("得点：　80 点"));
}

// Each opening asks afresh, so a speaker that stops working disables the next screen's
// button, and one that starts working enables it, whether the window is new or reused.
TEST_F(SpeakTest, EveryOpeningAsksTheSpeakerAgain)
{
    start_lesson(1, 0, true);
    answer(true);
    EXPECT_TRUE(speak_button()->isEnabled());
    EXPECT_EQ(speak_button()->toolTip(), QStringLiteral("英単語の発音を聞きます（S キー）"));
    speaker.reason = u"音声エンジンが動きません。";
    next();
    answer(true);
    EXPECT_FALSE(speak_button()->isEnabled());
    speaker.reason.clear();
    next();
    answer(true);
    EXPECT_TRUE(speak_button()->isEnabled());
    EXPECT_EQ(speak_button()->accessibleDescription(), QStringLiteral("英単語の発音を聞きます（S キー）"));
}

// An answer screen that opens while the engines load enables its button once they are up.
TEST_F(SpeakTest, ButtonWakesUpWhenTheEnginesHaveLoaded)
{
    speaker.reason = u"発音の準備をしています。";
    speaker.is_loading = true;
    start_lesson(1, 0, true);
    answer(true);
    QPushButton* speak = speak_button();
    EXPECT_FALSE(speak->isEnabled());
    speaker.reason.clear();
    speaker.is_loading = false;
    EXPECT_TRUE(QTest::qWaitFor([&] { return speak->isEnabled(); }, 5000));
    EXPECT_EQ(speak->toolTip(), QStringLiteral("英単語の発音を聞きます（S キー）"));
    EXPECT_EQ(window(ScreenKind::Form3)->focusWidget(), button(ScreenKind::Form3, "Command1"));
    click(speak);
    EXPECT_EQ(spoken(), Words{u"bag"});
}

TEST_F(SpeakTest, WithoutASpeakerTheButtonIsDisabled)
{
    host->set_speaker(nullptr);
    start_lesson(1, 0, true);
    answer(true);
    EXPECT_FALSE(speak_button()->isEnabled());
    EXPECT_FALSE(speak_button()->toolTip().isEmpty());
    next();
    EXPECT_EQ(open_screens(), std::vector<ScreenKind>{ScreenKind::Form1});
}

// The button sits in free space of the client area: inside it, and over no other control.
TEST_F(SpeakTest, ButtonOverlapsNoOtherControl)
{
    start_lesson(1, 0, true);
    answer(true);
    ScreenWindow* form = window(ScreenKind::Form3);
    QPushButton* speak = speak_button();
    EXPECT_EQ(speak->text(), QStringLiteral("発音を聞く"));
    EXPECT_TRUE(form->rect().contains(speak->geometry()));
    for (QWidget* other : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (other != speak) {
            EXPECT_FALSE(other->geometry().intersects(speak->geometry())) << other->objectName().toStdString();
        }
    }
    // The text fits its button: nothing is clipped.
    EXPECT_LE(speak->fontMetrics().horizontalAdvance(speak->text()), speak->width() - 4);
}

}  // namespace
}  // namespace soramina::testing
