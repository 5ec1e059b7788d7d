// The SDL device backend on SDL's dummy driver, which consumes samples at the real pace with
// no sound device: these tests never open a real one, whatever the environment names.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "engine/platform/Audio.h"
#include "engine/platform/SdlAudioBackend.h"
#include "support/WorldFixture.h"

using namespace engine;

namespace {

// Sets an environment variable for the test's length.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : _name(name) {
        // Copied into a string, because the pointer from getenv may not survive the setenv that
        // follows.
        if (const char* old = std::getenv(name)) _old = old;
        setenv(name, value, 1);
    }
    // A variable that was not set before is removed, since an empty value is not the same as none.
    ~ScopedEnv() {
        if (_old)
            setenv(_name, _old->c_str(), 1);
        else
            unsetenv(_name);
    }

private:
    // Only the pointer is kept, so the name must outlive this object; the tests pass literals.
    const char* _name;
    std::optional<std::string> _old;
};

// Polls every 10 ms for at most 500 rounds, about five seconds, and returns as soon as the
// condition holds. The result comes from one last check, so a condition met during the final sleep
// still counts.
bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

TEST(SdlAudioBackend, TheDummyDriverIsTakenEvenWhenTheEnvironmentNamesAnother) {
    // SDL reads this variable to pick its driver, so the explicit "dummy" below has to win over
    // it.
    ScopedEnv env("SDL_AUDIODRIVER", "pulseaudio");
    std::string problem;
    std::unique_ptr<SdlAudioBackend> backend = SdlAudioBackend::Open("dummy", problem);
    ASSERT_NE(backend, nullptr) << problem;
    EXPECT_EQ(backend->DriverName(), "dummy");
}

TEST(SdlAudioBackend, TheCallbackPlaysAClipToItsEndAndStopAllCutsOne) {
    std::string problem;
    std::unique_ptr<SdlAudioBackend> backend = SdlAudioBackend::Open("dummy", problem);
    ASSERT_NE(backend, nullptr) << problem;
    // A twentieth of a second of samples, so at the real pace the device is through it long before
    // the wait gives up.
    AudioClip shortClip{"short", std::vector<float>(AUDIO_SAMPLE_RATE / 20, 0.25f)};
    backend->Play(shortClip, 1.0f);
    EXPECT_TRUE(WaitFor([&] { return backend->ActiveVoices() == 0; }))
        << "the device never mixed the clip to its end";

    // A minute long, so neither voice can end by itself before the count is read. Both clips are
    // declared after the backend and destroyed before it; by then no voice is left on either.
    AudioClip longClip{"long", std::vector<float>(AUDIO_SAMPLE_RATE * 60, 0.25f)};
    backend->Play(longClip, 1.0f);
    backend->Play(longClip, 1.0f);
    EXPECT_EQ(backend->ActiveVoices(), 2);
    backend->StopAll();
    EXPECT_EQ(backend->ActiveVoices(), 0);
}

TEST(SdlAudioBackend, AnUnknownDriverIsReportedAndLeavesNothingOpen) {
    std::string problem;
    EXPECT_EQ(SdlAudioBackend::Open("no-such-driver", problem), nullptr);
    EXPECT_NE(problem, "");
    // Nothing was left running: the dummy driver still opens afterwards.
    EXPECT_NE(SdlAudioBackend::Open("dummy", problem), nullptr) << problem;
}

class SdlAudioInstall : public testing_support::WorldFixture {};

// The last argument to Install asks for a headless run, which picks the dummy driver without
// consulting the environment set-up a windowed run uses.
TEST_F(SdlAudioInstall, HeadlessInstallsTheDummyDeviceWithoutALogLine) {
    Audio& service = world().Service<Audio>();
    EXPECT_TRUE(SdlAudioBackend::Install(service, world().log(), true));
    auto* backend = dynamic_cast<SdlAudioBackend*>(&service.backend());
    ASSERT_NE(backend, nullptr);
    EXPECT_EQ(backend->DriverName(), "dummy");
    EXPECT_TRUE(log().Lines().empty());
}

TEST_F(SdlAudioInstall, ADeviceThatCannotOpenLogsOneLineAndStaysSilent) {
    // A windowed run takes SDL's choice of driver, here one that does not exist.
    ScopedEnv env("SDL_AUDIODRIVER", "no-such-driver");
    Audio& service = world().Service<Audio>();
    // The address is remembered to show that a failed install leaves the very same backend in
    // place, not merely another silent one.
    AudioBackend* before = &service.backend();
    EXPECT_FALSE(SdlAudioBackend::Install(service, world().log(), false));
    EXPECT_EQ(&service.backend(), before);
    ASSERT_EQ(log().Lines().size(), 1u);
    EXPECT_EQ(log().Lines()[0].level, LogLevel::Warning);
    EXPECT_NE(log().Lines()[0].message.find("playing silent"), std::string::npos);
}

}  // namespace
