/*
 * Import reads and checks the whole file before storing, so a bad file leaves the stored list as
 * it was; export loads the stored list and replaces the file with its encoding.
 */
#include "cmd/ListTransfer.h"

#include "files/FileReplace.h"
#include "rig/PositionList.h"

namespace steprig {

bool ImportPositionList(const std::string& stateFolder, const std::string& file, std::string* why) {
    std::vector<NamedPosition> list;
    if (!ReadPositionListFile(file, &list, why))
        return false;
    return PositionList(stateFolder).Store(list, why);
}

bool ExportPositionList(const std::string& stateFolder, const std::string& file, std::string* why) {
    std::vector<NamedPosition> list;
    if (!PositionList(stateFolder).Load(&list, why))
        return false;
    const FileResult r = ReplaceFileContents(file, EncodePositionList(list));
    // The reason is prefixed with the file's path.
    if (!r.ok)
        *why = file + ": not written: " + r.reason;
    return r.ok;
}

} // namespace steprig
