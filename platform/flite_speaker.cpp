#include "platform/flite_speaker.hpp"

#include <dlfcn.h>

#include <chrono>
#include <memory>

#include <flite/flite.h>
#include <pulse/simple.h>

extern "C" {
cst_voice* register_cmu_us_slt(const char* voxdir);
void unregister_cmu_us_slt(cst_voice* voice);
}

namespace soramina {
namespace {

template <typename Function>
bool find_symbol(void* library, const char* name, Function*& function)
{
    function = reinterpret_cast<Function*>(dlsym(library, name));
    return function != nullptr;
}

}  // namespace

// The voice and the sound server's client are opened the first time a speaker is made
// (on the speech thread, after the splash is up), not linked: with the codecs the sound
// client brings along they are some twenty libraries, and loading them at exec time made
// every start about 12 ms slower. They stay loaded: flite keeps its voice in globals.
struct VoiceLibrary {
    decltype(&::register_cmu_us_slt) register_cmu_us_slt = nullptr;
    decltype(&::unregister_cmu_us_slt) unregister_cmu_us_slt = nullptr;
    decltype(&::flite_text_to_wave) flite_text_to_wave = nullptr;
    decltype(&::delete_wave) delete_wave = nullptr;

    bool load()
    {
        // Its own dependencies (the flite core, lexicon and English rules) come with it.
        void* library = dlopen("libflite_cmu_us_slt.so.1", RTLD_NOW | RTLD_LOCAL);
        decltype(&::flite_init) flite_init = nullptr;
        if (library == nullptr || !find_symbol(library, "flite_init", flite_init) ||
            !find_symbol(library, "register_cmu_us_slt", register_cmu_us_slt) ||
            !find_symbol(library, "unregister_cmu_us_slt", unregister_cmu_us_slt) ||
            !find_symbol(library, "flite_text_to_wave", flite_text_to_wave) ||
            !find_symbol(library, "delete_wave", delete_wave)) {
            return false;
        }
        flite_init();
        return true;
    }
};

struct SoundLibrary {
    decltype(&::pa_simple_new) pa_simple_new = nullptr;
    decltype(&::pa_simple_free) pa_simple_free = nullptr;
    decltype(&::pa_simple_write) pa_simple_write = nullptr;
    decltype(&::pa_simple_get_latency) pa_simple_get_latency = nullptr;
    decltype(&::pa_simple_flush) pa_simple_flush = nullptr;
    decltype(&::pa_simple_drain) pa_simple_drain = nullptr;

    bool load()
    {
        void* library = dlopen("libpulse-simple.so.0", RTLD_NOW | RTLD_LOCAL);
        return library != nullptr && find_symbol(library, "pa_simple_new", pa_simple_new) &&
               find_symbol(library, "pa_simple_free", pa_simple_free) &&
               find_symbol(library, "pa_simple_write", pa_simple_write) &&
               find_symbol(library, "pa_simple_get_latency", pa_simple_get_latency) &&
               find_symbol(library, "pa_simple_flush", pa_simple_flush) &&
               find_symbol(library, "pa_simple_drain", pa_simple_drain);
    }
};

namespace {

// Loaded by the first caller, once for the whole program; null when the library or one
// of its functions is missing.
template <typename Library>
const Library* opened_once()
{
    static const Library* const opened = [] {
        auto library = std::make_unique<Library>();
        return library->load() ? library.release() : nullptr;
    }();
    return opened;
}

const std::u16string no_voice = u"英語の音声がありません。";
const std::u16string no_audio_device = u"音を出す装置が見つかりません。";

const char* const client_name = "soramina";

pa_sample_spec sample_spec(int rate)
{
    return {PA_SAMPLE_S16LE, static_cast<std::uint32_t>(rate), 1};
}

// Playback starts once 50 ms are buffered, so a short word is never left waiting for
// more data; a whole word (under three seconds) fits the buffer at once.
pa_buffer_attr buffer_attr(int rate)
{
    const auto bytes_per_ms = static_cast<std::uint32_t>(rate) * 2 / 1000;
    const auto unset = static_cast<std::uint32_t>(-1);
    return {unset, bytes_per_ms * 3000, bytes_per_ms * 50, unset, unset};
}

pa_simple* open_stream(const SoundLibrary& sound, int rate)
{
    const pa_sample_spec format = sample_spec(rate);
    const pa_buffer_attr attr = buffer_attr(rate);
    int error = 0;
    return sound.pa_simple_new(nullptr, client_name, PA_STREAM_PLAYBACK, nullptr, "word", &format, nullptr, &attr,
                               &error);
}

std::string ascii(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text) {
        out.push_back(c < 0x80 ? static_cast<char>(c) : ' ');
    }
    return out;
}

}  // namespace

