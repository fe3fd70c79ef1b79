// The rig's named positions as kept in its state folder: read whole,
// changed, and written back durably, so a failed write leaves the old list.
#pragma once

#include "motion/NamedPositions.h"

#include <string>
#include <vector>

namespace steprig {

class PositionList {
public:
    // The list of the rig whose state folder is `folder`.
    explicit PositionList(const std::string& folder);

    // The file's path; empty when there is no state folder.
    const std::string& Path() const { return m_path; }
    // Reads the list; no file is an empty list. False with "FILE:LINE: why"
    // or "FILE: why".
    bool Load(std::vector<NamedPosition>* list, std::string* why) const;
    // Writes `list` whole in place of the file; false with the reason.
    bool Store(const std::vector<NamedPosition>& list, std::string* why) const;

    // Adds `entry`; refuses a name that is there already or not valid.
    bool Add(const NamedPosition& entry, std::string* why) const;
    // Removes the entry `name`; refuses a name that is not there.
    bool Remove(const std::string& name, std::string* why) const;
    bool Rename(const std::string& from, const std::string& to, std::string* why) const;
    // Copies the entry `name` into *entry; refuses a name that is not there.
    bool Find(const std::string& name, NamedPosition* entry, std::string* why) const;

private:
    std::string m_folder;
    std::string m_path;
};

// Reads a list from the file at `path` (an import); false with the reason
// ("FILE:LINE: why" for a damaged line).
bool ReadPositionListFile(const std::string& path, std::vector<NamedPosition>* list,
                          std::string* why);

} // namespace steprig
