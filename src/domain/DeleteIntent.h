#pragma once

namespace ovra {

// How a clean removes things: into the user's Trash (undoable) or for good. Never stored.
enum class DeleteIntent { trash, permanent };

} // namespace ovra