FliteSpeaker::FliteSpeaker() : voice_library_(opened_once<VoiceLibrary>()), sound_library_(opened_once<SoundLibrary>())
{
    if (voice_library_ == nullptr) {
        reason_ = no_voice;
        return;
    }
    voice_ = voice_library_->register_cmu_us_slt(nullptr);
    if (voice_ == nullptr) {
        reason_ = no_voice;
        return;
    }
    const Waveform probe = synthesize(u"a");
    if (probe.samples.empty()) {
        reason_ = no_voice;
        return;
    }
    // The sound server answers at once whether it takes a stream; with none, or nothing
    // to play to, the button says so instead of failing at every word.
    if (sound_library_ == nullptr) {
        reason_ = no_audio_device;
        return;
    }
    if (pa_simple* stream = open_stream(*sound_library_, probe.sample_rate)) {
        sound_library_->pa_simple_free(stream);
    } else {
        reason_ = no_audio_device;
        return;
    }
    worker_ = std::thread([this] { run(); });
}

FliteSpeaker::~FliteSpeaker()
{
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) {
        worker_.join();
    }
    if (voice_ != nullptr) {
        voice_library_->unregister_cmu_us_slt(voice_);
    }
}

std::u16string FliteSpeaker::unavailable_reason()
{
    std::lock_guard lock(mutex_);
    return reason_;
}

void FliteSpeaker::speak(std::u16string_view text)
{
    {
        std::lock_guard lock(mutex_);
        if (!reason_.empty()) {
            return;
        }
        pending_ = std::u16string(text);
        cut_ = true;
    }
    wake_.notify_all();
}

void FliteSpeaker::stop()
{
    {
        std::lock_guard lock(mutex_);
        pending_.reset();
        cut_ = true;
    }
    wake_.notify_all();
}

Waveform FliteSpeaker::synthesize(std::u16string_view text) const
{
    Waveform out;
    if (voice_ == nullptr) {
        return out;
    }
    const std::string words = ascii(text);
    cst_wave* wave = voice_library_->flite_text_to_wave(words.c_str(), voice_);
    if (wave == nullptr) {
        return out;
    }
    if (cst_wave_num_channels(wave) == 1) {
        out.samples.assign(cst_wave_samples(wave), cst_wave_samples(wave) + cst_wave_num_samples(wave));
        out.sample_rate = cst_wave_sample_rate(wave);
    }
    voice_library_->delete_wave(wave);
    return out;
}

void FliteSpeaker::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || pending_.has_value(); });
        if (quit_) {
            return;
        }
        const std::u16string text = std::move(*pending_);
        pending_.reset();
        cut_ = false;
        lock.unlock();
        play(text);
        lock.lock();
    }
}

void FliteSpeaker::play(const std::u16string& text)
{
    const Waveform wave = synthesize(text);
    if (wave.samples.empty()) {
        return;
    }
    const SoundLibrary& sound = *sound_library_;
    pa_simple* stream = open_stream(sound, wave.sample_rate);
    if (stream == nullptr) {
        std::lock_guard lock(mutex_);
        reason_ = no_audio_device;  // the sound server went away: the next screen says so
        return;
    }
    int error = 0;
    const std::size_t bytes = wave.samples.size() * sizeof(std::int16_t);
    bool cut = sound.pa_simple_write(stream, wave.samples.data(), bytes, &error) < 0;
    if (!cut) {
        // Wait for the word to be heard, or for "次へ" or the next word to cut it off.
        // The latency covers everything written and not yet heard: the whole word.
        const pa_usec_t latency = sound.pa_simple_get_latency(stream, &error);
        const auto length =
            std::chrono::milliseconds(1000 * static_cast<long long>(wave.samples.size()) / wave.sample_rate);
        const auto wait = latency == static_cast<pa_usec_t>(-1)
                              ? std::chrono::duration_cast<std::chrono::microseconds>(length) +
                                    std::chrono::milliseconds(300)
                              : std::chrono::microseconds(latency) + std::chrono::milliseconds(50);
        std::unique_lock lock(mutex_);
        cut = wake_.wait_for(lock, wait, [this] { return quit_ || cut_; });
    }
    if (cut) {
        sound.pa_simple_flush(stream, &error);
    } else {
        sound.pa_simple_drain(stream, &error);
    }
    sound.pa_simple_free(stream);
}

}  // namespace soramina
