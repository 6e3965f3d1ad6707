#include <cstdio>

#include <QCoreApplication>

#include "engine/drill.hpp"
#include "platform/qsettings_store.hpp"

namespace {

// Until the windows exist, start-up reports each screen it would open.
class ConsoleHost final : public soramina::ScreenHost {
public:
    void open_screen(soramina::ScreenKind kind, bool) override
    {
        std::printf("open screen %d\n", static_cast<int>(kind));
    }
    void close_screen(soramina::ScreenKind kind) override
    {
        std::printf("close screen %d\n", static_cast<int>(kind));
    }
};

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    ConsoleHost host;
    soramina::QSettingsStore store;
    soramina::ClockSeededRandom random;
    soramina::Drill drill(host, store, random);
    drill.start_up();
    std::printf("The screens are not built yet; the engine started and opened the menu.\n");
    return 0;
}
