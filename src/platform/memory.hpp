#pragma once
// The allocator's free memory back to the system.

namespace zor::platform {

// Returns the free pages of every allocator arena to the system. Called when a burst of work
// ends (the atlas uploaded, a worker thread done), so an idle launcher does not keep the
// memory it used once.
void release_free_memory();

}  // namespace zor::platform
