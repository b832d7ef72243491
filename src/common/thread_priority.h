#pragma once

namespace velmar {

// Lowers the calling thread's share of the processor (on Linux its nice
// value, by a few steps): for work done beside the reader's own, such as
// loading the indexes while the first article is being shown, so that on a
// busy machine the window is not kept waiting by it. Does nothing where
// that is not supported.
void LowerThisThreadPriority();

}  // namespace velmar
