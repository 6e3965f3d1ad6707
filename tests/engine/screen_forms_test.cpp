#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "engine/screen_forms.hpp"
#include "engine/screen_views.hpp"

namespace soramina {
namespace {

TEST(TabOrder, TheMenusBookChoiceComesFirstOnlyWhenThereIsOne)
{
    const std::vector<std::string_view> plain{"Command1", "Command11", "Option1", "Option2", "List1", "Check1"};
    EXPECT_EQ(tab_order(ScreenKind::Menu2), plain);
    std::vector<std::string_view> with_books{"Combo1"};
    with_books.insert(with_books.end(), plain.begin(), plain.end());
    EXPECT_EQ(tab_order(ScreenKind::Menu2, true), with_books);
    // No other screen has a choice of book to put first.
    for (ScreenKind kind : {ScreenKind::Form1, ScreenKind::Form3, ScreenKind::frmSeiseki}) {
        EXPECT_EQ(tab_order(kind, true), tab_order(kind, false)) << screen_form(kind).name;
    }
}

TEST(TabOrder, EveryStopIsAControlOfItsScreenOnce)
{
    for (ScreenKind kind : all_screen_kinds) {
        const ScreenForm& form = screen_form(kind);
        std::set<std::string_view> seen;
        for (std::string_view stop : tab_order(kind, true)) {
            EXPECT_TRUE(std::any_of(form.controls.begin(), form.controls.end(),
                                    [stop](const FormControl& control) { return control.name == stop; }))
                << form.name << " " << stop;
            EXPECT_TRUE(seen.insert(stop).second) << form.name << " " << stop;
        }
    }
}

// A caption spread with layout spaces ("正　　　　解：", "再  挑  戦") would be read out
// with a pause at every space: it is said without them.
TEST(SpokenNames, LaidOutCaptionsAreSaidWithoutTheirLayoutSpaces)
{
    int laid_out = 0;
    for (ScreenKind kind : all_screen_kinds) {
        for (const FormControl& control : screen_form(kind).controls) {
            const std::u16string_view text = control.text;
            const bool japanese = std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 0x7f; });
            const bool spread = text.find(u'\u3000') != text.npos || text.find(u"  ") != text.npos;
            if (japanese && spread) {
                ++laid_out;
                EXPECT_EQ(std::u16string(control.spoken), without_layout_spaces(text))
                    << screen_form(kind).name << " " << control.name;
            }
        }
    }
    EXPECT_GE(laid_out, 4);  // the menu's header, the answer's two captions, "再  挑  戦"
}

TEST(FormControls, NamesAreUniqueAndContainersExist)
{
    for (ScreenKind kind : all_screen_kinds) {
        const ScreenForm& form = screen_form(kind);
        EXPECT_EQ(form.kind, kind);
        std::set<std::string_view> names;
        for (const FormControl& control : form.controls) {
            EXPECT_TRUE(names.insert(control.name).second) << form.name << " " << control.name;
            if (!control.container.empty()) {
                // A container is made before what lies in it.
                EXPECT_TRUE(names.count(control.container) == 1) << form.name << " " << control.name;
            }
        }
    }
}

}  // namespace
}  // namespace soramina
