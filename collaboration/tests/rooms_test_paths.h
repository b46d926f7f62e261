// The foundation's temporary folders as paths of this machine, for the room tests that look
// at the files a room writes there (kept out of the packet headers: ACE's and the platform's
// Windows headers collide).
#pragma once

#include <filesystem>

// The co-edit folder under the foundation's ${Temp}.
std::filesystem::path CoEditFolder();

// The foundation's ${Temp} folder.
std::filesystem::path TempFolder();
