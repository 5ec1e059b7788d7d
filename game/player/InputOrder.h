// The order the steering chain runs in within a frame's ticks: the joystick reads the pointer,
// the relay (InputProvider) copies its axes into the shared input data, then the controller
// steers from them. Named here once, so the three types cannot drift apart.
#pragma once

namespace input_order {
constexpr int JOYSTICK = -200;
constexpr int RELAY = -100;
constexpr int CONTROLLER = 0;  // the default order
}  // namespace input_order
