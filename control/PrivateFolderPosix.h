// The endpoint's folder on Linux: created with mode 0700 when absent, and
// used only when it is a real folder (not a symlink) of this user that no
// one else may enter, below folders no other user can change, so that no
// other user can put a socket in its place or swap the folder under it.
#pragma once

#include <string>

namespace steprig {

// Creates path (and missing parents, 0700) and checks it. False with the
// reason when it cannot be used.
bool MakePrivateFolder(const std::string& path, std::string& reason);
bool CheckPrivateFolder(const std::string& path, std::string& reason);

// Where the login manager makes each user's runtime folder.
constexpr char kLoginFolders[] = "/run/user";

// The user's runtime folder: $XDG_RUNTIME_DIR, else <loginFolders>/<uid>
// when it is there and the user's own and private; empty when neither.
std::string RuntimeFolder(const std::string& loginFolders = kLoginFolders);

// <runtime folder>/<program>, else control/ in the program's state folder
// ($XDG_STATE_HOME/<program>, else ~/.local/state/<program>). Empty when
// none of these can be had.
std::string EndpointFolderFromEnvironment(const std::string& program,
                                          const std::string& loginFolders = kLoginFolders);

// The socket's path inside the folder.
std::string SocketPath(const std::string& folder);

} // namespace steprig
