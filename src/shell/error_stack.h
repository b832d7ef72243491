#pragma once

#include <QStringList>

#include <exception>
#include <vector>

namespace velmar {

// Return addresses of a call stack, innermost first.
using TStackFrames = std::vector<void*>;

// The call stack of the caller (skip frames above it left out).
TStackFrames CaptureStack(int skip = 0);

// The stack as it was when the exception now being handled in this thread
// was thrown (every C++ throw of the process records its stack); empty when
// the stack was not recorded.
TStackFrames StackOfCurrentException();

// One line per frame: "#N 0xADDR function (file:line) [module]", with as
// much of it as the debug information gives.
QStringList SymbolizeStack(const TStackFrames& frames);

// The message of an exception: what() for standard exceptions, the message
// of the program's own errors, a fixed text for anything else.
QString ExceptionMessage(const std::exception_ptr& e);

}  // namespace velmar
