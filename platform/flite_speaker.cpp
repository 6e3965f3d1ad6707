#include "platform/flite_speaker.hpp"

#include <chrono>

#include <flite/flite.h>
#include <pulse/simple.h>

extern "C" {
cst_voice* register_cmu_us_slt(const char* voxdir);
void unregister_cmu_us_slt(cst_voice* voice);
}

namespace soramina {
namespace {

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

pa_simple* open_stream(int rate)
{
    const pa_sample_spec format = sample_spec(rate);
    const pa_buffer_attr attr = buffer_attr(rate);
    int error = 0;
    return pa_simple_new(nullptr, client_name, PA_STREAM_PLAYBACK, nullptr, "word", &format, nullptr, &attr, &error);
}

std::string ascii(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text) {
        out.push_back(c < 0x80 ? static_cast<char>(c) : ' ');
    }
    return out;
}

std::once_flag flite_ready;

}  // namespace

FliteSpeaker::FliteSpeaker()
{
    std::call_once(flite_ready, [] { flite_init(); });
    voice_ = register_cmu_us_slt(nullptr);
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
    if (pa_simple* stream = open_stream(probe.sample_rate)) {
        pa_simple_free(stream);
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
        unregister_cmu_us_slt(voice_);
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
    cst_wave* wave = flite_text_to_wave(words.c_str(), voice_);
    if (wave == nullptr) {
        return out;
    }
    if (cst_wave_num_channels(wave) == 1) {
        out.samples.assign(cst_wave_samples(wave), cst_wave_samples(wave) + cst_wave_num_samples(wave));
        out.sample_rate = cst_wave_sample_rate(wave);
    }
    delete_wave(wave);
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
    pa_simple* stream = open_stream(wave.sample_rate);
    if (stream == nullptr) {
        std::lock_guard lock(mutex_);
        reason_ = no_audio_device;  // the sound server went away: the next screen says so
        return;
    }
    int error = 0;
    const std::size_t bytes = wave.samples.size() * sizeof(std::int16_t);
    bool cut = pa_simple_write(stream, wave.samples.data(), bytes, &error) < 0;
    if (!cut) {
        // Wait for the word to be heard, or for "次へ" or the next word to cut it off.
        // The latency covers everything written and not yet heard: the whole word.
        const pa_usec_t latency = pa_simple_get_latency(stream, &error);
        const auto length = std::chrono::milliseconds(1000 * static_cast<long long>(wave.samples.size()) /
                                                      wave.sample_rate);
        const auto wait = latency == static_cast<pa_usec_t>(-1)
                              ? std::chrono::duration_cast<std::chrono::microseconds>(length) + std::chrono::milliseconds(300)
                              : std::chrono::microseconds(latency) + std::chrono::milliseconds(50);
        std::unique_lock lock(mutex_);
        cut = wake_.wait_for(lock, wait, [this] { return quit_ || cut_; });
    }
    if (cut) {
        pa_simple_flush(stream, &error);
    } else {
        pa_simple_drain(stream, &error);
    }
    pa_simple_free(stream);
}

}  // namespace soramina
