// The endpoint's folder on Linux: created with mode 0700 when absent, and
// used only when it is a real folder (not a symlink) of this user that no
// one else may enter, so that no other user can put a socket in its place.
#pragma once

#include <string>

namespace steprig {

// Creates path (and missing parents, 0700) and checks it. False with the
// reason when it cannot be used.
bool MakePrivateFolder(const std::string& path, std::string& reason);
bool CheckPrivateFolder(const std::string& path, std::string& reason);

// $XDG_RUNTIME_DIR/Steprig, else control/ in Steprig's state folder
// ($XDG_STATE_HOME/Steprig, else ~/.local/state/Steprig). Empty when none
// of the variables is set.
std::string EndpointFolderFromEnvironment();

// The socket's path inside the folder.
std::string SocketPath(const std::string& folder);

} // namespace steprig
