/*
 * Builds the text of a recording as the run goes on, in the form InputScript::ParseRecording
 * accepts. The constructor writes the header and hooks into the pointer, BeforeFrame opens a
 * frame, and Sampled adds the events the pointer applies in it. BeforeFrame has to run before the
 * pointer's Sample, because Sampled labels events with the current frame count.
 */
#include "engine/input/RunRecorder.h"

#include <algorithm>
#include <limits>

#include "engine/core/FloatText.h"
#include "engine/input/InputScript.h"

namespace engine {

namespace {

// These words must stay the ones ParseAction in InputScript.cpp accepts.
const char* ActionName(PointerAction action) {
    switch (action) {
        case PointerAction::Down:
            return "down";
        case PointerAction::Move:
            return "move";
        case PointerAction::Up:
            return "up";
    }
    return "?";
}

}  // namespace

// The listener captures `this`, so the recorder must stay where it is, and the pointer must
// outlive it. The size stored here is the one later frames are compared with.
RunRecorder::RunRecorder(Pointer& pointer, uint64_t seed, std::string_view scene,
                         std::string_view session,
                         const std::vector<std::pair<std::string, int>>& prefs)
    : _pointer(pointer), _width(pointer.ScreenWidth()), _height(pointer.ScreenHeight()) {
    _text = "recording 1\n# A run of Chargeline: chargeline --replay FILE plays it again.\n";
    _text += "seed " + std::to_string(seed) + "\n";
    _text += "scene " + ScriptToken(scene) + "\n";
    if (!session.empty()) _text += "session " + ScriptToken(session) + "\n";
    _text += "screen " + std::to_string(_width) + " " + std::to_string(_height) + "\n";
    for (const auto& [key, value] : prefs)
        _text += "pref " + ScriptToken(key) + " " + std::to_string(value) + "\n";
    _pointer.SetSampleListener(
        [this](const std::vector<PointerEvent>& events) { Sampled(events); });
}

// Removes the listener so that the pointer does not call into a destroyed recorder.
RunRecorder::~RunRecorder() {
    _pointer.SetSampleListener({});
}

void RunRecorder::BeforeFrame(double realDelta) {
    // The frame clock takes what is not a number or negative as 0 and caps the rest; written
    // so, every recording reads back.
    if (!(realDelta >= 0.0)) realDelta = 0.0;
    // The reader refuses infinity, so it is written as the largest finite double.
    realDelta = std::min(realDelta, std::numeric_limits<double>::max());
    ++_frames;
    std::string frame = "frame " + std::to_string(_frames) + " ";
    _text += frame + "dt " + DoubleText(realDelta) + "\n";
    // Comes after the "dt" line because the reader takes a screen line only for a frame already
    // opened.
    if (_pointer.ScreenWidth() != _width || _pointer.ScreenHeight() != _height) {
        _width = _pointer.ScreenWidth();
        _height = _pointer.ScreenHeight();
        _text += frame + "screen " + std::to_string(_width) + " " + std::to_string(_height) + "\n";
    }
}

void RunRecorder::Sampled(const std::vector<PointerEvent>& events) {
    std::string frame = "frame " + std::to_string(_frames) + " ";
    for (const PointerEvent& event : events)
        _text += frame + ActionName(event.action) + " " + FloatText(event.position.x) + " " +
                 FloatText(event.position.y) + "\n";
}

// Adds the end line to a copy, so this can be called in mid-run and recording can go on.
std::string RunRecorder::Text() const {
    return _text + "end " + std::to_string(_frames) + "\n";
}

}  // namespace engine
