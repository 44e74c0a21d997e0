// What the mouse-hook library and the bar agree on: a push against the top edge
// arrives at the program's top-level windows as an X client message of this
// name, format 32, with the event code in the low byte of its first data item.
// Plain C++: the library, which links no Qt, includes it as well.
#pragma once

namespace HookMessage {

// The name every process interns to get the same message atom.
inline constexpr const char *Name = "MouseHookMessage";

// Pointer pressure at the top edge, the only code the bar acts on.
inline constexpr int TopEdgeEventCode = 4;

} // namespace HookMessage
