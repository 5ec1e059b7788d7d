#include "engine/platform/WebAudioBackend.h"

#include <emscripten.h>

#include <cmath>
#include <memory>

#include "engine/core/Log.h"
#include "engine/platform/Audio.h"
#include "engine/platform/AudioMixer.h"

namespace engine {

namespace {

EM_JS(int, HasWebAudio, (), {
    return typeof AudioContext == 'function' || typeof webkitAudioContext == 'function' ? 1 : 0;
});

// The page's side: one AudioContext, made or resumed by the player's first gesture (browsers
// refuse to start one before), the uploaded buffers and the playing sources, earliest first.
EM_JS(void, OpenWebAudio, (), {
    var audio = {context : null, buffers : [], sources : [], events : [], started : 0};
    var unlock = function() {
        // Made outside a gesture, a context starts suspended and the console says so.
        if (navigator.userActivation && !navigator.userActivation.isActive) return;
        if (!audio.context) {
            var Context = typeof AudioContext == 'function' ? AudioContext : webkitAudioContext;
            audio.context = new Context();
        }
        if (audio.context.state != 'running') {
            audio.context.resume();
            return;
        }
        audio.events.forEach(function(name) { window.removeEventListener(name, unlock, true); });
    };
    audio.unlock = unlock;
    // touchstart gives no user activation in some browsers, touchend and pointerup do.
    audio.events = [ 'touchstart', 'touchend', 'pointerdown', 'pointerup', 'mousedown', 'keydown' ];
    audio.events.forEach(function(name) { window.addEventListener(name, unlock, true); });
    Module.chargelineAudio = audio;
});

EM_JS(int, WebAudioRunning, (), {
    var audio = Module.chargelineAudio;
    return audio && audio.context && audio.context.state == 'running' ? 1 : 0;
});

// Copies `count` float samples at `rate` to a new AudioBuffer; returns its number.
EM_JS(int, UploadBuffer, (const float* samples, int count, int rate), {
    var audio = Module.chargelineAudio;
    var buffer = audio.context.createBuffer(1, Math.max(count, 1), rate);
    buffer.getChannelData(0).set(HEAPF32.subarray(samples >> 2, (samples >> 2) + count));
    audio.buffers.push(buffer);
    return audio.buffers.length - 1;
});

EM_JS(void, PlayBuffer, (int number, float gain, int voices), {
    var audio = Module.chargelineAudio;
    var context = audio.context;
    var source = context.createBufferSource();
    source.buffer = audio.buffers[number];
    var volume = context.createGain();
    volume.gain.value = gain;
    source.connect(volume);
    volume.connect(context.destination);
    source.onended = function() {
        var at = audio.sources.indexOf(source);
        if (at >= 0) audio.sources.splice(at, 1);
    };
    while (audio.sources.length >= voices)
        audio.sources.shift().stop();
    audio.sources.push(source);
    source.start();
    audio.started++;
});

EM_JS(void, StopWebAudio, (int forgetBuffers), {
    var audio = Module.chargelineAudio;
    if (!audio) return;
    var playing = audio.sources;
    audio.sources = [];
    playing.forEach(function(source) { source.stop(); });
    if (forgetBuffers) audio.buffers = [];
});

EM_JS(void, CloseWebAudio, (), {
    var audio = Module.chargelineAudio;
    if (!audio) return;
    audio.events.forEach(function(name) { window.removeEventListener(name, audio.unlock, true); });
    if (audio.context) audio.context.close();
    delete Module.chargelineAudio;
});

}  // namespace

bool WebAudioBackend::Install(Audio& audio, Log& log) {
    if (!HasWebAudio()) {
        log.Warning("Sound: this browser has no Web Audio; playing silent");
        return false;
    }
    audio.SetBackend(std::make_unique<WebAudioBackend>());
    return true;
}

WebAudioBackend::WebAudioBackend() {
    OpenWebAudio();
}

WebAudioBackend::~WebAudioBackend() {
    StopWebAudio(1);
    CloseWebAudio();
}

void WebAudioBackend::Play(const AudioClip& clip, float volume) {
    // Before the first gesture there is nothing to play on; the sound is dropped.
    if (clip.samples.empty() || !WebAudioRunning()) return;
    auto it = _buffers.find(&clip);
    if (it == _buffers.end())
        it = _buffers
                 .emplace(&clip, UploadBuffer(clip.samples.data(), int(clip.samples.size()),
                                              AUDIO_SAMPLE_RATE))
                 .first;
    float gain = std::isnan(volume) ? 0.0f : std::fmin(std::fmax(volume, 0.0f), 1.0f);
    PlayBuffer(it->second, gain, AudioMixer::VOICES);
}

void WebAudioBackend::StopAll() {
    StopWebAudio(1);
    _buffers.clear();
}

}  // namespace engine
