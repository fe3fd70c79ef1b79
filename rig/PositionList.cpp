/*
 * Keeps the named positions as one file in the state folder. Each edit loads the whole list,
 * checks the name, changes the list in memory and stores it whole, so nothing is cached between
 * calls. ReadPositionListFile reads and decodes a list from any path, and Load uses it for the
 * folder's own file. Failures come back as false, with the reason in *why.
 */
#include "rig/PositionList.h"

#include "files/DurableFiles.h"
#include "files/FileReplace.h"

#include <algorithm>

namespace steprig {

namespace {

// Thousands of entries; more is no list of ours.
constexpr long long kMaxListBytes = 1024 * 1024;

bool Fail(std::string* why, const std::string& text) {
    *why = text;
    return false;
}

std::string NotThere(const std::string& name) {
    return "no position is named \"" + name + "\"";
}

} // namespace

bool ReadPositionListFile(const std::string& path, std::vector<NamedPosition>* list,
                          std::string* why) {
    std::string bytes;
    FileFound found = FileFound::Nothing;
    long long size = 0;
    // At most kMaxListBytes are read, but size reports the whole file, so a larger file is refused
    // below and not decoded in part.
    const FileResult r = ReadFileTail(path, kMaxListBytes, &bytes, &found, &size);
    // Checked before r.ok, so a missing file gets its own plain reason.
    if (found == FileFound::Nothing)
        return Fail(why, path + ": no such file");
    if (!r.ok)
        return Fail(why, r.reason);
    if (size > kMaxListBytes)
        return Fail(why, path + ": too large for a list of positions");
    std::string line;
    // The decoder gives "LINE: why", which becomes "FILE:LINE: why".
    if (!DecodePositionList(bytes, list, &line))
        return Fail(why, path + ":" + line);
    return true;
}

PositionList::PositionList(const std::string& folder)
    : m_folder(folder), m_path(folder.empty() ? "" : InFolder(folder, kPositionListFile)) {}

bool PositionList::Load(std::vector<NamedPosition>* list, std::string* why) const {
    list->clear();
    // A missing file is an empty list and not an error, so the first Add creates the file.
    if (m_path.empty() || !PathExists(m_path))
        return true;
    return ReadPositionListFile(m_path, list, why);
}

bool PositionList::Store(const std::vector<NamedPosition>& list, std::string* why) const {
    if (m_path.empty())
        return Fail(why, "the system names no state folder for the positions");
    // The folder may not exist yet on the first store, so it is made before the file is replaced.
    FileResult r = MakeFolders(m_folder);
    if (r.ok)
        r = ReplaceFileContents(m_path, EncodePositionList(list));
    if (!r.ok)
        return Fail(why, m_path + ": not written: " + r.reason);
    return true;
}

bool PositionList::Add(const NamedPosition& entry, std::string* why) const {
    if (!ValidPositionName(entry.name, why))
        return false;
    std::vector<NamedPosition> list;
    if (!Load(&list, why))
        return false;
    // A duplicate name is refused before anything is written, and the file stays as it was.
    if (FindPosition(list, entry.name))
        return Fail(why, "a position is named \"" + entry.name + "\" already");
    list.push_back(entry);
    return Store(list, why);
}

bool PositionList::Remove(const std::string& name, std::string* why) const {
    std::vector<NamedPosition> list;
    if (!Load(&list, why))
        return false;
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const NamedPosition& e) { return e.name == name; });
    if (it == list.end())
        return Fail(why, NotThere(name));
    list.erase(it);
    return Store(list, why);
}

bool PositionList::Rename(const std::string& from, const std::string& to, std::string* why) const {
    if (!ValidPositionName(to, why))
        return false;
    std::vector<NamedPosition> list;
    if (!Load(&list, why))
        return false;
    // Renaming an entry to its own name skips the duplicate check; it succeeds and writes the same
    // list again.
    if (from != to && FindPosition(list, to))
        return Fail(why, "a position is named \"" + to + "\" already");
    // Only the first entry named `from` is renamed, because the loop returns on it.
    for (NamedPosition& e : list)
        if (e.name == from) {
            e.name = to;
            return Store(list, why);
        }
    return Fail(why, NotThere(from));
}

bool PositionList::Find(const std::string& name, NamedPosition* entry, std::string* why) const {
    std::vector<NamedPosition> list;
    if (!Load(&list, why))
        return false;
    // The found entry points into the local list, so it is copied out before the list goes.
    const NamedPosition* e = FindPosition(list, name);
    if (!e)
        return Fail(why, NotThere(name));
    *entry = *e;
    return true;
}

} // namespace steprig
