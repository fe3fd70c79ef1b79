/*
 * Finds the --rig option among the command-line words, in its two-word or its joined form, and
 * checks the name. When the name is refused, the operator is told both on stderr and in a message
 * box.
 */
#include "app/WindowArguments.h"

#include "fw/MessageBox.h"
#include "settings/RigName.h"

#include <cstdio>

namespace steprig {

bool ParseWindowArguments(const std::vector<std::string>& args, std::string* rig,
                          std::string* error) {
    // Cleared first, so a command line without the option leaves no rig named.
    rig->clear();
    static const std::string kOption = "--rig";
    // Every occurrence is checked in turn, and a later valid name replaces an earlier one.
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name;
        if (args[i] == kOption) {
            if (i + 1 >= args.size()) {
                *error = "--rig needs a name.";
                return false;
            }
            name = args[++i];
        } else if (args[i].compare(0, kOption.size() + 1, kOption + "=") == 0) {
            name = args[i].substr(kOption.size() + 1);
        } else {
            continue;
        }
        std::string why;
        if (!ValidRigName(name, &why)) {
            *error = "Can't start: the " + why +
                     ".\nA rig name holds letters, digits, spaces, \"-\", \"_\" and \".\", "
                     "at most 64.";
            return false;
        }
        *rig = name;
    }
    return true;
}

bool RigFromCommandLine(const std::vector<std::string>& args, std::string* rig) {
    std::string error;
    if (ParseWindowArguments(args, rig, &error))
        return true;
    std::fprintf(stderr, "%s\n", error.c_str());
    ShowMessageBox(error);
    return false;
}

} // namespace steprig
